#include "core/shortcut/shortcut_setting.h"

#include "core/shortcut/shortcut_notation.h"

namespace kitbench {

MaybeError register_startup_shortcut(HotkeyService& hotkeys, const std::string& configured) {
  // A lone key written by hand, or saved before such keys were refused, is not taken from every
  // program for this run either.
  if (!lone_key_refusal(configured) && !hotkeys.register_combination(configured)) {
    return std::nullopt;
  }
  const auto fallback_error = hotkeys.register_combination(kFallbackShortcut);
  if (!fallback_error) return std::nullopt;
  return std::string("全局快捷键注册失败：配置值与降级组合均不可用: ") + *fallback_error;
}

Reply set_shortcut(AppState& app, HotkeyService& hotkeys, const std::string& shortcut) {
  auto settings = app.settings.lock();
  if (settings->shortcut == shortcut) return Reply::success("null");
  if (auto refusal = lone_key_refusal(shortcut)) return Reply::failure(*refusal);
  if (MaybeError error = hotkeys.register_combination(shortcut)) {
    return Reply::failure("快捷键注册失败（可能被其他程序占用）：" + *error);
  }
  // Saved before the old combination is let go: a save that fails leaves the old one held, in
  // memory and in the file, so the answer, the keys held and a restart all agree.
  Settings updated = *settings;
  updated.shortcut = shortcut;
  if (MaybeError error = save_settings(app.config, updated)) {
    (void)hotkeys.unregister_combination(shortcut);
    return Reply::failure(*error);
  }
  // The old text may be malformed or never registered (after a start-up fallback); either way
  // there is nothing left to release.
  (void)hotkeys.unregister_combination(settings->shortcut);
  *settings = std::move(updated);
  return Reply::success("null");
}

}  // namespace kitbench
