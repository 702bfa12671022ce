#pragma once

namespace kitbench::host {

// Makes GTK, and with it the web view's prefers-color-scheme, follow the desktop's light or dark
// preference as the XDG settings portal tells it (GNOME, KDE and others), also when the user
// switches while the app runs. Without a portal GTK's own theme settings stand. Main thread;
// call once after GTK is initialised.
void follow_desktop_color_scheme();

}  // namespace kitbench::host
