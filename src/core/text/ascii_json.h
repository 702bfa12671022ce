#pragma once

#include <cstddef>
#include <string_view>

namespace kitbench {

// JSON text rewritten in ASCII alone: every character past U+007F becomes its \uXXXX escape (a
// surrogate pair past U+FFFF), and ill-formed UTF-8 becomes \uFFFD as in to_valid_utf8. Outside
// strings JSON is ASCII already, so the rewritten text reads as the same value. A web view keeps
// ASCII text in one byte per character, where other text takes two.

// How long `utf8` is once rewritten; equal to its size when it is ASCII already.
std::size_t ascii_json_length(std::string_view utf8);

// Writes `utf8` rewritten into `out`, which holds ascii_json_length(utf8) bytes.
void write_ascii_json(std::string_view utf8, char* out);

}  // namespace kitbench
