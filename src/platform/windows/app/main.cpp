// The kitbench executable (GUI subsystem): its one argument starts it hidden in the tray; it
// reads no environment variables of its own.
#include <windows.h>
//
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const auto launch = kitbench::app::parse_launch_arguments(command_line_arguments());
  if (const auto* problem = std::get_if<std::string>(&launch)) {
    // A GUI program has no console to say it on.
    MessageBoxW(nullptr, kitbench::win32::wide(*problem).c_str(), L"Kitbench",
                MB_OK | MB_ICONERROR);
    return 2;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host, {}, std::get<kitbench::app::LaunchOptions>(launch));
}
