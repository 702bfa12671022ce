/*
 * Finds an installed Evergreen WebView2 runtime from the updater's registry record and checks that
 * its version is new enough. find_webview2_runtime tries the machine-wide record first and then
 * the per-user one, each through runtime_under. runtime_under reads the recorded version, rejects
 * it through runtime_version_supported, and accepts the first candidate library path that exists
 * as a file.
 */
#include "platform/windows/webview/webview2_runtime.h"

#include <shlobj.h>

#include <array>

namespace kitbench::host {

namespace {

std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value,
                                          REGSAM view) {
  // A value longer than 2048 wide characters makes RegGetValueW fail, which returns nullopt just
  // as a missing value does.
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
  // A directory that has the library's name does not count as a match.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring text;
  // An empty result means the folder could not be resolved, and the caller skips that candidate.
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
  if (!version || !runtime_version_supported(*version)) return std::nullopt;
  // The array order is the priority: empty slots are skipped, and the first path that is a real
  // file wins.
  std::array<std::wstring, 3> candidates;
  // The updater's record names the version folder itself.
  if (auto folder = registry_text(root, kWebView2ClientStateKey, L"EBWebView", view)) {
    candidates[0] = *folder + kLibraryBelowVersion;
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

bool runtime_version_supported(std::wstring_view version) {
  constexpr std::array<unsigned long, 4> kMinimum{86, 0, 616, 0};
  std::array<unsigned long, 4> parts{};
  std::size_t start = 0;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const bool last = index + 1 == parts.size();
    // The last part runs to the end of the text, so in "86.0.616.0.1" it becomes "0.1", and the
    // digit check below rejects it.
    const std::size_t end = last ? version.size() : version.find(L'.', start);
    if (end == std::wstring_view::npos) return false;
    const std::wstring_view part = version.substr(start, end - start);
    // Nine digits at most keeps the value inside unsigned long, so stoul cannot throw here.
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of(L"0123456789") != std::wstring_view::npos) {
      return false;
    }
    parts[index] = std::stoul(std::wstring(part));
    start = end + 1;
  }
  return parts >= kMinimum;
}

std::optional<WebView2Runtime> find_webview2_runtime() {
  // The machine-wide record is read in the 32-bit registry view, with its default folder under
  // Program Files (x86). The per-user record is read in the normal view, with its default under
  // LocalAppData.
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
