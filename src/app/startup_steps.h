#pragma once

#include <string>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"
#include "platform/linux/window/main_window.h"

namespace kitbench {

inline constexpr const char* kFallbackShortcut = "alt+shift+space";

// Set-up step 2: registers the configured combination, or else the fallback one (also in place
// of a configured key without modifiers, which lone_key_refusal turns down). nullopt when
// one of them is registered; otherwise the message that no combination is available. The
// settings record is never changed here.
MaybeError register_startup_shortcut(HotkeyService& hotkeys, const std::string& configured);

// Set-up step 5: starts the clipboard watcher thread, which reports through `events`.
MaybeError start_clipboard_watcher(EventSink& events);

// Set-up step 6: creates the tray icon and its menu for `window`.
MaybeError create_tray(linux_shell::MainWindow& window);

}  // namespace kitbench
