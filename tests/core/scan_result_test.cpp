#include "core/scanner/scan_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/files/utf8_path.h"
#include "core/os/trash.h"
#include "core/scanner/directory_scanner.h"
#include "core/scanner/tree_walker.h"
#include "test_support.h"

namespace kitbench {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_file;
using testing::RecordingEventSink;
using testing::TempFolder;

std::string path_text(const fs::path& path) {
  return path_to_utf8(path);
}

// The tree of an answer with every folder's children sorted by name, so that two answers
// compare whatever order the system listed them in.
json by_name(json node) {
  if (node.contains("children")) {
    for (json& c : node["children"]) c = by_name(c);
    std::sort(node["children"].begin(), node["children"].end(),
              [](const json& a, const json& b) { return a["name"] < b["name"]; });
  }
  return node;
}

json scan_answer(const fs::path& path, const ScanExclusions& exclusions = {}) {
  RecordingEventSink events;
  const Reply reply = scan_directory(path_text(path), events, 0, 2, exclusions);
  EXPECT_TRUE(reply.ok) << reply.body;
  return json::parse(reply.body);
}

// The kept scan of `root` as its JSON export reads it back.
json kept_tree(const fs::path& root, const TempFolder& out) {
  const fs::path target = out / "kept.json";
  const Reply reply = export_scanned_folder(path_text(root), {}, "json", path_text(target));
  EXPECT_TRUE(reply.ok) << reply.body;
  return json::parse(testing::read_file(target));
}

const json* child_named(const json& node, const std::string& name) {
  for (const json& c : node["children"]) {
    if (c["name"] == name) return &c;
  }
  return nullptr;
}

class UncountedFiles final : public scan::FileCounter {
 public:
  void add(std::uint64_t) override {}
};

// A tree with sizes that tell every file apart:
//   a/ (x 100, b/ (y 20, z 3)), c 7000
void make_sample(const fs::path& root) {
  fs::create_directories(root / "a" / "b");
  make_file(root / "a" / "x", 100);
  make_file(root / "a" / "b" / "y", 20);
  make_file(root / "a" / "b" / "z", 3);
  make_file(root / "c", 7000);
}

TEST(ScanExclusions, ListedFoldersInsideTheRootAreLeftOutAndCounted) {
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  fs::create_directories(root / "skip" / "deep");
  make_file(root / "skip" / "deep" / "big", 50000);

  ScanExclusions exclusions;
  exclusions.folders = {path_text(root / "skip"), path_text(root / "a" / "b" / "."),
                        path_text(temp / "elsewhere"), path_text(root)};
  const json answer = scan_answer(root, exclusions);
  EXPECT_EQ(child_named(answer, "skip"), nullptr);
  const json* a = child_named(answer, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(child_named(*a, "b"), nullptr);
  EXPECT_EQ((*a)["size"], 100);
  EXPECT_EQ(answer["size"], 7100);
  EXPECT_EQ(answer["files"], 2);
  EXPECT_EQ(answer["leftOut"], json::parse(R"({"excludedFolders":2,"otherFileSystems":0})"));

  // Without exclusions the same tree has no such member.
  EXPECT_FALSE(scan_answer(root).contains("leftOut"));
}

TEST(ScanExclusions, AreMatchedByComponentsBelowTheRoot) {
  struct Case {
    std::string root;
    std::vector<std::string> excluded;
    std::vector<std::string> expected;  // excluded paths below the root, joined by '/'
  };
  const std::vector<Case> cases = {
      {"/home/me",
       {"/home/me/node_modules", "/home/me/a/../b/", "/home/mine/x"},
       {"b", "node_modules"}},
      {"/home/me/", {"/home/me", "/home", "relative/x"}, {}},
      {"/", {"/proc", "/sys/kernel"}, {"proc", "sys/kernel"}},
  };
  for (const Case& c : cases) {
    const scan::ExclusionNode tree = scan::exclusions_below(c.root, c.excluded);
    std::vector<std::string> found;
    std::vector<std::pair<const scan::ExclusionNode*, std::string>> stack{{&tree, ""}};
    while (!stack.empty()) {
      auto [node, path] = stack.back();
      stack.pop_back();
      if (node->excluded) found.push_back(path);
      for (const auto& [name, below] : node->below) {
        stack.push_back({&below, path.empty() ? name : path + "/" + name});
      }
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.expected) << "root " << c.root;
  }
}

#ifndef _WIN32
TEST(ScanExclusions, OneFileSystemLeavesOutAFileSystemMountedInside) {
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  fs::create_directories(root / "mnt");
  const int status = testing::run_in_small_file_system(root / "mnt", 1 << 20, [&] {
    make_file(root / "mnt" / "inside", 4096);
    ScanExclusions one;
    one.one_file_system = true;
    const json kept_to_one = scan_answer(root, one);
    const json across = scan_answer(root);
    const bool left_out = child_named(kept_to_one, "mnt") == nullptr &&
                          kept_to_one["size"] == 7123 &&
                          kept_to_one["leftOut"]["otherFileSystems"] == 1;
    const json* mnt = child_named(across, "mnt");
    const bool walked = mnt != nullptr && (*mnt)["size"] == 4096 && !across.contains("leftOut");
    if (left_out && walked) return 0;
    std::fprintf(stderr, "one file system: %s\nacross: %s\n", kept_to_one.dump().c_str(),
                 across.dump().c_str());
    return 1;
  });
  if (status == testing::kNoPrivateMount) {
    KITBENCH_CANNOT_RUN_HERE("cannot mount a small file system here");
  }
  EXPECT_EQ(status, 0);
}

// The desktop's trash for this process: a folder of its own, named before GIO first reads it.
const fs::path& trash_home() {
  static const fs::path home = [] {
    fs::path folder =
        fs::temp_directory_path() / ("kitbench-trash-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(
          fs::temp_directory_path() / ("kitbench-trash-test-" + std::to_string(::getpid())),
          ignored);
    });
    return folder;
  }();
  return home;
}

