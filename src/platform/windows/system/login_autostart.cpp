/*
 * Keeps one value under the user's Run key whose text is the quoted executable path followed by
 * the start-hidden argument. enabled only checks that the value exists, not what it holds.
 */
#include "platform/windows/system/login_autostart.h"

#include <windows.h>

#include <vector>

#include "app/launch_options.h"
#include "core/os/os_error.h"
#include "platform/windows/os/wide_text.h"

namespace kitbench::host {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Kitbench";

// GetModuleFileNameW fills the whole buffer when the path is cut short, so a length equal to the
// size doubles the buffer (260, then 520) and asks again.
std::wstring running_executable() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // On failure the bare file name is used.
    if (length == 0) return L"kitbench.exe";
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

}  // namespace

LoginAutostart LoginAutostart::for_this_session() {
  // Quoted so that a path with spaces stays one argument.
  return LoginAutostart(L"\"" + running_executable() + L"\"");
}

bool LoginAutostart::enabled() const {
  DWORD type = 0;
  DWORD size = 0;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName,
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr, &size);
  return status == ERROR_SUCCESS;
}

MaybeError LoginAutostart::set_enabled(bool enabled) const {
  if (!enabled) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return os_error_text(static_cast<int>(status));
  }
  const std::wstring value = command_ + L" " + win32::wide(app::kStartHiddenArgument);
  const LSTATUS status =
      RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) return os_error_text(static_cast<int>(status));
  return std::nullopt;
}

}  // namespace kitbench::host
