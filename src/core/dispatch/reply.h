#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kitbench {

// The answer to one command: compact JSON text on success, the failure message otherwise.
struct Reply {
  bool ok = false;
  std::string body;

  static Reply success(std::string json) { return {true, std::move(json)}; }
  static Reply failure(std::string message) { return {false, std::move(message)}; }
};

// nullopt on success, else the error description.
using MaybeError = std::optional<std::string>;

}  // namespace kitbench
