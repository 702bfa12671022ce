#include "core/text/ascii_json.h"

#include <cstdint>
#include <cstring>

#include "core/text/utf8.h"

namespace kitbench {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::size_t kEscapeLength = 6;  // \uXXXX

bool is_ascii(char byte) {
  return static_cast<unsigned char>(byte) < 0x80;
}

// The end of the ASCII run starting at `at`, eight bytes at a time where it can.
std::size_t ascii_run_end(std::string_view text, std::size_t at) {
  for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (word & kHighBits) break;
  }
  while (at < text.size() && is_ascii(text[at])) ++at;
  return at;
}

std::size_t other_run_end(std::string_view text, std::size_t at) {
  while (at < text.size() && !is_ascii(text[at])) ++at;
  return at;
}

// Calls `on_ascii` with each ASCII run and `on_code_point` with each other character. An ASCII
// byte ends any UTF-8 sequence, so each run of other bytes decodes on its own.
template <typename OnAscii, typename OnCodePoint>
void walk(std::string_view utf8, OnAscii on_ascii, OnCodePoint on_code_point) {
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t ascii_end = ascii_run_end(utf8, at);
    if (ascii_end > at) on_ascii(utf8.substr(at, ascii_end - at));
    at = other_run_end(utf8, ascii_end);
    for (Utf8Decoder decoder(utf8.substr(ascii_end, at - ascii_end)); !decoder.done();) {
      on_code_point(decoder.next());
    }
  }
}

std::size_t escaped_length(std::uint32_t code_point) {
  return code_point > 0xFFFF ? 2 * kEscapeLength : kEscapeLength;
}

char* write_escape(char* out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = kHex[(unit >> shift) & 0xF];
  return out;
}

}  // namespace

std::size_t ascii_json_length(std::string_view utf8) {
  std::size_t length = 0;
  walk(
      utf8, [&](std::string_view run) { length += run.size(); },
      [&](std::uint32_t code_point) { length += escaped_length(code_point); });
  return length;
}

void write_ascii_json(std::string_view utf8, char* out) {
  walk(
      utf8,
      [&](std::string_view run) {
        std::memcpy(out, run.data(), run.size());
        out += run.size();
      },
      [&](std::uint32_t code_point) {
        if (code_point <= 0xFFFF) {
          out = write_escape(out, code_point);
          return;
        }
        const std::uint32_t offset = code_point - 0x10000;
        out = write_escape(out, 0xD800 + (offset >> 10));
        out = write_escape(out, 0xDC00 + (offset & 0x3FF));
      });
}

}  // namespace kitbench
