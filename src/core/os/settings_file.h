#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/dispatch/reply.h"

// Reading and atomically replacing a small file, and making its folder: the file operations the
// settings store needs, implemented once per system (src/platform/<system>/os/).

namespace kitbench {

// The whole content of the regular file at `path` (links followed), or nullopt when it cannot be
// read, is larger than `max_bytes` or is no regular file. Never blocks on a FIFO or a device.
std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                             std::uintmax_t max_bytes);

// Creates the folder `path` and every missing folder above it; the OS error text on failure.
// An existing folder is fine.
MaybeError create_folders(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes`; the OS error text on failure, with nothing changed.
// A crash or a full disk leaves the old or the new content, never a torn file: the bytes go to a
// sibling temporary file that is renamed over the target. Temporaries that an interrupted save
// left behind are removed. Only regular files are written: a folder there fails, and so does a
// file the user may not write (a read-only one too), which stays as it is. Where the system has
// symbolic links, one is followed only to a regular file of our own (see the rule in the
// implementation).
MaybeError replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kitbench
