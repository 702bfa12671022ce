#pragma once

#include <string>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"
#include "core/state/managed_state.h"

namespace kitbench {

// The set_shortcut command: registers the new combination before releasing the old one, then
// stores it, all under the settings lock so no other command sees a half-made change.
Reply set_shortcut(AppState& app, HotkeyService& hotkeys, const std::string& shortcut);

}  // namespace kitbench
