#pragma once

#include <string>
#include <string_view>

#include "core/text/utf16.h"

namespace kitbench::win32 {

// UTF-8 to the wide text of the Win32 calls (wchar_t is 16 bits there); what does not convert
// becomes U+FFFD.
inline std::wstring wide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  append_utf8_as_utf16(utf8, out);
  return out;
}

inline std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  append_utf16_as_utf8(utf16.data(), utf16.size(), out);
  return out;
}

}  // namespace kitbench::win32
