#pragma once

#include <string>

#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "core/state/managed_state.h"

namespace kitbench {

// Held at start-up when the configured combination cannot be.
inline constexpr const char* kFallbackShortcut = "alt+shift+space";

// Registers the configured combination at start-up, or else the fallback one (also in place of
// a configured key without modifiers, which lone_key_refusal turns down). nullopt when one of
// them is registered; otherwise the message that no combination is available. The settings
// record is never changed here.
MaybeError register_startup_shortcut(HotkeyService& hotkeys, const std::string& configured);

// The set_shortcut command: registers the new combination before releasing the old one, then
// stores it, all under the settings lock so no other command sees a half-made change.
Reply set_shortcut(AppState& app, HotkeyService& hotkeys, const std::string& shortcut);

}  // namespace kitbench
