#pragma once

#include <string>
#include <system_error>

namespace kitbench {

// The system's message for an error code followed by " (os error N)", the form every
// operating-system failure takes in a command's answer.
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

}  // namespace kitbench
