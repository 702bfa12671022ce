#include "app/startup_steps.h"

namespace kitbench {

MaybeError register_startup_shortcut(HotkeyService& hotkeys, const std::string& configured) {
  if (!hotkeys.register_combination(configured)) return std::nullopt;
  const auto fallback_error = hotkeys.register_combination(kFallbackShortcut);
  if (!fallback_error) return std::nullopt;
  return std::string("全局快捷键注册失败：配置值与降级组合均不可用: ") + *fallback_error;
}

// The watcher and the tray arrive with the X11 clipboard reader and the tray host; until then
// set-up goes on without them.
MaybeError start_clipboard_watcher(EventSink&) {
  return std::nullopt;
}

MaybeError create_tray(linux_shell::MainWindow&) {
  return std::nullopt;
}

}  // namespace kitbench
