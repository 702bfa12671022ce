// The kitbench executable (GUI subsystem): reads no environment variables of its own and takes
// one optional argument, --version, which writes the version to the standard output (or the
// console it was started from) and ends at once.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <string>

#include "app/application.h"
#include "platform/windows/app/desktop_host.h"

namespace {

bool asks_for_version() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const bool asked = arguments && count == 2 && std::wstring(arguments[1]) == L"--version";
  LocalFree(arguments);
  return asked;
}

void print_version() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // A GUI program has no output of its own unless one was handed to it: use the console of the
  // program that started it.
  if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  if (!out || out == INVALID_HANDLE_VALUE) return;
  const std::string line =
      std::string(kitbench::app::kProductName) + " " + kitbench::app::kVersion + "\n";
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (asks_for_version()) {
    print_version();
    return 0;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host);
}
