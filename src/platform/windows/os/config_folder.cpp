#include "core/os/config_folder.h"

#include <shlobj.h>
#include <windows.h>

#include "core/files/utf8_path.h"

namespace kitbench {

ConfigFolder resolve_config_folder(const char* identifier) {
  wchar_t* base = nullptr;
  ConfigFolder config;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &base)) &&
      base != nullptr && *base != L'\0') {
    config.folder = std::filesystem::path(base) / path_from_utf8(identifier);
  }
  // Freed whether or not the call succeeded, as the system asks.
  ::CoTaskMemFree(base);
  return config;
}

}  // namespace kitbench
