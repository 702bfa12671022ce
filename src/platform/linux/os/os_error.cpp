/*
 * Turns OS error codes into text: the system's message, then the number in brackets.
 */
#include "core/os/os_error.h"

namespace kitbench {

std::string os_error_text(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& error) {
  // Other categories number their codes differently, so only their message is shown.
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

}  // namespace kitbench
