#pragma once

#include "core/settings/settings_store.h"

namespace kitbench {

// The per-user configuration folder joined with `identifier`: the XDG config folder on Linux,
// RoamingAppData on Windows. Implemented once per system (src/platform/<system>/os/).
ConfigFolder resolve_config_folder(const char* identifier);

}  // namespace kitbench
