#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/linux/window/main_window.h"

namespace kitbench::host {

// Hides the main window when it is shown and not minimised, otherwise shows it (restored when
// minimised) and brings it to the foreground. `window` may be null (no window yet, or already
// gone): then nothing happens. `time` is the timestamp of the user action that asked for it,
// which lets the window manager grant the focus. Never fails.
void toggle_main_window(MainWindow* window, guint32 time = GDK_CURRENT_TIME);

// What a later launch of the app does: a window that is shown, not minimised and has the focus
// is hidden, like toggle_main_window (so a desktop key binding that starts the app toggles it
// where no global shortcut can be held); any other window is shown, restored when minimised and
// brought to the foreground. `token` is the launch's activation token (Wayland) or startup id
// (X11) when it brought one, which lets the compositor or window manager hand over the focus;
// without one, X11 uses the present moment. `window` may be null: then nothing happens.
void answer_later_launch(MainWindow* window, const std::string& token = {});

}  // namespace kitbench::host
