/*
 * Finds the per-user configuration folder for an identifier.
 */
#include "platform/linux/system/config_folder.h"

#include <glib.h>

namespace kitbench::linux_shell {

ConfigFolder resolve_config_folder(const char* identifier) {
  const char* base = g_get_user_config_dir();
  // Without a base folder, an empty ConfigFolder is answered instead.
  if (!base || !*base) return ConfigFolder{};
  return ConfigFolder{std::filesystem::path(base) / identifier};
}

}  // namespace kitbench::linux_shell
