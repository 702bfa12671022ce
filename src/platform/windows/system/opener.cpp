#include "platform/windows/system/opener.h"

#include <windows.h>
// After windows.h.
#include <shellapi.h>
#include <shlobj.h>

#include <array>

#include "core/os/os_error.h"
#include "platform/windows/os/wide_text.h"

namespace kitbench::host {

using win32::wide;

namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return false;
  for (const char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  constexpr std::array<std::string_view, 4> kAllowed{"http", "https", "mailto", "tel"};
  const std::string scheme = lower(url.substr(0, colon));
  for (const auto candidate : kAllowed) {
    if (scheme == candidate) return true;
  }
  return false;
}

MaybeError open_url(const std::string& url) {
  if (!is_openable_url(url)) {
    return std::string("refused: only http, https, mailto and tel addresses can be opened");
  }
  const std::wstring address = wide(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32)
    return "cannot open " + url + ": " + os_error_text(static_cast<int>(GetLastError()));
  return std::nullopt;
}

MaybeError reveal_item(const std::string& path) {
  const std::wstring item_path = wide(path);
  if (item_path.empty() || GetFileAttributesW(item_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return "cannot reveal " + path + ": no such file or folder";
  }
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(item_path.c_str());
  if (!item)
    return "cannot reveal " + path + ": " + os_error_text(static_cast<int>(GetLastError()));
  const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
  ILFree(item);
  if (FAILED(result)) {
    return "cannot reveal " + path + ": " + os_error_text(static_cast<int>(result & 0xFFFF));
  }
  return std::nullopt;
}

}  // namespace kitbench::host
