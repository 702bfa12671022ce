#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kitbench {

// The text a clipboard read yields from the raw UTF-8 bytes offered: cut at the first NUL, and
// nothing at all when the bytes are not valid UTF-8.
std::optional<std::string> clipboard_text_from_bytes(std::string_view bytes);

// True when `text` holds only Unicode White_Space characters (or nothing).
bool is_blank(std::string_view text);

// Remembers the last text read and decides which reads are news for the page: a text that is
// not blank and differs, as a whole, from the one remembered. Blank texts are remembered too.
class ClipboardChangeDetector {
 public:
  // Records a read; true when it should be broadcast.
  bool observe(std::string text);

 private:
  std::optional<std::string> remembered_;
};

}  // namespace kitbench
