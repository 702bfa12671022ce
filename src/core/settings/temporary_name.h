#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a save names the temporary file it writes beside the file it replaces, on every system:
// the file's name between a prefix and a suffix of ours, with random letters or digits between
// them, so that no name a user would give a file of their own is ever taken for one.

namespace kitbench {

inline constexpr std::string_view kTemporaryInfix = ".kitbench-save-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";
inline constexpr std::size_t kTemporaryRandomLength = 6;

// The temporary's name for `base` with `random` (kTemporaryRandomLength characters).
std::string temporary_name(std::string_view base, std::string_view random);

// Whether `name` is a temporary's name for the file named `base` (UTF-8 names).
bool is_temporary_name(std::string_view name, std::string_view base);

}  // namespace kitbench
