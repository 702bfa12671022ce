#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/dispatch/reply.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/command_worker.h"
#include "platform/linux/shell_operations.h"

namespace kitbench::linux_shell {

// Runs one back-end command; called on the command worker. nullopt when the name is not a
// back-end command.
using CommandRunner = std::function<std::optional<Reply>(std::string_view, std::string_view)>;

// Sends granted commands to the worker (arrival order, after set-up) and shell operations to
// the main thread; every answer is delivered on the main thread.
class CommandRouter final : public BridgeRouter {
 public:
  CommandRouter(CommandWorker& worker, CommandRunner commands, ShellOperations& shell)
      : worker_(worker), commands_(std::move(commands)), shell_(shell) {}

  void route(OperationKind kind, std::string operation, std::string args_json,
             AnswerCallback done) override;

 private:
  CommandWorker& worker_;
  CommandRunner commands_;
  ShellOperations& shell_;
};

}  // namespace kitbench::linux_shell
