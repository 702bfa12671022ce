#include "core/os/file_copy.h"

#include <windows.h>

#include "platform/windows/os/win32_path.h"

namespace kitbench {

namespace {

std::error_code system_error(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

// What a path leads to, links followed: whether it is a file on a disk, and which one.
struct Identity {
  bool regular = false;
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;

  bool same_file(const Identity& other) const {
    return volume == other.volume && index_high == other.index_high && index_low == other.index_low;
  }
};

// 0, or the error code of a path that cannot be looked at.
DWORD identify(const std::wstring& path, Identity& out) {
  const win32::FileHandle file = win32::open_for_attributes(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !::GetFileInformationByHandle(file.get(), &info)) return ::GetLastError();
  out.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                ::GetFileType(file.get()) == FILE_TYPE_DISK;
  out.volume = info.dwVolumeSerialNumber;
  out.index_high = info.nFileIndexHigh;
  out.index_low = info.nFileIndexLow;
  return 0;
}

}  // namespace

std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  const std::wstring source = win32::long_path(from);
  const std::wstring target = win32::long_path(to);
  if (source.empty() || target.empty()) return system_error(::GetLastError());
  Identity source_file;
  if (const DWORD code = identify(source, source_file)) return system_error(code);
  if (!source_file.regular) return system_error(ERROR_INVALID_PARAMETER);
  // CopyFileExW would truncate a file copied onto itself before reading it.
  Identity target_file;
  const DWORD code = identify(target, target_file);
  if (code == 0 && !target_file.regular) return system_error(ERROR_INVALID_PARAMETER);
  if (code == 0 && target_file.same_file(source_file)) return system_error(ERROR_FILE_EXISTS);
  if (code != 0 && code != ERROR_FILE_NOT_FOUND) return system_error(code);
  // Replaces an existing file, and takes the source's attributes along with its content.
  if (!::CopyFileExW(source.c_str(), target.c_str(), nullptr, nullptr, nullptr, 0)) {
    return system_error(::GetLastError());
  }
  return {};
}

}  // namespace kitbench
