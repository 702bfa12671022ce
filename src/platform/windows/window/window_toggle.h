#pragma once

#include "platform/windows/window/main_window.h"

namespace kitbench::host {

// Hides the main window when it is visible (a minimised window counts as visible), else shows
// it and brings it to the foreground. Does nothing without a window. Main thread only.
void toggle_main_window(MainWindow* window);

}  // namespace kitbench::host
