// Feeds arbitrary command names and argument texts to the dispatcher, against a real database
// and settings folder in a temporary place. Any crash, sanitizer report or broken invariant
// (a success that is not JSON, a database or settings file that no longer loads, a kept scan
// whose totals no longer add up, a file outside the scanned folder touched) is a finding.
#include <stdlib.h>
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
#include "core/scanner/directory_scanner.h"
#include "core/scanner/scan_result.h"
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

// The folder the scan commands act on, made again whenever the moves to the trash have emptied
// it: files of several sizes, a file of two names, a sparse file, an empty folder.
void make_scan_sample(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  fs::remove_all(root);
  fs::create_directories(root / "a" / "b");
  fs::create_directories(root / "d");
  std::ofstream(root / "a" / "x") << "hello";
  std::ofstream(root / "a" / "b" / "y") << std::string(20, 'y');
  fs::create_hard_link(root / "a" / "x", root / "a" / "b" / "z");
  std::ofstream(root / "c").close();
  fs::resize_file(root / "c", 5000);
}

struct World {
  World() {
    char pattern[] = "/tmp/kitbench-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    // The trash of this process is a folder in here, named before anything reads it.
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    scan_root = folder / "scanned";
    std::filesystem::create_directories(folder / "outside");
    std::ofstream(folder / "outside" / "keep") << "keep";
    config = ConfigFolder{folder / "config"};
    app = std::make_unique<AppState>(config, load_settings(config));
    db = std::make_unique<DbState>(open_database(config.db_path(Settings{})));
    dispatcher = std::make_unique<CommandDispatcher>(*app, *db, events, hotkeys);
  }
  std::filesystem::path folder;
  std::filesystem::path scan_root;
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
// Commands on the kept scan, run for real on the sample folder: the input gives the names below
// it (split at '/'), and for the export its format; the export always writes into the world's
// folder, and the trash is the world's own.
constexpr std::array<const char*, 3> kOnScan = {"rescan_folder", "trash_item", "export_scan"};

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Every folder's size, space on disk and file count are those of the entries below it.
void check_totals(const nlohmann::json& node) {
  if (node["isFile"].get<bool>()) return;
  std::uint64_t size = 0;
  std::uint64_t disk = 0;
  std::uint64_t files = 0;
  for (const nlohmann::json& child : node["children"]) {
    check_totals(child);
    size += child["size"].get<std::uint64_t>();
    disk += child["disk"].get<std::uint64_t>();
    files += child["isFile"].get<bool>() ? 1 : child["files"].get<std::uint64_t>();
  }
  check(node["size"] == size && node["disk"] == disk && node["files"] == files,
        "a folder's totals are those of its entries");
}

void act_on_scan(World& world, std::size_t which, std::string_view input) {
  const std::string root = world.scan_root.string();
  // A scan to act on, again once the trash has taken most of it.
  const std::filesystem::path kept = world.folder / "kept.json";
  const bool have_scan = export_scanned_folder(root, {}, "json", kept.string()).ok;
  if (!have_scan || std::distance(std::filesystem::recursive_directory_iterator(world.scan_root),
                                  std::filesystem::recursive_directory_iterator()) < 4) {
    make_scan_sample(world.scan_root);
    check(scan_directory(root, world.events).ok, "the sample folder scans");
  }

  nlohmann::json args{{"root", root}, {"names", nlohmann::json::array()}};
  if (which == 2) {
    static constexpr std::array<const char*, 3> kFormats = {"csv", "json", "xml"};
    const std::size_t format = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 3;
    if (!input.empty()) input.remove_prefix(1);
    args["format"] = kFormats[format];
    args["target"] = (world.folder / "export.out").string();
  }
  for (std::size_t start = 0; !input.empty() && start <= input.size();) {
    const std::size_t end = std::min(input.find('/', start), input.size());
    args["names"].push_back(std::string(input.substr(start, end - start)));
    start = end + 1;
  }
  const std::string text = args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto reply = world.dispatcher->dispatch(kOnScan[which], text);
  check(reply.has_value(), "scan commands are handled");
  check(reply->ok ? nlohmann::json::accept(reply->body) : !reply->body.empty(),
        "a scan command answers JSON or a message");

  check(std::filesystem::exists(world.folder / "outside" / "keep"), "nothing outside is moved");
  check(export_scanned_folder(root, {}, "json", kept.string()).ok, "the kept scan exports");
  std::ifstream in(kept, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const nlohmann::json tree = nlohmann::json::parse(bytes, nullptr, false);
  check(!tree.is_discarded(), "the kept scan exports as JSON");
  check_totals(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  const std::string_view args(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t choice = data[0] % (kRunnable.size() + kDecodeOnly.size() + kOnScan.size() + 1);
  if (choice >= kRunnable.size() + kDecodeOnly.size() &&
      choice < kRunnable.size() + kDecodeOnly.size() + kOnScan.size()) {
    act_on_scan(world, choice - kRunnable.size() - kDecodeOnly.size(), args);
    return 0;
  }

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
