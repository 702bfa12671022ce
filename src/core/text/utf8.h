#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kitbench {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD, as the Unicode "maximal subpart"
// rule does it; well-formed input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

// The code points of UTF-8 `bytes`, one at a time; ill-formed sequences give U+FFFD, one per
// maximal ill-formed part, as in to_valid_utf8.
class Utf8Decoder {
 public:
  explicit Utf8Decoder(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ == bytes_.size(); }
  std::uint32_t next();

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace kitbench