TEST(TrashScannedItem, MovesToTheTrashAndDropsTheTotalsUpToTheRoot) {
  const fs::path trash = trash_home() / "Trash";
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  scan_answer(root);

  const std::uint64_t y_disk = testing::allocated_bytes(root / "a" / "b" / "y");
  const std::uint64_t z_disk = testing::allocated_bytes(root / "a" / "b" / "z");
  const Reply file = trash_scanned_item(path_text(root), {"a", "b", "y"});
  ASSERT_TRUE(file.ok) << file.body;
  EXPECT_EQ(json::parse(file.body), (json{{"size", 20}, {"disk", y_disk}, {"files", 1}}));
  EXPECT_FALSE(fs::exists(root / "a" / "b" / "y"));
  EXPECT_TRUE(fs::exists(trash / "files" / "y"));
  EXPECT_TRUE(fs::exists(trash / "info" / "y.trashinfo"));

  const Reply folder = trash_scanned_item(path_text(root), {"a", "b"});
  ASSERT_TRUE(folder.ok) << folder.body;
  EXPECT_EQ(json::parse(folder.body), (json{{"size", 3}, {"disk", z_disk}, {"files", 1}}));
  EXPECT_TRUE(fs::exists(trash / "files" / "b" / "z"));

  // The kept tree reads as a fresh scan of what is left.
  TempFolder out;
  EXPECT_EQ(by_name(kept_tree(root, out)), by_name(scan_answer(root)));
  EXPECT_EQ(kept_tree(root, out)["size"], 7100);
}

