#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/dispatch/reply.h"

namespace kitbench::bridge {

// What the host sends back for one bridge call.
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

// Runs a task on a later turn of the host's main loop; callable from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

}  // namespace kitbench::bridge
