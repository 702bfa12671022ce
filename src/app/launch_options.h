#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kitbench::app {

// The argument that starts the app hidden in the tray, as the login entry passes it.
inline constexpr std::string_view kStartHiddenArgument = "--hidden";
// The argument that prints the version and ends at once.
inline constexpr std::string_view kVersionArgument = "--version";

// What a launch asks for on its command line.
struct LaunchOptions {
  bool start_hidden = false;   // no window until the shortcut, the tray or a launch shows it
  bool print_version = false;  // only the version, nothing started
};

// The options the arguments after the program's name ask for, or the line that tells the user
// what was wrong with them.
std::variant<LaunchOptions, std::string> parse_launch_arguments(
    std::span<const std::string> arguments);

}  // namespace kitbench::app
