// The kitbench executable: reads no environment variables of its own; --hidden starts it hidden
// in the tray, --version prints the version and ends at once.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/application.h"
#include "app/launch_options.h"
#include "platform/linux/app/desktop_host.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = kitbench::app::parse_launch_arguments(arguments);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 2;
  }
  const auto& launch = std::get<kitbench::app::LaunchOptions>(parsed);
  if (launch.print_version) {
    std::printf("%s %s\n", kitbench::app::kProductName, kitbench::app::kVersion);
    return 0;
  }
  kitbench::host::DesktopHost host;
  return kitbench::app::run_application(host, {}, launch);
}