TEST(TrashScannedItem, AFailedMoveAnswersTheSystemsWordsAndChangesNothing) {
  trash_home();
  TempFolder temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "locked");
  make_file(root / "locked" / "f", 10);
  make_file(root / "c", 7);
  scan_answer(root);
  // The folder holding the item cannot be changed by an ordinary user, and permissions do not
  // stop root, so the move is asked for as an unprivileged user.
  fs::permissions(temp.path(), fs::perms::all);
  fs::permissions(root, fs::perms::all);
  fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  const int status = testing::run_without_root([&] {
    const Reply reply = trash_scanned_item(path_text(root), {"locked", "f"});
    const bool refused_by_system = !reply.ok && !reply.body.empty() &&
                                   reply.body != kChangedSinceScan && reply.body != kNotInScan;
    TempFolder out;
    const bool unchanged = fs::exists(root / "locked" / "f") && kept_tree(root, out)["size"] == 17;
    if (refused_by_system && unchanged) return 0;
    std::fprintf(stderr, "answer %d: %s\n", reply.ok, reply.body.c_str());
    return 1;
  });
  fs::permissions(root / "locked", fs::perms::owner_all);
  EXPECT_EQ(status, 0);
}

TEST(TrashScannedItem, RefusesAndChangesNothing) {
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  scan_answer(root);
  // Changed since the scan: a file grown, a file that became a folder, a folder that vanished.
  make_file(root / "c", 7001);
  fs::remove(root / "a" / "x");
  fs::create_directory(root / "a" / "x");

  struct Case {
    std::string root;
    std::vector<std::string> names;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {path_text(root), {}, kRootRefused},
      {path_text(root), {"c"}, kChangedSinceScan},
      {path_text(root), {"a", "x"}, kChangedSinceScan},
      {path_text(root), {"nothing"}, kNotInScan},
      {path_text(root), {".."}, kNotInScan},
      {path_text(root), {"a", "..", "..", "c"}, kNotInScan},
      {path_text(root), {"c", "inside"}, kNotInScan},
      {path_text(temp.path()), {"root"}, kNoScanKept},
  };
  for (const Case& c : cases) {
    const Reply reply = trash_scanned_item(c.root, c.names);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, c.answer) << json(c.names).dump();
  }
  EXPECT_TRUE(fs::exists(root / "c"));
  EXPECT_TRUE(fs::is_directory(root / "a" / "x"));
  TempFolder out;
  EXPECT_EQ(kept_tree(root, out)["size"], 7123);
}
#endif

// The trash moves or refuses; whichever it does, its answer says which, and it never deletes.
TEST(MoveToTrash, AnswersSuccessOnlyForAnItemMovedAndKeepsItOnFailure) {
#ifndef _WIN32
  trash_home();
#endif
  TempFolder temp;
  make_file(temp / "f", 10);
  const MaybeError error = move_to_trash(path_text(temp / "f"));
  if (error) {
    EXPECT_TRUE(fs::exists(temp / "f")) << *error;
  } else {
    EXPECT_FALSE(fs::exists(temp / "f"));
  }
  EXPECT_TRUE(move_to_trash(path_text(temp / "missing")).has_value());
}

TEST(RescanScannedFolder, SplicesTheNewSubtreeAndCorrectsTheTotalsAbove) {
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  scan_answer(root);
  make_file(root / "a" / "b" / "new", 5000);
  fs::remove(root / "a" / "b" / "y");
  make_file(root / "c", 1);  // outside the folder walked again: the kept size stays

  UncountedFiles counter;
  const std::atomic<bool> running{false};
  const Reply reply = rescan_scanned_folder(path_text(root), {"a", "b"}, counter, running);
  ASSERT_TRUE(reply.ok) << reply.body;
  const json b = json::parse(reply.body);
  EXPECT_EQ(b["name"], "b");
  EXPECT_EQ(b["size"], 5003);
  EXPECT_EQ(b["files"], 2);

  TempFolder out;
  const json kept = kept_tree(root, out);
  EXPECT_EQ(kept["size"], 7000 + 100 + 5003);
  EXPECT_EQ(kept["files"], 4);
  EXPECT_EQ((*child_named(kept, "a"))["size"], 5103);
  EXPECT_EQ(by_name(*child_named(*child_named(kept, "a"), "b")), by_name(b));

  // A second walk of a folder inside the spliced one works on the new tree.
  make_file(root / "a" / "b" / "new", 1);
  ASSERT_TRUE(rescan_scanned_folder(path_text(root), {"a"}, counter, running).ok);
  EXPECT_EQ(kept_tree(root, out)["size"], 7000 + 100 + 1 + 3);
}

