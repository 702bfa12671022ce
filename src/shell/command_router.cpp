/*
 * Sends a bridge call down one of two paths by its kind. Shell operations go straight to the shell
 * object with the caller's callback. Every other call runs on the worker, and its answer reaches
 * the callback through post_to_main_.
 */
#include "shell/command_router.h"

#include <exception>
#include <utility>

namespace kitbench::shell {

void CommandRouter::route(OperationKind kind, std::string operation, std::string args_json,
                          AnswerCallback done) {
  if (kind == OperationKind::kShell) {
    shell_.run(operation, args_json, std::move(done));
    return;
  }
  worker_.post([this, operation = std::move(operation), args = std::move(args_json),
                done = std::move(done)]() mutable {
    BridgeAnswer answer;
    try {
      auto reply = commands_(operation, args);
      // An empty reply from commands_ becomes a refusal that names the operation, and a thrown
      // std::exception becomes status 500 carrying its message, so the callback gets an answer on
      // every path.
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

}  // namespace kitbench::shell
