#pragma once

#include <gtk/gtk.h>

#include "platform/linux/main_window.h"

namespace kitbench::linux_shell {

// Hides the main window when it is visible (a minimised window counts as visible), otherwise
// shows it and brings it to the foreground. `window` may be null (no window yet, or already
// gone): then nothing happens. `time` is the timestamp of the user action that asked for it,
// which lets the window manager grant the focus. Never fails.
void toggle_main_window(MainWindow* window, guint32 time = GDK_CURRENT_TIME);

}  // namespace kitbench::linux_shell
