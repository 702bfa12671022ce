#pragma once

#include "core/settings/settings_store.h"

namespace kitbench::linux_shell {

// The per-user configuration folder: the XDG config folder joined with `identifier`.
ConfigFolder resolve_config_folder(const char* identifier);

}  // namespace kitbench::linux_shell
