#include "core/os/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kitbench {

namespace {

// The user's home: $HOME, else the password database's entry.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

// $XDG_CONFIG_HOME when set, else ~/.config, as every desktop program reads it.
ConfigFolder resolve_config_folder(const char* identifier) {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const std::string home = home_folder(); !home.empty()) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return ConfigFolder{};
  }
  return ConfigFolder{base / identifier};
}

}  // namespace kitbench
