#pragma once

#include <filesystem>
#include <system_error>

namespace kitbench {

// Copies the regular file `from` to `to`, replacing a regular file there, with the answers of
// std::filesystem::copy_file with overwrite_existing: "file exists" (EEXIST, ERROR_FILE_EXISTS)
// for a file copied onto itself, which is left untouched; "invalid argument" (EINVAL,
// ERROR_INVALID_PARAMETER) for a side that is not a regular file. A failed read or write reports
// the system's own error: a full disk is "no space left", not a generic I/O error. The copy takes
// `from`'s permission bits (on Windows its attributes). What a failed copy wrote to `to` stays
// there. Implemented once per system (src/platform/<system>/os/).
std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

}  // namespace kitbench
