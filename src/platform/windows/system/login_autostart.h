#pragma once

#include <string>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// Starting the app at login through the user's Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), whose value "Kitbench" starts the
// running executable hidden in the tray.
class LoginAutostart {
 public:
  // `command` is the value's text without the start-hidden argument.
  explicit LoginAutostart(std::wstring command) : command_(std::move(command)) {}

  // The running executable's path, quoted.
  static LoginAutostart for_this_session();

  // Whether the Run key holds the app's value.
  bool enabled() const;
  // Writes or deletes the value; the system's error text on failure. Deleting a missing value
  // is no error.
  MaybeError set_enabled(bool enabled) const;

 private:
  std::wstring command_;
};

}  // namespace kitbench::host
