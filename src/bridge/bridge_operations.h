#pragma once

#include <span>
#include <string>
#include <string_view>

// Every operation the page may call through the bridge, one row each. The permission grant, the
// router's choice of worker and the page's declarations (page/src/bridgeOperations.ts) all come
// from this table, and the bridge tests check that the back end's dispatcher handles exactly its
// commands. Adding a command is a row here and a handler in the dispatcher.

namespace kitbench::bridge {

// How an operation is carried out: a back-end command goes to a command worker, the host's own
// operations run on the main thread.
enum class OperationKind { kCommand, kHost };

// Where it runs.
enum class Runner {
  kQuickWorker,  // the command worker for quick commands, in arrival order
  kOwnWorker,    // a worker of its own, for a command that may run for minutes (a folder scan)
  kMainThread,   // the host's operations
};

// A failure text the page recognises by its exact words, named for the page.
struct SharedText {
  std::string_view name;
  std::string_view text;
};

struct BridgeOperation {
  std::string_view name;
  OperationKind kind;
  Runner runner;
  std::span<const SharedText> texts = {};
};

// The whole table, in a fixed order.
std::span<const BridgeOperation> bridge_operations();

// The row named `name` (matched case-sensitively); null for a name outside the table.
const BridgeOperation* find_operation(std::string_view name);

// The text of page/src/bridgeOperations.ts: the table's names as TypeScript types and its shared
// texts as constants.
std::string page_declarations();

}  // namespace kitbench::bridge
