#pragma once

#include <filesystem>
#include <string>

#include "core/dispatch/reply.h"

namespace kitbench::host {

// Starting the app at login through the desktop's autostart folder: an entry
// $XDG_CONFIG_HOME/autostart/com.kitbench.app.desktop that starts it hidden in the tray.
class LoginAutostart {
 public:
  // `entry` is where the entry lives; `command` is its Exec line without the start-hidden
  // argument.
  LoginAutostart(std::filesystem::path entry, std::string command)
      : entry_(std::move(entry)), command_(std::move(command)) {}

  // The entry of this user's session, starting the running executable as the installed entry
  // does ("kitbench", when that is the executable on the PATH, else its full path).
  static LoginAutostart for_this_session();

  // Whether the desktop starts the entry at login: it exists and is not switched off
  // (Hidden=true, or X-GNOME-Autostart-enabled=false as GNOME's settings write it).
  bool enabled() const;
  // Writes or removes the entry; the system's error text on failure. Removing a missing entry
  // is no error.
  MaybeError set_enabled(bool enabled) const;

  const std::filesystem::path& entry() const { return entry_; }

 private:
  std::string entry_text() const;

  std::filesystem::path entry_;
  std::string command_;
};

}  // namespace kitbench::host
