#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kitbench {

// The text a clipboard read yields from the raw UTF-8 bytes offered: cut at the first NUL, and
// nothing at all when the bytes are not valid UTF-8.
std::optional<std::string> clipboard_text_from_bytes(std::string_view bytes);

// True when `text` holds only Unicode White_Space characters (or nothing).
bool is_blank(std::string_view text);

// What the clipboard held at a watcher's last read.
struct ClipboardReading {
  enum class Kind {
    kUnread,  // no read has completed yet
    kNoText,  // nothing, or no text (an image, say)
    kSecret,  // a copy marked as secret or kept from history: its text was never read
    kText,    // `text` (blank ones too)
  };
  Kind kind = Kind::kUnread;
  std::shared_ptr<const std::string> text;
};

// Remembers the last text read and decides which reads are news for the page: a text that is
// not blank and differs, as a whole, from the one remembered. Blank texts are remembered too.
// It also tells, from any thread, what the latest read found, so that a capture asked for by
// the user goes through the same checks as the watcher's own reads.
class ClipboardChangeDetector {
 public:
  // Records a read of a text; true when it should be broadcast.
  bool observe(std::string text);
  // Records a read that found a secret copy or no text; the remembered text stays, so the
  // text before it is no news when it comes back.
  void observe_secret();
  void observe_no_text();

  ClipboardReading latest() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> remembered_;
  ClipboardReading::Kind latest_kind_ = ClipboardReading::Kind::kUnread;
};

}  // namespace kitbench
