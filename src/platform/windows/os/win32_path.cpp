/*
 * Turns a path into the form the wide Win32 file calls take past MAX_PATH, and works with such
 * paths. Every long_path overload ends in the wstring one, which makes the path full with
 * GetFullPathNameW and then adds "\\?\" or "\\?\UNC\". volume_root_length then measures the fixed
 * root of that result, and open_for_attributes opens it.
 */
#include "platform/windows/os/win32_path.h"

#include "core/files/utf8_path.h"

namespace kitbench::win32 {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring long_path(const std::wstring& path) {
  if (path.empty()) return {};
  // Already prefixed, it is returned as is, since the system would not clean it up anyway.
  if (path.starts_with(kLongPrefix)) return path;
  // With no buffer, the call returns the size needed including the terminator, or 0 on failure,
  // which leaves `full` empty below.
  DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full;
  // The folder can change between the calls; then the size is asked again.
  while (size > 0) {
    full.resize(size);
    const DWORD got = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (got == 0) return {};
    // A fitting result comes back without the terminator: "a.txt" in "C:\w" asks 11, gets 10, and
    // becomes "\\?\C:\w\a.txt".
    if (got < size) {
      full.resize(got);
      break;
    }
    size = got;
  }
  if (full.empty()) return {};
  // Device paths ("\\.\pipe\x") stay as they are.
  if (full.starts_with(kLongPrefix) || full.starts_with(L"\\\\.\\")) return full;
  // "\\srv\share\f" becomes "\\?\UNC\srv\share\f".
  if (full.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

std::wstring long_path(const std::filesystem::path& path) {
  return long_path(path.native());
}

std::wstring long_path_from_utf8(std::string_view text) {
  return long_path(path_from_utf8(text).native());
}

std::size_t volume_root_length(const std::wstring& path) {
  if (path.starts_with(kLongUncPrefix)) {
    // Past the server and the share names.
    std::size_t at = path.find(L'\\', kLongUncPrefix.size());
    if (at != std::wstring::npos) at = path.find(L'\\', at + 1);
    return at == std::wstring::npos ? path.size() : at + 1;
  }
  if (path.starts_with(kLongPrefix)) {
    // For "\\?\C:\w" the separator is at 6, so the root is 7 long.
    const std::size_t at = path.find(L'\\', kLongPrefix.size());
    return at == std::wstring::npos ? path.size() : at + 1;
  }
  return 0;
}

FileHandle open_for_attributes(const std::wstring& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; on failure the handle tests
  // false.
  return FileHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace kitbench::win32
