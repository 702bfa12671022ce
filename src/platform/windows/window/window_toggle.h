#pragma once

#include "platform/windows/window/main_window.h"

namespace kitbench::host {

// Hides the main window when it is shown and not minimised, else shows it (restored when
// minimised) and brings it to the foreground. Does nothing without a window. Main thread only.
void toggle_main_window(MainWindow* window);

}  // namespace kitbench::host
