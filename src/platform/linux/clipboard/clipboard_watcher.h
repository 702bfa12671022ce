#pragma once

#include <optional>
#include <string>

#include "core/clipboard/clipboard_change_detector.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "platform/linux/clipboard/x11_selection_reader.h"

namespace kitbench::host {

// Watches the clipboard from a thread of its own: one poll at once, then one 600 ms after the
// end of each poll, broadcasting "clipboard-change" with every new text that is not blank.
// Polls never take an application lock and never wait on the main thread, which may itself
// own the clipboard (a copy made by the page).
class ClipboardWatcher {
 public:
  // `display_name` is the X display to read (empty: the default one). Events are handed to
  // the main loop and emitted from there through `events`.
  ClipboardWatcher(std::string display_name, EventSink& events);
  ClipboardWatcher(const ClipboardWatcher&) = delete;
  ClipboardWatcher& operator=(const ClipboardWatcher&) = delete;

  // Starts the thread, which runs until the process ends; the error when it cannot be created.
  MaybeError start();
  // What the latest read found; safe from any thread.
  ClipboardReading latest() const { return detector_.latest(); }

 private:
  [[noreturn]] void run();
  void poll_once();

  X11SelectionReader reader_;
  EventSink& events_;
  ClipboardChangeDetector detector_;
  // The ownership that the last completed read saw; while it holds, the selection still has
  // that read's content and fetching it again (megabytes, maybe) would change nothing.
  std::optional<X11SelectionReader::Stamp> last_stamp_;
};

// The name of the watcher's thread (either kind), as tools such as top show it.
inline constexpr const char* kClipboardThreadName = "kb-clipboard";

// Hands a new clipboard text to the main loop, which emits it as "clipboard-change" through
// `events`. Safe from any thread; once the loop has ended the event is simply never delivered.
void post_clipboard_change(EventSink& events, const std::string& text);

// The name of GDK's X display, so the watcher reads the clipboard the window shares; empty when
// GDK is not on X11.
std::string gdk_x11_display_name();

}  // namespace kitbench::host
