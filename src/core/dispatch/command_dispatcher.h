#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/dispatch/reply.h"
#include "core/ports/host_ports.h"
#include "core/state/managed_state.h"

namespace kitbench {

// Tells the back end that a call of `command` has been queued for a worker, in the order the page
// sent it: a stop_scan that follows a queued scan then stops that scan too, however early.
// Callers that queue commands call this before queueing each; safe from any thread.
void note_queued_command(std::string_view command);

// Routes a page call to one of the back-end commands. Holds no state of its own between calls.
class CommandDispatcher {
 public:
  CommandDispatcher(AppState& app, DbState& db, EventSink& events, HotkeyService& hotkeys)
      : app_(app), db_(db), events_(events), hotkeys_(hotkeys) {}

  // nullopt when `command` is not one of the command names (matched case-sensitively); otherwise
  // the reply. `args_json` is the JSON object of named arguments.
  std::optional<Reply> dispatch(std::string_view command, std::string_view args_json);

  // The names of the commands, in no particular order.
  static std::vector<std::string_view> command_names();

 private:
  AppState& app_;
  DbState& db_;
  EventSink& events_;
  HotkeyService& hotkeys_;
};

}  // namespace kitbench
