#include "platform/linux/clipboard/session_clipboard.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>

#include <cstdio>
#include <functional>

#include "platform/linux/clipboard/clipboard_watcher.h"
#include "platform/linux/clipboard/wayland_clipboard_watcher.h"

namespace kitbench::host {

namespace {

// The watcher lives until the process ends: its thread is never stopped. Set once on the main
// thread, before any caller asks for a reading.
bool started = false;
std::function<ClipboardReading()> read_latest;

}  // namespace

MaybeError start_session_clipboard_watcher(EventSink& events) {
  if (started) return std::nullopt;
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_WAYLAND_DISPLAY(display)) {
    auto* wayland = new WaylandClipboardWatcher(events);
    const MaybeError missing = wayland->connect();
    if (!missing) {
      if (auto error = wayland->start()) return error;
      started = true;
      read_latest = [wayland] { return wayland->latest(); };
      std::fprintf(stderr, "Kitbench: clipboard through %s\n", wayland->protocol().c_str());
      return std::nullopt;
    }
    delete wayland;
    std::fprintf(stderr, "Kitbench: clipboard through XWayland (%s)\n", missing->c_str());
  }
  // GDK's own X display; on Wayland none, so the session's $DISPLAY (XWayland).
  auto* x11 = new ClipboardWatcher(gdk_x11_display_name(), events);
  if (auto error = x11->start()) return error;
  started = true;
  read_latest = [x11] { return x11->latest(); };
  return std::nullopt;
}

ClipboardReading latest_session_clipboard_reading() {
  return read_latest ? read_latest() : ClipboardReading{};
}

}  // namespace kitbench::host
