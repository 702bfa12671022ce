/*
 * Checks the operation table from bridge_operations(). Names must be unique and found by
 * find_operation only when spelled exactly, and the commands must match what CommandDispatcher
 * handles. Every host operation must run on the main thread and succeed against a host that agrees
 * to everything, and only four named operations may use their own worker. The scan's shared text
 * must be kScanStopped, and the page's TypeScript declarations must match page_declarations() byte
 * for byte.
 */
#include "bridge/bridge_operations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "bridge/host_operations.h"
#include "core/dispatch/command_dispatcher.h"
#include "core/scanner/directory_scanner.h"

namespace kitbench::bridge {
namespace {

std::set<std::string_view> names_of(OperationKind kind) {
  // A set makes the comparison with the dispatcher's names ignore order and duplicates.
  std::set<std::string_view> names;
  for (const BridgeOperation& operation : bridge_operations()) {
    if (operation.kind == kind) names.insert(operation.name);
  }
  return names;
}

TEST(BridgeOperations, NamesAreUniqueAndFoundAsSpelled) {
  std::set<std::string_view> seen;
  for (const BridgeOperation& operation : bridge_operations()) {
    EXPECT_TRUE(seen.insert(operation.name).second) << operation.name << " is listed twice";
    // find_operation must return a pointer into the table itself, not to a copy.
    EXPECT_EQ(find_operation(operation.name), &operation);
  }
  // These near misses must not be found: the empty name, another case, a trailing space, a bare
  // prefix and an unlisted name.
  for (std::string_view outside : {"", "Get_settings", "get_settings ", "window.", "fs.read"}) {
    EXPECT_EQ(find_operation(outside), nullptr) << '"' << outside << '"';
  }
}

TEST(BridgeOperations, TheDispatcherHandlesExactlyTheCommands) {
  const auto handled = CommandDispatcher::command_names();
  // Comparing the two sets fails both when a command has no handler and when a handler has no
  // command in the table.
  EXPECT_EQ(std::set<std::string_view>(handled.begin(), handled.end()),
            names_of(OperationKind::kCommand));
}

// A host for which every operation succeeds, so only a name the operations do not know is refused.
class AgreeingHost final : public HostActions {
 public:
  void minimize() override {}
  void toggle_maximize() override {}
  void start_dragging() override {}
  void close_later() override {}
  // Every callback is called at once, so each answer is ready when run returns.
  void pick_folder(const std::string&, std::function<void(FolderChoice)> done) override {
    done(FolderChoice{});
  }
  void save_file(const std::string&, std::function<void(FileChoice)> done) override {
    done(FileChoice{});
  }
  void reveal_item(const std::string&, Done done) override { done(std::nullopt); }
  void open_url(const std::string&, Done done) override { done(std::nullopt); }
  std::vector<std::string> registered_shortcuts() const override { return {}; }
  WindowControls window_controls() const override { return {}; }
  MaybeError hold_keyboard() override { return std::nullopt; }
  void release_keyboard() override {}
  bool starts_at_login() const override { return false; }
  MaybeError set_start_at_login(bool) override { return std::nullopt; }
};

TEST(BridgeOperations, TheHostCarriesOutEveryHostOperationOnTheMainThread) {
  AgreeingHost host;
  HostOperations operations(host, AppInfo{"Kitbench", "1", "id"});
  for (const BridgeOperation& operation : bridge_operations()) {
    if (operation.kind != OperationKind::kHost) {
      // Operations that are not host operations must not claim the main-thread runner.
      EXPECT_NE(operation.runner, Runner::kMainThread) << operation.name;
      continue;
    }
    EXPECT_EQ(operation.runner, Runner::kMainThread) << operation.name;
    std::optional<BridgeAnswer> answer;
    // One argument object carries a path, a URL and a flag, so the same string serves every host
    // operation.
    operations.run(std::string(operation.name),
                   R"({"path":"/p","url":"https://example.com","enabled":true})",
                   [&](BridgeAnswer given) { answer = std::move(given); });
    // This passes only because AgreeingHost answers before run returns.
    ASSERT_TRUE(answer) << operation.name;
    EXPECT_EQ(answer->status, 200) << operation.name << ": " << answer->body;
  }
}

// The long ones: walking folders, writing a whole result out, and the read-back of a kept
// clipboard history at start, which must not hold up the snippet list the home view waits for.
TEST(BridgeOperations, OnlyFolderWalksExportsAndTheHistoryReadBackRunOnTheScansOwnWorker) {
  for (const BridgeOperation& operation : bridge_operations()) {
    // The exact set of names that may run on their own worker. Any other operation marked
    // kOwnWorker, or any of these four not so marked, fails.
    const bool long_running =
        operation.name == "scan_directory" || operation.name == "rescan_folder" ||
        operation.name == "export_scan" || operation.name == "clip_history_load";
    EXPECT_EQ(operation.runner == Runner::kOwnWorker, long_running) << operation.name;
  }
}

TEST(BridgeOperations, SharedTextsAreTheBackEndsOwnWords) {
  const BridgeOperation* scan = find_operation("scan_directory");
  ASSERT_NE(scan, nullptr);
  // The scan operation shares exactly one text with the page, under the name the page looks it up
  // by.
  ASSERT_EQ(scan->texts.size(), 1U);
  EXPECT_EQ(scan->texts[0].name, "scanStopped");
  EXPECT_EQ(scan->texts[0].text, kScanStopped);
}

TEST(BridgeOperations, ThePageDeclaresTheTableAsItIs) {
#ifdef _WIN32
  // The Windows build skips this, and the comparison runs on the other builds.
  GTEST_SKIP() << "the source tree's page file is checked by the Linux build";
#else
  // The file is read in binary mode so line endings are not translated, which keeps the comparison
  // byte for byte.
  std::ifstream file(KITBENCH_SOURCE_DIR "/page/src/bridgeOperations.ts", std::ios::binary);
  ASSERT_TRUE(file) << "page/src/bridgeOperations.ts is missing";
  std::ostringstream committed;
  committed << file.rdbuf();
  EXPECT_EQ(committed.str(), page_declarations())
      << "page/src/bridgeOperations.ts differs from the operation table; write it anew with\n"
         "  build/release/src/bridge/kitbench_page_declarations > page/src/bridgeOperations.ts";
  // Spot checks of the format the page relies on.
  EXPECT_NE(page_declarations().find("export type BackendCommand =\n  | 'list_snippets'\n"),
            std::string::npos);
  EXPECT_NE(page_declarations().find("  | 'keyboard.release'\n"), std::string::npos);
  EXPECT_NE(page_declarations().find("  scanStopped: '扫描已停止',\n} as const;\n"),
            std::string::npos);
#endif
}

}  // namespace
}  // namespace kitbench::bridge