TEST(RescanScannedFolder, AStopLeavesTheOldSubtreeInPlace) {
  TempFolder temp;
  const fs::path root = temp / "root";
  make_sample(root);
  const json before = scan_answer(root);
  make_file(root / "a" / "more", 999);

  UncountedFiles counter;
  const std::atomic<bool> stopped{true};
  const Reply reply = rescan_scanned_folder(path_text(root), {"a"}, counter, stopped);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, kScanStopped);
  TempFolder out;
  EXPECT_EQ(kept_tree(root, out), before);
}

TEST(SpaceOnDisk, EachFileCountsWhatTheFileSystemAllocatedForIt) {
  TempFolder temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "sub");
  testing::write_file(root / "small", "nine byte");
  make_file(root / "sparse", 8 << 20);
  testing::write_file(root / "sub" / "full", std::string(70000, 'x'));
  const std::uint64_t small = testing::allocated_bytes(root / "small");
  const std::uint64_t sparse = testing::allocated_bytes(root / "sparse");
  const std::uint64_t full = testing::allocated_bytes(root / "sub" / "full");

  const json answer = scan_answer(root);
  const std::vector<std::pair<const json*, std::uint64_t>> expected = {
      {child_named(answer, "small"), small},
      {child_named(answer, "sparse"), sparse},
      {child_named(answer, "sub"), full},
      {child_named(*child_named(answer, "sub"), "full"), full},
      {&answer, small + sparse + full},
  };
  for (const auto& [node, disk] : expected) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ((*node)["disk"], disk) << (*node)["name"];
  }
  EXPECT_EQ(answer["size"], 9 + (8 << 20) + 70000);

  // The CSV export has the same figures.
  const fs::path target = temp / "out.csv";
  ASSERT_TRUE(export_scanned_folder(path_text(root), {}, "csv", path_text(target)).ok);
  const std::string text = testing::read_file(target);
  EXPECT_NE(text.find(path_text(root / "sparse") + "," + std::to_string(8 << 20) + "," +
                      std::to_string(sparse) + ",,,"),
            std::string::npos)
      << text;
}

#ifndef _WIN32
// A tree whose files take more, less and the same space on disk as their size says: a few
// bytes of text, a large sparse file, and one file under two names in two folders:
//   small, sparse, a/ (one), b/ (two = a/one)
// Answers the two names of the linked file as the scan meets them, the counting one first.
std::vector<std::vector<std::string>> make_disk_sample(const fs::path& root) {
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  testing::write_file(root / "small", "nine byte");
  make_file(root / "sparse", 8 << 20);
  testing::write_file(root / "a" / "one", std::string(5000, 'x'));
  fs::create_hard_link(root / "a" / "one", root / "b" / "two");
  const std::vector<std::string> order = testing::listing_order(root);
  const bool a_first =
      std::find(order.begin(), order.end(), "a") < std::find(order.begin(), order.end(), "b");
  std::vector<std::vector<std::string>> names{{"a", "one"}, {"b", "two"}};
  if (!a_first) std::swap(names[0], names[1]);
  return names;
}

const json& entry_at(const json& root, const std::vector<std::string>& names) {
  const json* node = &root;
  for (const std::string& name : names) {
    node = child_named(*node, name);
    if (node == nullptr) throw std::runtime_error("no entry " + name);
  }
  return *node;
}

