#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kitbench::bridge {

// One file compiled into the executable: its path ("/index.html"), its stored bytes and, when
// `brotli` is set, the size those bytes decompress to.
struct EmbeddedFile {
  const char* path;
  const unsigned char* data;
  std::size_t stored_size;
  std::size_t original_size;
  bool brotli;
};

// The entry stored under `path`, or nullptr.
const EmbeddedFile* find_embedded_file(std::span<const EmbeddedFile> files, std::string_view path);

// The file's original bytes; nullopt when the stored bytes do not decompress to the recorded size
// (or are compressed and this build has no decoder).
std::optional<std::string> embedded_file_contents(const EmbeddedFile& file);

}  // namespace kitbench::bridge
