#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace kitbench::host {

// The installed Evergreen WebView2 runtime: its version and its embedded-browser library.
struct WebView2Runtime {
  std::wstring version;
  std::wstring library;  // full path of EmbeddedBrowserWebView.dll
};

// Where the runtime's updater records an install: the client key of the runtime's product id,
// under HKEY_LOCAL_MACHINE (32-bit view) for a machine-wide install and HKEY_CURRENT_USER for a
// per-user one.
inline constexpr wchar_t kWebView2ClientKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t kWebView2ClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The installed runtime (a machine-wide install first, then this user's), or nullopt when none
// is recorded, its library is not on disk or it is older than the view needs. A recorded
// version of "" or "0.0.0.0" means the runtime was removed.
std::optional<WebView2Runtime> find_webview2_runtime();

// True for a runtime version ("a.b.c.d") at least 86.0.616, the first whose embedded browser
// offers the interfaces the view uses; false for anything older or unreadable.
bool runtime_version_supported(std::wstring_view version);

// The text of the box shown when no runtime is found.
std::wstring missing_runtime_text();

}  // namespace kitbench::host
