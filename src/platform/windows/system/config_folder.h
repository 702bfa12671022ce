#pragma once

#include "core/settings/settings_store.h"

namespace kitbench::windows_shell {

// The per-user configuration folder: the roaming application-data known folder joined with
// `identifier`; no folder when the system cannot name it.
ConfigFolder resolve_config_folder(const char* identifier);

}  // namespace kitbench::windows_shell
