/*
 * Routes a granted call: host operations run at once on the calling thread, while back-end
 * commands become a job on the quick or long-running worker whose answer is posted back to the
 * main thread.
 */
#include "bridge/command_router.h"

#include <exception>
#include <utility>

namespace kitbench::bridge {

bool runs_on_its_own_worker(std::string_view command) {
  const BridgeOperation* row = find_operation(command);
  // A name outside the table has no row and so goes to the quick worker.
  return row && row->runner == Runner::kOwnWorker;
}

void CommandRouter::route(OperationKind kind, std::string operation, std::string args_json,
                          AnswerCallback done) {
  if (kind == OperationKind::kHost) {
    host_operations_.run(operation, args_json, std::move(done));
    return;
  }
  CommandWorker& worker =
      runs_on_its_own_worker(operation) ? workers_.long_running : workers_.quick;
  if (note_queued_) note_queued_(operation);
  worker.post([this, operation = std::move(operation), args = std::move(args_json),
               done = std::move(done)]() mutable {
    BridgeAnswer answer;
    try {
      // A nullopt reply means the runner does not know the name and becomes a 403; an exception
      // becomes a 500 with its message.
      auto reply = commands_(operation, args);
      answer = reply ? BridgeAnswer::from_reply(std::move(*reply))
                     : BridgeAnswer::refused(refusal_for_operation(operation));
    } catch (const std::exception& error) {
      answer = BridgeAnswer{500, error.what()};
    }
    post_to_main_([done = std::move(done), answer = std::move(answer)]() mutable {
      done(std::move(answer));
    });
  });
}

}  // namespace kitbench::bridge