// The sum of the files' own figures below a node, to hold the folders' totals against.
std::uint64_t sum_of_files(const json& node, const char* key) {
  if (node["isFile"]) return node[key].get<std::uint64_t>();
  std::uint64_t sum = 0;
  for (const json& c : node["children"]) sum += sum_of_files(c, key);
  return sum;
}

TEST(SpaceOnDisk, EachFileCountsItsAllocationAndAFileOfTwoNamesCountsOnce) {
  TempFolder temp;
  const fs::path root = temp / "root";
  const auto linked = make_disk_sample(root);
  const std::uint64_t small = testing::allocated_bytes(root / "small");
  const std::uint64_t sparse = testing::allocated_bytes(root / "sparse");
  const std::uint64_t shared = testing::allocated_bytes(root / "a" / "one");

  const json answer = scan_answer(root);
  EXPECT_EQ(child_named(answer, "small")->at("disk"), small);
  EXPECT_EQ(child_named(answer, "small")->at("size"), 9);
  EXPECT_EQ(child_named(answer, "sparse")->at("disk"), sparse);
  EXPECT_EQ(child_named(answer, "sparse")->at("size"), 8 << 20);
  // The size counts every name; the space on disk is counted with the first name met.
  EXPECT_EQ(entry_at(answer, linked[0])["disk"], shared);
  EXPECT_EQ(entry_at(answer, linked[1])["disk"], 0);
  EXPECT_EQ(entry_at(answer, linked[1])["size"], 5000);
  EXPECT_EQ(entry_at(answer, {linked[0][0]})["disk"], shared);
  EXPECT_EQ(entry_at(answer, {linked[1][0]})["disk"], 0);
  EXPECT_EQ(answer["disk"], small + sparse + shared);
  EXPECT_EQ(answer["size"], 9 + (8 << 20) + 2 * 5000);

  // However many threads list the folders, the same name counts.
  RecordingEventSink events;
  for (const unsigned threads : {1U, 3U, 32U}) {
    const Reply reply = scan_directory(path_text(root), events, 0, threads);
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(json::parse(reply.body), answer) << threads << " threads";
  }
}

TEST(SpaceOnDisk, AFolderWalkedAgainOrMovedAwayKeepsTheTotalsConsistent) {
  trash_home();
  TempFolder temp;
  const fs::path root = temp / "root";
  const auto linked = make_disk_sample(root);
  const std::uint64_t shared = testing::allocated_bytes(root / "a" / "one");
  const json before = scan_answer(root);
  UncountedFiles counter;
  const std::atomic<bool> running{false};
  TempFolder out;

  // Walked again, either folder of the linked file leaves the file counted once, where it was.
  for (const auto& names : linked) {
    const Reply reply = rescan_scanned_folder(path_text(root), {names[0]}, counter, running);
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(kept_tree(root, out), before) << names[0];
  }

  // A new file walked again in the folder of the second name counts its own space.
  testing::write_file(root / linked[1][0] / "fresh", "fresh");
  const std::uint64_t fresh = testing::allocated_bytes(root / linked[1][0] / "fresh");
  ASSERT_TRUE(rescan_scanned_folder(path_text(root), {linked[1][0]}, counter, running).ok);
  const json grown = kept_tree(root, out);
  EXPECT_EQ(grown["disk"], before["disk"].get<std::uint64_t>() + fresh);
  EXPECT_EQ(entry_at(grown, {linked[1][0]})["disk"], fresh);
  EXPECT_EQ(by_name(grown), by_name(scan_answer(root)));

  // Moving the name that counts takes its space off the totals; every total stays the sum of
  // the files below it.
  const Reply moved = trash_scanned_item(path_text(root), linked[0]);
  ASSERT_TRUE(moved.ok) << moved.body;
  EXPECT_EQ(json::parse(moved.body)["disk"], shared);
  const json after = kept_tree(root, out);
  EXPECT_EQ(after["disk"], grown["disk"].get<std::uint64_t>() - shared);
  EXPECT_EQ(after["disk"], sum_of_files(after, "disk"));
  EXPECT_EQ(after["size"], sum_of_files(after, "size"));
}
#endif

