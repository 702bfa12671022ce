#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_answer.h"
#include "bridge/command_worker.h"
#include "bridge/permission_grant.h"
#include "core/dispatch/reply.h"

namespace kitbench::bridge {

// Carries out a bridge call that passed the origin and grant checks. Called on the main thread.
class BridgeRouter {
 public:
  virtual ~BridgeRouter() = default;
  virtual void route(OperationKind kind, std::string operation, std::string args_json,
                     AnswerCallback done) = 0;
};

// The host's own operations (window, dialogs, opener…), run on the main thread.
class HostOperationRunner {
 public:
  virtual ~HostOperationRunner() = default;
  virtual void run(const std::string& operation, const std::string& args_json,
                   AnswerCallback done) = 0;
};

// Runs one back-end command; called on the command worker. nullopt when the name is not a
// back-end command.
using CommandRunner = std::function<std::optional<Reply>(std::string_view, std::string_view)>;

// Told of each command call just before it is queued for its worker, on the main thread, in the
// order the page sent them.
using QueuedNote = std::function<void(std::string_view)>;

// True for a command that may run for minutes (a folder scan): it gets a worker of its own.
bool runs_on_its_own_worker(std::string_view command);

// The two command workers: one for the quick commands, in arrival order, and one for the long
// ones, so a scan never holds up a snippet or settings call (or they it).
struct CommandWorkers {
  CommandWorker& quick;
  CommandWorker& long_running;
};

// Sends granted commands to their worker (arrival order within each, after set-up) and host
// operations to the main thread; every answer is delivered on the main thread through
// `post_to_main`.
class CommandRouter final : public BridgeRouter {
 public:
  CommandRouter(CommandWorkers workers, CommandRunner commands,
                HostOperationRunner& host_operations, PostToMain post_to_main,
                QueuedNote note_queued = {})
      : workers_(workers),
        commands_(std::move(commands)),
        host_operations_(host_operations),
        post_to_main_(std::move(post_to_main)),
        note_queued_(std::move(note_queued)) {}

  void route(OperationKind kind, std::string operation, std::string args_json,
             AnswerCallback done) override;

 private:
  CommandWorkers workers_;
  CommandRunner commands_;
  HostOperationRunner& host_operations_;
  PostToMain post_to_main_;
  QueuedNote note_queued_;
};

}  // namespace kitbench::bridge
