// The kitbench executable: its one argument starts it hidden in the tray; it reads no
// environment variables of its own.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/application.h"
#include "app/launch_options.h"
#include "platform/linux/app/desktop_host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto launch = kitbench::app::parse_launch_arguments(arguments);
  if (const auto* problem = std::get_if<std::string>(&launch)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host, {}, std::get<kitbench::app::LaunchOptions>(launch));
}
