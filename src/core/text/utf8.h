#pragma once

#include <string>
#include <string_view>

namespace kitbench {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD, as the Unicode "maximal subpart"
// rule does it; well-formed input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace kitbench
