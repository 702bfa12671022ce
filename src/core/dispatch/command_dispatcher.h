#pragma once

#include <optional>
#include <string_view>

#include "core/dispatch/reply.h"
#include "core/shell/shell_services.h"
#include "core/state/managed_state.h"

namespace kitbench {

// Routes a page call to one of the back-end commands. Holds no state of its own between calls.
class CommandDispatcher {
 public:
  CommandDispatcher(AppState& app, DbState& db, EventSink& events, HotkeyService& hotkeys)
      : app_(app), db_(db), events_(events), hotkeys_(hotkeys) {}

  // nullopt when `command` is not one of the command names (matched case-sensitively); otherwise
  // the reply. `args_json` is the JSON object of named arguments.
  std::optional<Reply> dispatch(std::string_view command, std::string_view args_json);

 private:
  AppState& app_;
  DbState& db_;
  EventSink& events_;
  HotkeyService& hotkeys_;
};

}  // namespace kitbench
