/*
 * Writes strings and integers as JSON text into a growing buffer and spots raw NUL bytes that make
 * text unreadable as JSON. Strings are made valid UTF-8 first and then escaped, with unescaped
 * runs copied in one piece.
 */
#include "core/text/json_text.h"

#include <algorithm>
#include <charconv>

#include "core/text/utf8.h"

namespace kitbench {

namespace {

// plain_from marks the start of the run of bytes that need no escape; each escaped byte first
// flushes that run, so unchanged text is appended in large pieces.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up pass through, so multi-byte UTF-8 characters stay as they are.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text, plain_from, text.size() - plain_from);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Valid text is escaped straight from the input; only invalid text pays for a repaired copy.
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, to_valid_utf8(text));
  }
  out += '"';
}

void append_json_integer(std::string& out, std::int64_t value) {
  // 24 bytes hold the longest value, -9223372036854775808, which is 20 characters.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_json_integer(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    append_json_integer(out, *value);
  } else {
    out += "null";
  }
}

std::optional<std::string> raw_nul_error(std::string_view text) {
  const std::size_t at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is no line break
  // Both line and column count from 1. For "a\nbc" followed by a NUL, the NUL is at 4, the last
  // break at 1, so the line is 2 and the column 4 - 2 + 1 = 3.
  const auto line = std::count(before.begin(), before.end(), '\n') + 1;
  return "parse error at line " + std::to_string(line) + ", column " +
         std::to_string(at - line_start + 1) +
         ": invalid character U+0000 (NUL); JSON text may not hold a raw NUL byte";
}

}  // namespace kitbench
