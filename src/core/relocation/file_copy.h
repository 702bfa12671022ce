#pragma once

#include <filesystem>
#include <system_error>

namespace kitbench {

// Copies the regular file `from` to `to`, replacing a regular file there, with the answers of
// std::filesystem::copy_file with overwrite_existing (EEXIST for a file copied onto itself, which
// is left untouched; EINVAL for a side that is not a regular file), except that a failed read or
// write reports the system's own error: a full disk is ENOSPC, not a generic I/O error. The copy
// takes `from`'s permission bits. What a failed copy wrote to `to` stays there.
std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// Copies `in` from its current offset to its end onto `out` at its current offset: by the
// kernel's copy where both files allow it, else by reading and writing. 0 or the errno of the
// call that failed.
int copy_file_contents(int in, int out);

}  // namespace kitbench
