#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/utf8.h"

namespace kitbench {

// Conversions between UTF-8 and UTF-16, for the systems whose file names and messages are
// UTF-16. Nothing is refused: what does not convert becomes U+FFFD, so a name always comes out
// as something that can be shown.

// Appends `count` UTF-16 code units (of any 16-bit type: char16_t, or wchar_t where it is 16
// bits wide) to `out` as UTF-8. An unpaired surrogate becomes U+FFFD.
template <typename Unit>
void append_utf16_as_utf8(const Unit* units, std::size_t count, std::string& out) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units are 16 bits wide");
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t code = static_cast<std::uint16_t>(units[i]);
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
      continue;
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
      const bool paired = code <= 0xDBFF && i + 1 < count &&
                          static_cast<std::uint16_t>(units[i + 1]) >= 0xDC00 &&
                          static_cast<std::uint16_t>(units[i + 1]) <= 0xDFFF;
      if (paired) {
        code =
            0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(units[++i]) - 0xDC00);
      } else {
        code = 0xFFFD;
      }
    }
    if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Appends UTF-8 `bytes` to `out` as UTF-16 code units (char16_t, or a 16-bit wchar_t).
template <typename Unit>
void append_utf8_as_utf16(std::string_view bytes, std::basic_string<Unit>& out) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units are 16 bits wide");
  for (Utf8Decoder decoder(bytes); !decoder.done();) {
    const std::uint32_t code = decoder.next();
    if (code < 0x10000) {
      out.push_back(static_cast<Unit>(code));
    } else {
      out.push_back(static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
  }
}

inline std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  append_utf16_as_utf8(units.data(), units.size(), out);
  return out;
}

inline std::u16string utf8_to_utf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  append_utf8_as_utf16(bytes, out);
  return out;
}

}  // namespace kitbench
