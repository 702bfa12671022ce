/*
 * Turns raw clipboard bytes into text and decides whether a read is new. Text is cut at the first
 * NUL and must be valid UTF-8. ClipboardChangeDetector remembers the last text under a mutex; only
 * a non-blank text that differs from it counts as news. A secret or non-text read changes only the
 * kind reported and keeps the remembered text for later comparisons.
 */
#include "core/clipboard/clipboard_change_detector.h"

#include <cstdint>

#include "core/text/utf8.h"

namespace kitbench {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point at `i` of valid UTF-8 and advances past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  // The lead byte picks the length. For example, 0xE4 gives length 3 and keeps its low four bits,
  // since 0xFF >> 4 is 0x0F; each continuation byte then adds six bits.
  int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += static_cast<std::size_t>(length);
  return c;
}

}  // namespace

std::optional<std::string> clipboard_text_from_bytes(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

bool is_blank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!is_white_space(next_code_point(text, i))) return false;
  }
  return true;
}

bool ClipboardChangeDetector::observe(std::string text) {
  auto read = std::make_shared<const std::string>(std::move(text));
  const std::lock_guard lock(mutex_);
  // A blank text is remembered but is never news. Copying "a", then spaces, then "a" again reports
  // news twice, because the blank read replaced the remembered "a".
  const bool news = !is_blank(*read) && (!remembered_ || *remembered_ != *read);
  remembered_ = std::move(read);
  latest_kind_ = ClipboardReading::Kind::kText;
  return news;
}

void ClipboardChangeDetector::observe_secret() {
  const std::lock_guard lock(mutex_);
  // The remembered text is kept, so an unchanged text read again after a secret copy is not
  // reported as news.
  latest_kind_ = ClipboardReading::Kind::kSecret;
}

void ClipboardChangeDetector::observe_no_text() {
  const std::lock_guard lock(mutex_);
  latest_kind_ = ClipboardReading::Kind::kNoText;
}

ClipboardReading ClipboardChangeDetector::latest() const {
  const std::lock_guard lock(mutex_);
  // After a secret or non-text read, the remembered text is withheld from the reading.
  if (latest_kind_ != ClipboardReading::Kind::kText) return ClipboardReading{latest_kind_, {}};
  return ClipboardReading{latest_kind_, remembered_};
}

}  // namespace kitbench
