#pragma once

#include <memory>
#include <string>

#include "core/clipboard/clipboard_change_detector.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"

namespace kitbench::host {

// Watches the clipboard of a Wayland session through a data-control protocol
// (ext_data_control_manager_v1, else zwlr_data_control_manager_v1) on a connection and thread of
// its own. The compositor announces every new selection; the watcher reads its text at once
// (text/plain;charset=utf-8 first) and broadcasts "clipboard-change" under the same rules as the
// X11 watcher: not blank, different from the text remembered. A selection marked secret by a
// password manager is never read. Between announcements the thread sleeps in poll(): no timers.
class WaylandClipboardWatcher {
 public:
  explicit WaylandClipboardWatcher(EventSink& events);
  ~WaylandClipboardWatcher();
  WaylandClipboardWatcher(const WaylandClipboardWatcher&) = delete;
  WaylandClipboardWatcher& operator=(const WaylandClipboardWatcher&) = delete;

  // Connects to the session's compositor ($WAYLAND_DISPLAY) and looks for a seat and a
  // data-control manager; the reason when there is none (then the watcher is unusable).
  MaybeError connect();
  // Starts the thread, which runs until the process ends or the compositor goes away. Only
  // after a successful connect().
  MaybeError start();
  // The data-control interface in use, for diagnostics.
  std::string protocol() const;
  // What the latest read found; safe from any thread.
  ClipboardReading latest() const;

  struct Session;  // the Wayland objects, owned by the watcher thread once it runs

 private:
  EventSink& events_;
  std::unique_ptr<Session> session_;
};

}  // namespace kitbench::host
