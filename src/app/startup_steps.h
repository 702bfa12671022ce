#pragma once

#include <string>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"
#include "platform/linux/window/main_window.h"

namespace kitbench {

// Set-up step 5: starts the clipboard watcher thread, which reports through `events`.
MaybeError start_clipboard_watcher(EventSink& events);

// Set-up step 6: creates the tray icon and its menu for `window`.
MaybeError create_tray(linux_shell::MainWindow& window);

}  // namespace kitbench
