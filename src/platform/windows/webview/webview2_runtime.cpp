#include "platform/windows/webview/webview2_runtime.h"

#include <shlobj.h>

#include <array>

namespace kitbench::host {

namespace {

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value,
                                          REGSAM view) {
  wchar_t buffer[2048];
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ | view, nullptr, buffer, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring text;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) text = path;
  CoTaskMemFree(path);
  return text;
}

constexpr wchar_t kLibraryBelowVersion[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// The library of the install recorded under `root`, trying the places the updater names before
// the default install folder.
std::optional<WebView2Runtime> runtime_under(HKEY root, REGSAM view,
                                             REFKNOWNFOLDERID default_root) {
  const auto version = registry_text(root, kWebView2ClientKey, L"pv", view);
  if (!version || version->empty() || *version == L"0.0.0.0") return std::nullopt;
  std::array<std::wstring, 3> candidates;
  if (auto folder = registry_text(root, kWebView2ClientStateKey, L"EBWebView", view)) {
    candidates[0] = *folder + L"\\x64\\EmbeddedBrowserWebView.dll";
  }
  if (auto location = registry_text(root, kWebView2ClientKey, L"location", view)) {
    candidates[1] = *location + L"\\" + *version + kLibraryBelowVersion;
  }
  const std::wstring base = known_folder(default_root);
  if (!base.empty()) {
    candidates[2] =
        base + L"\\Microsoft\\EdgeWebView\\Application\\" + *version + kLibraryBelowVersion;
  }
  for (const auto& candidate : candidates) {
    if (!candidate.empty() && is_file(candidate)) return WebView2Runtime{*version, candidate};
  }
  return std::nullopt;
}

}  // namespace

std::optional<WebView2Runtime> find_webview2_runtime() {
  if (auto machine =
          runtime_under(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY, FOLDERID_ProgramFilesX86)) {
    return machine;
  }
  return runtime_under(HKEY_CURRENT_USER, 0, FOLDERID_LocalAppData);
}

std::wstring missing_runtime_text() {
  return L"Could not find the WebView2 Runtime. Kitbench shows its window through the "
         L"Microsoft Edge WebView2 Runtime: please install the Evergreen runtime from "
         L"https://developer.microsoft.com/microsoft-edge/webview2/ and start Kitbench again.\n\n"
         L"Note: a WebView2 Runtime installed for another user account is not available to "
         L"this account.";
}

}  // namespace kitbench::host
