#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/host_ports.h"

namespace kitbench::host {

// The global-shortcut service of the desktop session, whatever carries it (X11 key grabs, the
// GlobalShortcuts portal on Wayland).
class SessionHotkeys : public HotkeyService {
 public:
  // The notations of the combinations held now, as they were registered, oldest first. Main
  // thread only.
  virtual std::vector<std::string> registered() const = 0;
};

// The service that suits the session GDK runs in: X11 key grabs on an X11 display, else the
// GlobalShortcuts portal (which refuses every registration, saying why, where the session has
// no such portal: a desktop shortcut that starts `kitbench` then toggles the window, since a
// second launch does that). `on_press` runs on the main thread with the time stamp of the press
// (GDK_CURRENT_TIME when the service has none). Call after GTK is initialised.
std::unique_ptr<SessionHotkeys> make_session_hotkeys(std::function<void(guint32 time)> on_press);

}  // namespace kitbench::host
