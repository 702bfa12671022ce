#include "app/launch_options.h"

namespace kitbench::app {

std::variant<LaunchOptions, std::string> parse_launch_arguments(
    std::span<const std::string> arguments) {
  LaunchOptions options;
  for (const std::string& argument : arguments) {
    if (argument == kStartHiddenArgument) {
      options.start_hidden = true;
    } else {
      return "kitbench: unknown argument \"" + argument + "\" (the only one is " +
             std::string(kStartHiddenArgument) + ", which starts hidden in the tray)";
    }
  }
  return options;
}

}  // namespace kitbench::app
