/*
 * Hands work to the Windows shell: opening a web address that passes the bridge's URL policy, and
 * showing a file or folder selected in its parent folder.
 */
#include "platform/windows/system/opener.h"

#include <windows.h>
// After windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include "bridge/url_policy.h"
#include "core/os/os_error.h"
#include "platform/windows/os/wide_text.h"

namespace kitbench::host {

using win32::wide;

MaybeError open_url(const std::string& url) {
  if (!bridge::is_openable_url(url)) return std::string(bridge::kUrlRefused);
  const std::wstring address = wide(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32.
  if (result <= 32)
    return "cannot open " + url + ": " + os_error_text(static_cast<int>(GetLastError()));
  return std::nullopt;
}

MaybeError reveal_item(const std::string& path) {
  const std::wstring item_path = wide(path);
  // Checking first gives a missing path a plain message rather than a shell error.
  if (item_path.empty() || GetFileAttributesW(item_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return "cannot reveal " + path + ": no such file or folder";
  }
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(item_path.c_str());
  if (!item)
    return "cannot reveal " + path + ": " + os_error_text(static_cast<int>(GetLastError()));
  // With no child items the ID list names the item itself, which opens its parent folder with it
  // selected.
  const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  // Freed whatever the result, since nothing else holds the ID list.
  ILFree(item);
  if (FAILED(result)) {
    return "cannot reveal " + path + ": " + os_error_text(static_cast<int>(result & 0xFFFF));
  }
  return std::nullopt;
}

}  // namespace kitbench::host
