// The kitbench executable (GUI subsystem): reads no environment variables of its own; --hidden
// starts it hidden in the tray, --version writes the version to the standard output (or the
// console it was started from) and ends at once.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

#include "app/application.h"
#include "app/launch_options.h"
#include "platform/windows/app/desktop_host.h"
#include "platform/windows/os/wide_text.h"

namespace {

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(kitbench::win32::narrow(words[i]));
  LocalFree(words);
  return arguments;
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
  const auto parsed = kitbench::app::parse_launch_arguments(command_line_arguments());
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    // A GUI program has no console to say it on.
    MessageBoxW(nullptr, kitbench::win32::wide(*problem).c_str(), L"Kitbench",
                MB_OK | MB_ICONERROR);
    return 2;
  }
  const auto& launch = std::get<kitbench::app::LaunchOptions>(parsed);
  if (launch.print_version) {
    print_version();
    return 0;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host, {}, launch);
}
