// Feeds arbitrary command names and argument texts to the dispatcher, against a real database
// and settings folder in a temporary place. Any crash, sanitizer report or broken invariant
// (a success that is not JSON, a database or settings file that no longer loads) is a finding.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/dispatch/argument_decoder.h"
#include "core/dispatch/command_dispatcher.h"
#include "core/snippets/snippet_store.h"

namespace {

using namespace kitbench;

class FuzzHotkeys final : public HotkeyService {
 public:
  MaybeError register_combination(const std::string& notation) override {
    if (notation.size() % 3 == 0) return "HotKey already registered: " + notation;
    return std::nullopt;
  }
  MaybeError unregister_combination(const std::string&) override { return std::nullopt; }
};

struct World {
  World() {
    char pattern[] = "/tmp/kitbench-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    config = ConfigFolder{folder / "config"};
    app = std::make_unique<AppState>(config, load_settings(config));
    db = std::make_unique<DbState>(open_database(config.db_path(Settings{})));
    dispatcher = std::make_unique<CommandDispatcher>(*app, *db, events, hotkeys);
  }
  std::filesystem::path folder;
  ConfigFolder config;
  std::unique_ptr<AppState> app;
  std::unique_ptr<DbState> db;
  NullEventSink events;
  FuzzHotkeys hotkeys;
  std::unique_ptr<CommandDispatcher> dispatcher;
};

// Commands run for real. The two that read or write arbitrary paths of the machine (a scan of
// "/" or a copy into "/") only have their arguments decoded.
constexpr std::array<const char*, 7> kRunnable = {"list_snippets", "save_snippet", "delete_snippet",
                                                  "snippet_used",  "get_settings", "set_tool_order",
                                                  "set_shortcut"};
constexpr std::array<std::pair<const char*, const char*>, 2> kDecodeOnly = {
    {{"scan_directory", "path"}, {"migrate_db", "newDir"}}};

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  const std::string_view args(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t choice = data[0] % (kRunnable.size() + kDecodeOnly.size() + 1);

  if (choice >= kRunnable.size() && choice < kRunnable.size() + kDecodeOnly.size()) {
    const auto [command, key] = kDecodeOnly[choice - kRunnable.size()];
    try {
      (void)Arguments(command, args).string(key);
    } catch (const ArgumentError&) {
    }
    return 0;
  }
  // The last choice sends a name outside the table, which must not be handled.
  const char* command = choice < kRunnable.size() ? kRunnable[choice] : "List_Snippets";
  const auto reply = world.dispatcher->dispatch(command, args);
  check(reply.has_value() == (choice < kRunnable.size()), "handled names");
  if (!reply) return 0;
  if (reply->ok) {
    check(nlohmann::json::accept(reply->body), "success is JSON");
  } else {
    check(!reply->body.empty(), "failure has a message");
  }
  const auto listed = world.dispatcher->dispatch("list_snippets", "{}");
  check(listed && listed->ok, "database still lists");
  if (std::filesystem::exists(world.config.settings_path())) {
    std::ifstream in(world.config.settings_path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(parse_settings(bytes).has_value(), "settings file stays loadable");
  }
  return 0;
}
