/*
 * Turns the command-line arguments after the program name into launch flags, failing on the first
 * argument it does not know.
 */
#include "app/launch_options.h"

namespace kitbench::app {

std::variant<LaunchOptions, std::string> parse_launch_arguments(
    std::span<const std::string> arguments) {
  LaunchOptions options;
  // An empty list yields the defaults. Repeating a known flag is harmless.
  for (const std::string& argument : arguments) {
    if (argument == kStartHiddenArgument) {
      options.start_hidden = true;
    } else if (argument == kVersionArgument) {
      options.print_version = true;
    } else {
      // Parsing stops here, and the message names both accepted arguments.
      return "kitbench: unknown argument \"" + argument +
             "\" (known: " + std::string(kStartHiddenArgument) +
             ", which starts hidden in the tray, and " + std::string(kVersionArgument) + ")";
    }
  }
  return options;
}

}  // namespace kitbench::app
