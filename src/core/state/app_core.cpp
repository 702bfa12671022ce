/*
 * Runs start-up in a fixed order: settings, then the shortcut, then the database, then the state
 * and command table that refer to them. A failed shortcut only gets reported; a database that
 * cannot be opened ends start-up with its message.
 */
#include "core/state/app_core.h"

#include <utility>

#include "core/shortcut/shortcut_setting.h"

namespace kitbench {

std::variant<AppCore, std::string> start_app_core(
    const ConfigFolder& config, EventSink& events, HotkeyService& hotkeys,
    const std::function<void(const std::string&)>& report, const DatabaseOpener& open) {
  Settings settings = load_settings(config);
  if (auto error = register_startup_shortcut(hotkeys, settings.shortcut)) report(*error);

  auto database = open_startup_database(config, settings, open);
  if (database.fatal) return std::move(*database.fatal);

  AppCore core;
  core.db = std::make_unique<DbState>(std::move(database.connection));
  core.state = std::make_unique<AppState>(config, std::move(settings));
  // Copied so database_in_use() names the file actually opened.
  core.state->database_fallback = database.fallback;
  // Built last because it holds references into the state and database made just above.
  core.dispatcher = std::make_unique<CommandDispatcher>(*core.state, *core.db, events, hotkeys);
  core.database_notice = std::move(database.notice);
  return core;
}

}  // namespace kitbench
