#include "core/shortcut/shortcut_setting.h"

#include "core/shortcut/shortcut_notation.h"

namespace kitbench {

Reply set_shortcut(AppState& app, HotkeyService& hotkeys, const std::string& shortcut) {
  auto settings = app.settings.lock();
  if (settings->shortcut == shortcut) return Reply::success("null");
  if (auto refusal = lone_key_refusal(shortcut)) return Reply::failure(*refusal);
  if (MaybeError error = hotkeys.register_combination(shortcut)) {
    return Reply::failure("快捷键注册失败（可能被其他程序占用）：" + *error);
  }
  // The old text may be malformed or never registered (after a start-up fallback); either way
  // there is nothing left to release.
  (void)hotkeys.unregister_combination(settings->shortcut);
  settings->shortcut = shortcut;
  if (MaybeError error = save_settings(app.config, *settings)) return Reply::failure(*error);
  return Reply::success("null");
}

}  // namespace kitbench
