#pragma once

#include <optional>
#include <string>

#include "core/clipboard/clipboard_change_detector.h"
#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"

namespace kitbench::host {

// One read of the clipboard's Unicode text (CF_UNICODETEXT) as UTF-8, cut at its first zero;
// nullopt when the clipboard cannot be opened (six attempts, 5 ms apart), holds no Unicode text,
// the text is not valid UTF-16, or the copy is marked to be kept from clipboard history, cloud
// clipboard and monitors (is_excluded_copy). The clipboard is open only for the read.
std::optional<std::string> read_clipboard_text();

// The same read, telling a copy kept from monitors (kSecret) from a clipboard without text
// (kNoText); kUnread when the clipboard could not be opened.
struct ClipboardRead {
  ClipboardReading::Kind kind = ClipboardReading::Kind::kUnread;
  std::string text;
};
ClipboardRead read_clipboard();

// What the started watcher found at its latest read (600 ms old at most), secret copies left
// unread; unread before a watcher has started.
ClipboardReading latest_clipboard_reading();

// Watches the clipboard from a thread of its own: one poll at once, then one 600 ms after the
// end of each poll, broadcasting "clipboard-change" with every new text that is not blank. It
// takes no application lock and never waits on the main thread.
class ClipboardWatcher {
 public:
  explicit ClipboardWatcher(EventSink& events) : events_(events) {}
  ClipboardWatcher(const ClipboardWatcher&) = delete;
  ClipboardWatcher& operator=(const ClipboardWatcher&) = delete;

  // Starts the thread, which runs until the process ends; the error when it cannot be created.
  MaybeError start();
  ClipboardReading latest() const { return detector_.latest(); }

 private:
  [[noreturn]] void run();
  void poll_once();

  EventSink& events_;
  ClipboardChangeDetector detector_;
};

}  // namespace kitbench::host
