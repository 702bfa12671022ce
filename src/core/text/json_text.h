#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kitbench {

// Appends `text` as a quoted JSON string: quote, backslash and control characters escaped,
// everything else written as it is. Bytes that are not valid UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Appends an integer, or null when absent.
void append_json_integer(std::string& out, std::int64_t value);
void append_json_integer(std::string& out, const std::optional<std::int64_t>& value);

// Why `text` cannot be JSON because it holds a raw NUL byte, or nullopt when it holds none.
// nlohmann's reader takes a NUL for the end of the input and would silently ignore whatever
// follows it, so readers check this first. A raw NUL is never valid JSON: outside a string only
// white space may separate tokens, and inside one control characters must be escaped.
std::optional<std::string> raw_nul_error(std::string_view text);

}  // namespace kitbench
