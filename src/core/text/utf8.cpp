/*
 * Checks, repairs and decodes UTF-8 by one rule: sequence_length measures each sequence and, when
 * it is ill-formed, how many bytes to replace. is_valid_utf8, to_valid_utf8 and Utf8Decoder all
 * step through the text by that length, so they always agree on where one replacement ends.
 */
#include "core/text/utf8.h"

#include <cstdint>

namespace kitbench {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `i`, or the length of its maximal ill-formed
// prefix negated (at least 1), following the table of well-formed byte sequences.
int sequence_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  int length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // C0 and C1 are left out as leads because they could only encode overlong forms, and F5 to FF
  // because they would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Narrowing the second byte's range removes overlong forms (E0, F0), surrogates (ED) and
    // values past U+10FFFF (F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A continuation byte or an invalid lead is ill-formed on its own and is replaced byte by
    // byte.
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    // Input ending inside a sequence gives the bytes seen so far, e.g. E2 82 at the end returns -2
    // and becomes one replacement.
    if (i + k >= s.size()) return -k;
    const std::uint8_t next = byte(i + k);
    const std::uint8_t min = k == 1 ? low : 0x80;
    const std::uint8_t max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return -k;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int length = sequence_length(bytes, i);
    if (length < 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  // Valid input is copied whole without the walk below.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // Room for a few replacements, each three bytes where the input had at least one.
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const int length = sequence_length(bytes, i);
    if (length > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      out.append(kReplacement);
      // The whole maximal ill-formed part is skipped, so it yields a single replacement.
      i += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

std::uint32_t Utf8Decoder::next() {
  const int length = sequence_length(bytes_, at_);
  if (length < 0) {
    // Skips the ill-formed part just as to_valid_utf8 does, so the decoder's output matches that
    // repair.
    at_ += static_cast<std::size_t>(-length);
    return 0xFFFD;
  }
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes_[at_ + k]); };
  std::uint32_t code = 0;
  switch (length) {
    case 1:
      code = byte(0);
      break;
    case 2:
      // E.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      code = (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
      break;
    case 3:
      code = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
      break;
    default:
      code = (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
             (byte(3) & 0x3Fu);
      break;
  }
  at_ += static_cast<std::size_t>(length);
  return code;
}

}  // namespace kitbench