TEST(ScanCsv, CellsASpreadsheetWouldRunAsFormulasStartWithAnApostrophe) {
  TempFolder temp;
  make_file(temp / "f", 1);
  UncountedFiles counter;
  const scan::ScanTree tree = scan::walk_tree(path_text(temp.path()), counter);
  struct Case {
    std::string path;
    std::string cell;  // the folder's row's first cell as written
  };
  const std::vector<Case> cases = {
      {"=1+2", "'=1+2"},         {"+1", "'+1"},        {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"}, {"\tx", "'\tx"},      {"\rx", "\"'\rx\""},
      {"=a,b", "\"'=a,b\""},     {"/plain", "/plain"}, {"a=b", "a=b"},
  };
  for (const Case& c : cases) {
    const std::string text = scan_csv(tree, tree.root(), c.path);
    const std::size_t second = text.find('\n') + 1;
    EXPECT_EQ(text.substr(second, c.cell.size() + 1), c.cell + ",") << c.path;
    // The file's row below it starts the same way.
    const std::size_t third = text.find('\n', second + c.cell.size()) + 1;
    EXPECT_EQ(text.substr(third, 2), c.cell.substr(0, 2)) << c.path;
  }
}

TEST(ExportScannedFolder, WritesCsvRowsWithPathsTotalsAndTimes) {
  TempFolder temp;
  const fs::path root = temp / "root";
#ifdef _WIN32
  const std::string odd = "c,omma";  // Windows names hold no quote
  const std::string odd_in_csv = odd;
#else
  const std::string odd = "q\"uote";
  const std::string odd_in_csv = "q\"\"uote";
#endif
  fs::create_directories(root / "d,1");
  make_file(root / "d,1" / odd, 10);
  make_file(root / "d,1" / "plain", 5);
  testing::set_modification_time(root / "d,1" / "plain", 1709294400, 250'000'000);
  scan_answer(root);

  const fs::path target = temp / "out.csv";
  const Reply reply = export_scanned_folder(path_text(root), {"d,1"}, "csv", path_text(target));
  ASSERT_TRUE(reply.ok) << reply.body;
  const std::string text = testing::read_file(target);
  const std::string folder = path_text(root / "d,1");
  const std::uint64_t odd_disk = testing::allocated_bytes(root / "d,1" / odd);
  const std::uint64_t plain_disk = testing::allocated_bytes(root / "d,1" / "plain");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "path,size,disk,files,folders,modified\n");
  EXPECT_NE(text.find("\"" + folder + "\",15," + std::to_string(odd_disk + plain_disk) + ",2,0,\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"" + path_text(root / "d,1" / odd_in_csv) + "\",10," +
                      std::to_string(odd_disk) + ",,,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"" + path_text(root / "d,1" / "plain") + "\",5," +
                      std::to_string(plain_disk) + ",,,2024-03-01T12:00:00.250Z\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);

#ifndef _WIN32
  // A name that is not UTF-8 is written as the JSON answer writes it.
  make_file(root / "bad\xFFname", 3);
  scan_answer(root);
  ASSERT_TRUE(export_scanned_folder(path_text(root), {}, "csv", path_text(target)).ok);
  EXPECT_NE(testing::read_file(target).find(
                path_text(root) + "/bad\xEF\xBF\xBDname,3," +
                std::to_string(testing::allocated_bytes(root / "bad\xFFname")) + ",,,"),
            std::string::npos)
      << testing::read_file(target);
  fs::remove(root / "bad\xFFname");
  scan_answer(root);
#endif

  // The whole tree as JSON is the scan answer itself; an unknown format is refused.
  EXPECT_EQ(kept_tree(root, temp), scan_answer(root));
  EXPECT_FALSE(export_scanned_folder(path_text(root), {}, "xml", path_text(target)).ok);
}

}  // namespace
}  // namespace kitbench
