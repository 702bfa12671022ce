#include "core/os/existing_folder.h"

#include <windows.h>

#include "platform/windows/os/win32_path.h"

namespace kitbench {

bool is_existing_folder(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::wstring full = win32::long_path_from_utf8(path);
  if (full.empty()) return false;
  // Opening follows links and junctions, so these are the attributes of what they lead to.
  const win32::FileHandle file = win32::open_for_attributes(full);
  BY_HANDLE_FILE_INFORMATION info{};
  return file && ::GetFileInformationByHandle(file.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace kitbench
