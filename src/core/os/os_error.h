#pragma once

#include <string>
#include <system_error>

namespace kitbench {

// The system's message for an error code followed by " (os error N)", the form every
// operating-system failure takes in a command's answer. `code` is the system's own error number:
// an errno value on Linux, a Win32 error code (GetLastError) on Windows. Implemented once per
// system (src/platform/<system>/os/).
std::string os_error_text(int code);
// The same for an error code from the standard library: the system's own codes (system
// category) as above, C library codes (generic category) by the C library's message; any other
// category by its own message.
std::string os_error_text(const std::error_code& error);

}  // namespace kitbench
