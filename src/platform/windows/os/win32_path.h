#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace kitbench::win32 {

// The form of a path to hand to the wide Win32 file calls: the full path with the "\\?\" prefix
// ("\\?\UNC\" for a share), so that paths past MAX_PATH (260 characters) work too. The prefix
// turns off the system's own clean-up of a path ('/' for '\', "." and ".."), so the path is made
// full first, against the working folder when it is relative. Empty when that fails.
std::wstring long_path(const std::wstring& path);
std::wstring long_path(const std::filesystem::path& path);
std::wstring long_path_from_utf8(std::string_view text);

// Where the first component below the volume begins in a long path: after "\\?\C:\" or after
// "\\?\UNC\server\share\". Nothing above it can be created or removed.
std::size_t volume_root_length(const std::wstring& long_path);

// Owns a handle from CreateFileW and closes it when it goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (*this) ::CloseHandle(handle_);
  }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now; 0 or the error code.
  DWORD close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return ::CloseHandle(handle) ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_;
};

// Opens `path` (a long path) to read its attributes and identity only, following links, with
// every kind of sharing, so it disturbs nobody; works for folders too.
FileHandle open_for_attributes(const std::wstring& path);

}  // namespace kitbench::win32
