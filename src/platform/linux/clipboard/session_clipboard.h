#pragma once

#include "core/clipboard/clipboard_change_detector.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"

namespace kitbench::host {

// Starts the clipboard watcher that suits the session GDK runs in, once per process; it lives
// until the process ends. On X11, the X11 watcher on GDK's display. On Wayland, the data-control
// watcher where the compositor offers that protocol, else the X11 watcher on the session's
// XWayland display (compositors such as Mutter mirror the clipboard there); the choice is
// written to stderr. The error only when no thread could be started.
MaybeError start_session_clipboard_watcher(EventSink& events);

// What the session's watcher found at its latest read (the watcher polls every 600 ms on X11
// and reads each new Wayland selection at once), with its checks for secret copies applied;
// unread before the watcher has started.
ClipboardReading latest_session_clipboard_reading();

}  // namespace kitbench::host
