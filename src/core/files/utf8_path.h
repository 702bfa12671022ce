#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kitbench {

// Paths cross the back end's edges as UTF-8 text: in commands, answers, the settings file and
// the database. A std::filesystem::path built from a plain std::string, or read back with
// .string(), takes the system's narrow encoding instead, which on Windows is the ANSI code page
// and loses every character outside it; these two are the only conversions the back end uses.

// The path that UTF-8 `text` names. Ill-formed UTF-8 is kept as it is where paths are bytes
// and becomes U+FFFD where they are UTF-16.
std::filesystem::path path_from_utf8(std::string_view text);

// Text of a path as UTF-8, to show or to store; what does not convert (bytes that are not
// UTF-8, unpaired UTF-16 surrogates) becomes U+FFFD.
std::string path_to_utf8(const std::filesystem::path& path);

// The path for a library that opens files by a UTF-8 name (SQLite): its own bytes where paths
// are bytes, so that a name that is not UTF-8 still opens the same file, and its UTF-8 form
// where paths are UTF-16.
std::string path_for_utf8_api(const std::filesystem::path& path);

}  // namespace kitbench
