#pragma once

#include <functional>
#include <string>

#include "core/dispatch/reply.h"

namespace kitbench::linux_shell {

// What the scheme handler sends back for one bridge call.
struct BridgeAnswer {
  int status = 200;
  std::string body;  // JSON text when status is 200, else the failure message

  static BridgeAnswer from_reply(Reply reply) {
    return reply.ok ? BridgeAnswer{200, std::move(reply.body)}
                    : BridgeAnswer{500, std::move(reply.body)};
  }
  static BridgeAnswer refused(std::string message) { return {403, std::move(message)}; }
};

// Receives the answer; always called on the main thread, exactly once.
using AnswerCallback = std::function<void(BridgeAnswer)>;

// Runs `task` on a later turn of the main loop; callable from any thread.
void run_on_main(std::function<void()> task);

}  // namespace kitbench::linux_shell
