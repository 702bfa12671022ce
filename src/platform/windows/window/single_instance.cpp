#include "platform/windows/window/single_instance.h"

#include "platform/windows/window/main_window.h"

namespace kitbench::host {

namespace {

// How long a later launch looks for the first one's window, which may still be starting.
constexpr int kWindowLookups = 100;
constexpr DWORD kLookupPause = 100;  // milliseconds

}  // namespace

SingleInstance::SingleInstance(const wchar_t* identifier)
    : mutex_name_(std::wstring(L"Local\\") + identifier + L".instance") {}

SingleInstance::~SingleInstance() {
  if (mutex_) CloseHandle(mutex_);
}

UINT SingleInstance::later_launch_message() {
  static const UINT message = RegisterWindowMessageW(L"com.kitbench.app.later-launch");
  return message;
}

SingleInstance::Role SingleInstance::claim() {
  mutex_ = CreateMutexW(nullptr, FALSE, mutex_name_.c_str());
  if (mutex_ && GetLastError() != ERROR_ALREADY_EXISTS) return Role::kFirst;
  for (int lookup = 0; lookup < kWindowLookups; ++lookup) {
    if (HWND running = FindWindowW(kMainWindowClass, nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(running, &process);
      // The running copy may take the foreground from this launch, which the user just made.
      AllowSetForegroundWindow(process);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(running, later_launch_message(), 0, 0, SMTO_ABORTIFHUNG, 5000,
                              &answer)) {
        return Role::kForwarded;
      }
      return Role::kNoAnswer;
    }
    Sleep(kLookupPause);
  }
  return Role::kNoAnswer;
}

}  // namespace kitbench::host
