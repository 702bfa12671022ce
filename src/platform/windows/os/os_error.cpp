#include "core/os/os_error.h"

#include <windows.h>

#include "core/text/utf16.h"

namespace kitbench {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  // In the user's language, as the system words it; only the line break it ends with goes.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r')) --length;
  std::string message;
  if (length > 0) append_utf16_as_utf8(buffer, length, message);
  if (buffer != nullptr) ::LocalFree(buffer);
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return os_error_text(error.value());
  // Codes of the C runtime (errno values), which the standard library's file functions give
  // here: its own message, with its own number.
  if (error.category() == std::generic_category()) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
  }
  return error.message();
}

}  // namespace kitbench
