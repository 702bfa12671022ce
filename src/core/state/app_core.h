#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/dispatch/command_dispatcher.h"
#include "core/ports/host_ports.h"
#include "core/settings/settings_store.h"
#include "core/state/managed_state.h"
#include "core/state/startup_database.h"

namespace kitbench {

// What start-up builds before the page may call, the same on every system: the settings, the
// snippet database they name and the command table over both.
struct AppCore {
  std::unique_ptr<DbState> db;
  std::unique_ptr<AppState> state;
  std::unique_ptr<CommandDispatcher> dispatcher;  // declared last: it refers to the two above
  std::optional<std::string> database_notice;     // for the user: another database is in use
};

// The set-up steps from the settings to the command table. Reads the settings in `config`,
// registers the start-up shortcut (when none can be held, `report` is told and start-up goes
// on), opens the database through `open` and builds the command table. The only failure is a
// database that cannot be opened anywhere: its text is returned.
std::variant<AppCore, std::string> start_app_core(
    const ConfigFolder& config, EventSink& events, HotkeyService& hotkeys,
    const std::function<void(const std::string&)>& report, const DatabaseOpener& open);

}  // namespace kitbench
