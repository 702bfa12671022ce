/*
 * Tests scan_directory and the parts it is built from: the tree walker, which lists folders on
 * several threads, the JSON writer, root naming, and the conversions of listing times, sizes and
 * reparse tags. scan_directory takes a UTF-8 path and an event sink, sends scan-progress events as
 * the walker counts files, and answers the whole tree as compact JSON with size, allocated bytes
 * and file totals per folder. Several tests compare the output of walks with different thread
 * counts and descriptor budgets against a one-thread reference. Others hold the event sink midway
 * through a walk, raise a stop, and check that nothing is sent after stop_scan answers.
 */
#include "core/scanner/directory_scanner.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/files/utf8_path.h"
#include "core/scanner/find_data.h"
#include "core/scanner/scan_json.h"
#include "core/scanner/tree_walker.h"
#include "test_support.h"

namespace kitbench {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::make_file;
using testing::RecordingEventSink;
using testing::TempFolder;

// The fixed prefix of the rejection message; the path as sent follows it.
const std::string kNotAFolder = "不是有效目录：";

void set_mtime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
  testing::set_modification_time(path, seconds, nanoseconds);
}

std::string utf8(const fs::path& path) {
  return path_to_utf8(path);
}

// parse throws on a body that is not JSON, so a failed scan also fails the test here.
ordered_json scan_ok(const fs::path& path, RecordingEventSink& events) {
  const Reply reply = scan_directory(utf8(path), events);
  EXPECT_TRUE(reply.ok) << reply.body;
  return ordered_json::parse(reply.body);
}

ordered_json scan_ok(const fs::path& path) {
  RecordingEventSink events;
  return scan_ok(path, events);
}

// A linear search by name; on a miss it records a failure and returns a shared null node, so
// callers can go on reading.
const ordered_json& child(const ordered_json& node, const std::string& name) {
  for (const auto& c : node["children"]) {
    if (c["name"] == name) return c;
  }
  ADD_FAILURE() << "no child " << name << " in " << node["name"];
  static const ordered_json none;
  return none;
}

std::vector<std::string> child_names(const ordered_json& node) {
  std::vector<std::string> names;
  for (const auto& c : node["children"]) names.push_back(c["name"]);
  return names;
}

// Every event must be scan-progress; each payload is the file count at that moment.
std::vector<std::string> progress_payloads(const RecordingEventSink& events) {
  std::vector<std::string> payloads;
  for (const auto& [name, payload] : events.events()) {
    EXPECT_EQ(name, "scan-progress");
    payloads.push_back(payload);
  }
  return payloads;
}

TEST(ScanDirectory, RejectsWhatIsNotAFolderWithThePathUnchanged) {
  TempFolder temp;
  make_file(temp / "file.txt", 3);
  // A real folder's path with a NUL and more text appended must be refused, not cut at the NUL.
  const std::string with_nul = utf8(temp.path()) + std::string("\0tail", 5);
  for (const std::string& path :
       {utf8(temp / "file.txt"), utf8(temp / "missing"), std::string(), with_nul}) {
    RecordingEventSink events;
    const Reply reply = scan_directory(path, events);
    EXPECT_FALSE(reply.ok) << path;
    EXPECT_EQ(reply.body, kNotAFolder + path);
    // The refusal comes before any progress event.
    EXPECT_TRUE(events.events().empty()) << "no progress for a rejected path";
  }
}

TEST(ScanDirectory, EmptyFolderAnswersAnEmptyRootAndOneProgressEvent) {
  TempFolder temp;
  fs::create_directory(temp / "empty one");
  RecordingEventSink events;
  const Reply reply = scan_directory(utf8(temp / "empty one"), events);
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.body,
            R"({"name":"empty one","isFile":false,"size":0,"disk":0,"files":0,"children":[]})");
  // A walk sends the count 0 first, even with no files.
  EXPECT_EQ(progress_payloads(events), std::vector<std::string>{"0"});
  // scanned_files reports the count of the last scan.
  EXPECT_EQ(scanned_files(), 0U);
}

TEST(ScanDirectory, AddsUpSizesAndFileCountsPerFolder) {
  TempFolder temp;
  make_file(temp / "ten", 10);
  set_mtime(temp / "ten", 1'700'000'000, 123'456'789);
  fs::create_directory(temp / "sub");
  make_file(temp / "sub" / "five", 5);
  make_file(temp / "sub" / "seven", 7);

  // Allocated space depends on the file system, so the expected disk totals are read from it
  // rather than fixed.
  const std::uint64_t ten_disk = testing::allocated_bytes(temp / "ten");
  const std::uint64_t sub_disk = testing::allocated_bytes(temp / "sub" / "five") +
                                 testing::allocated_bytes(temp / "sub" / "seven");

  const ordered_json root = scan_ok(temp.path());
  EXPECT_EQ(root["size"], 22);
  EXPECT_EQ(root["disk"], ten_disk + sub_disk);
  EXPECT_EQ(root["files"], 3);
  EXPECT_EQ(root["isFile"], false);
  const ordered_json& sub = child(root, "sub");
  EXPECT_EQ(sub["size"], 12);
  EXPECT_EQ(sub["disk"], sub_disk);
  EXPECT_EQ(sub["files"], 2);
  // Folders carry no mtime key.
  EXPECT_FALSE(sub.contains("mtime"));
  for (const auto& file : {child(root, "ten"), child(sub, "five"), child(sub, "seven")}) {
    EXPECT_EQ(file["files"], 0);
    EXPECT_EQ(file["isFile"], true);
    EXPECT_TRUE(file["children"].empty());
  }
  // Worked: 1,700,000,000 s and 123,456,789 ns become 1,700,000,000,123 ms; the part below a
  // millisecond is dropped.
  EXPECT_EQ(child(root, "ten").dump(), R"({"name":"ten","isFile":true,"size":10,"disk":)" +
                                           std::to_string(ten_disk) +
                                           R"(,"files":0,"mtime":1700000000123,"children":[]})");
  EXPECT_EQ(scanned_files(), 3U);
}

TEST(ScanDirectory, SendsProgressAtZeroAndEveryFiveThousandFiles) {
  TempFolder temp;
  for (int folder = 0; folder < 3; ++folder) {
    const fs::path dir = temp / ("d" + std::to_string(folder));
    fs::create_directory(dir);
    for (int i = 0; i < 4000; ++i) make_file(dir / std::to_string(i), 1);
  }
  RecordingEventSink events;
  const ordered_json root = scan_ok(temp.path(), events);
  EXPECT_EQ(root["files"], 12000);
  // 12,000 files pass 5,000 and 10,000 but not 15,000, so three events are sent: 0, 5000 and
  // 10000.
  EXPECT_EQ(progress_payloads(events), (std::vector<std::string>{"0", "5000", "10000"}));
  EXPECT_EQ(scanned_files(), 12000U);
}

// Holds the scan's thread inside the event for `hold_at` files until the test lets it go, and
// counts every event, so a test can stop a scan at a known point of its walk.
class HoldingEventSink final : public EventSink {
 public:
  explicit HoldingEventSink(std::string hold_at) : hold_at_(std::move(hold_at)) {}

  // Every payload is recorded; the event whose payload equals `hold_at_` blocks the calling scan
  // thread until release is called.
  void emit(std::string_view, std::string payload) override {
    std::unique_lock lock(mutex_);
    payloads_.push_back(payload);
    if (payload != hold_at_) return;
    reached_ = true;
    changed_.notify_all();
    // The same condition variable wakes wait_until_held and, later, this wait.
    changed_.wait(lock, [&] { return released_; });
  }
  // Waits (with a generous deadline) until the held event has come.
  bool wait_until_held() {
    std::unique_lock lock(mutex_);
    // Answers false if the held event has not come within 60 seconds.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return reached_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }

 private:
  const std::string hold_at_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> payloads_;
  // reached_ and released_ are guarded by mutex_ and only ever change from false to true, so a
  // sink holds and releases once.
  bool reached_ = false;
  bool released_ = false;
};

TEST(StopScan, EndsTheRunningScanWithTheStopMessageAndNoLaterEvent) {
  TempFolder temp;
  // Folders of 500 files: once one walker is held in the event for 5000 files, the others
  // can list at most one more folder each before they wait for it too; eight folders more than
  // that keep the walk from reaching its end.
  const int kFolders = 10 + static_cast<int>(scan::walker_threads()) + 8;
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = temp / ("d" + std::to_string(folder));
    fs::create_directory(dir);
    for (int i = 0; i < 500; ++i) make_file(dir / std::to_string(i), 3);
  }
  HoldingEventSink events("5000");
  // The scan runs on its own thread, so the test thread can stop it while it is held.
  auto scan =
      std::async(std::launch::async, [&] { return scan_directory(utf8(temp.path()), events); });
  ASSERT_TRUE(events.wait_until_held()) << "the event for 5000 files never came";
  // stop_scan raises the stop, then waits for the event being sent now, so it cannot answer
  // before that event is let go.
  std::promise<void> raised;
  // The callback runs when stop_scan raises the stop, so the test knows the stop is raised before
  // it checks the answer.
  observe_stops([&] { raised.set_value(); });
  auto stop = std::async(std::launch::async, [] { return stop_scan(); });
  ASSERT_EQ(raised.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "stop_scan never raised the stop";
  // A zero-length wait tells whether stop_scan has answered yet; it must still be waiting on the
  // held event.
  EXPECT_EQ(stop.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "stop_scan answered while an event of the scan was still being sent";
  events.release();
  ASSERT_EQ(stop.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "stop_scan did not answer";
  observe_stops({});  // takes the lock stop_scan held while it waited
  const Reply stopped = stop.get();
  EXPECT_TRUE(stopped.ok);
  // "true": a scan was running when the stop came.
  EXPECT_EQ(stopped.body, "true");
  const std::vector<std::string> at_stop = events.payloads();

  ASSERT_EQ(scan.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the stopped scan did not end";
  const Reply reply = scan.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, kScanStopped);
  // The list of events must not grow after stop_scan has answered.
  EXPECT_EQ(events.payloads(), at_stop) << "an event came after stop_scan had answered";
  EXPECT_EQ(at_stop.front(), "0");
  // Fewer files than exist were counted.
  EXPECT_LT(scanned_files(), kFolders * 500U) << "the walk went on to the end";

  // Nothing is left running, and the next scan is not stopped by the earlier stop.
  EXPECT_EQ(stop_scan().body, "false");
  // The earlier stop does not carry over to the next scan.
  EXPECT_EQ(scan_ok(temp.path())["files"], kFolders * 500);
}

TEST(TreeWalker, AWalkStoppedBeforeItStartsListsNothingAndHoldsNoDescriptor) {
  TempFolder temp;
  for (int i = 0; i < 3; ++i) fs::create_directories(temp / ("d" + std::to_string(i)) / "deep");
  // A stop raised before the walk even begins.
  const std::atomic<bool> stop{true};
  class CountAll final : public scan::FileCounter {
   public:
    // Counts are thrown away; only the tree is checked.
    void add(std::uint64_t) override {}
  } counter;
  for (const unsigned threads : {1U, 4U}) {
    // The options are the thread count, the descriptor budget and the stop flag, in that order.
    const scan::ScanTree tree =
        scan::walk_tree(utf8(temp.path()), counter, {threads, SIZE_MAX, &stop});
    // Only the root exists, with nothing listed and no folder handle left open.
    EXPECT_EQ(tree.folders.size(), 1U) << threads << " threads";
    EXPECT_EQ(tree.root().entry_count, 0U) << threads << " threads";
    EXPECT_EQ(tree.root().handle, scan::kNoFolderHandle);
  }
}

TEST(ScanDirectory, SkipsEveryKindOfSymbolicLink) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine cannot make symbolic links or junctions; the rule for them (name "
                  "surrogates) is tested in FindData";
#endif
  TempFolder temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "dir");
  make_file(root / "a", 3);
  make_file(root / "dir" / "b", 4);
  make_file(temp / "outside", 1000);
  // Relative, absolute, dangling, self-referring and looping links; none of them is listed or
  // followed.
  fs::create_symlink("a", root / "to file");
  fs::create_symlink("dir", root / "to dir");
  fs::create_symlink(temp / "outside", root / "to outside");
  fs::create_symlink("/usr", root / "to system");
  fs::create_symlink("does/not/exist", root / "dangling");
  fs::create_symlink("self", root / "self");
  fs::create_symlink("..", root / "dir" / "parent loop");
  fs::create_symlink(root, root / "dir" / "root loop");

  const ordered_json answer = scan_ok(root);
  // 3 + 4 bytes from `a` and `dir/b`; the 1000-byte file outside the root is never reached through
  // the link.
  EXPECT_EQ(answer["size"], 7);
  EXPECT_EQ(answer["files"], 2);
  std::vector<std::string> names = child_names(answer);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "dir"}));
  EXPECT_EQ(child_names(child(answer, "dir")), std::vector<std::string>{"b"});
}

TEST(ScanDirectory, FollowsALinkGivenAsTheRootAndNamesItByTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine cannot make symbolic links or junctions";
#endif
  TempFolder temp;
  fs::create_directory(temp / "real");
  make_file(temp / "real" / "f", 9);
  fs::create_symlink(temp / "real", temp / "alias");
  // A link given as the root is followed into its target.
  const ordered_json answer = scan_ok(temp / "alias");
  EXPECT_EQ(answer["name"], "alias");
  EXPECT_EQ(answer["size"], 9);
}

TEST(ScanDirectory, CountsEveryEntryThatIsNeitherFolderNorLinkAsAFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder on Windows holds only files and folders; there is no FIFO";
#else
  TempFolder temp;
  // mkfifo makes an entry that is neither a folder nor a link.
  ASSERT_EQ(::mkfifo((temp / "pipe").c_str(), 0644), 0);
  const ordered_json answer = scan_ok(temp.path());
  EXPECT_EQ(answer["files"], 1);
  EXPECT_EQ(child(answer, "pipe")["isFile"], true);
  // The pipe counts as a file of size 0.
  EXPECT_EQ(child(answer, "pipe")["size"], 0);
#endif
}

struct MtimeCase {
  std::int64_t seconds;
  long nanoseconds;
  std::optional<std::uint64_t> expected;
};

TEST(ScanDirectory, WritesModificationTimesInWholeMillisecondsAndNoneBefore1970) {
  // Worked: 1 s plus 999,999,999 ns is 1999 ms, cut down and not rounded; 500,000 ns is under a
  // millisecond and adds nothing; any time before 1970, even by half a second, gives no mtime.
  const std::vector<MtimeCase> cases = {
      {1, 999'999'999, 1999},          {0, 0, 0}, {1'600'000'000, 500'000, 1'600'000'000'000},
      {-1, 500'000'000, std::nullopt},  // half a second before 1970
      {-86400 * 365, 0, std::nullopt},
  };
  TempFolder temp;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    make_file(temp / std::to_string(i), 1);
    set_mtime(temp / std::to_string(i), cases[i].seconds, cases[i].nanoseconds);
  }
  NullEventSink null_events;
  const Reply reply = scan_directory(utf8(temp.path()), null_events);
  const ordered_json answer = ordered_json::parse(reply.body);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ordered_json& file = child(answer, std::to_string(i));
    if (cases[i].expected) {
      EXPECT_EQ(file["mtime"], *cases[i].expected) << i;
    } else {
      EXPECT_FALSE(file.contains("mtime")) << i;
      // The first appearance of the entry must be the whole form without mtime, which shows the
      // key is left out rather than written as null.
      EXPECT_EQ(reply.body.find("{\"name\":\"" + std::to_string(i) +
                                "\",\"isFile\":true,"
                                "\"size\":1,\"disk\":" +
                                std::to_string(testing::allocated_bytes(temp / std::to_string(i))) +
                                ",\"files\":0,\"children\":[]}"),
                reply.body.find("{\"name\":\"" + std::to_string(i) + "\""))
          << "absent, not null";
    }
  }
}

TEST(ScanDirectory, FolderThatCannotBeOpenedIsEmpty) {
#ifdef _WIN32
  GTEST_SKIP() << "takes the folder's permissions away, which Windows keeps in access lists "
                  "that Wine does not enforce";
#endif
  TempFolder temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "locked" / "inner");
  make_file(root / "locked" / "hidden", 100);
  make_file(root / "visible", 5);
  // With no permissions at all, the folder can be neither opened nor listed.
  fs::permissions(root / "locked", fs::perms::none);
  // File permissions do not stop root, so the scan runs as an unprivileged user.
  const int status = testing::run_without_root([&] {
    NullEventSink events;
    const Reply reply = scan_directory(utf8(root), events);
    if (!reply.ok) return 1;
    const ordered_json answer = ordered_json::parse(reply.body);
    // `locked` appears as an empty folder, and its 100-byte file is left out of the totals.
    const bool ok =
        answer["size"] == 5 && answer["files"] == 1 &&
        child(answer, "locked").dump() ==
            R"({"name":"locked","isFile":false,"size":0,"disk":0,"files":0,"children":[]})";
    return ok ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(ScanDirectory, EntriesThatCannotBeReadAreMissing) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder whose names can be listed but whose entries cannot be read is a "
                  "POSIX permission; a Windows listing carries the attributes with the names";
#endif
  TempFolder temp;
  const fs::path root = temp / "root";
  fs::create_directories(root / "listable" / "sub");
  make_file(root / "listable" / "unreadable", 100);
  make_file(root / "visible", 5);
  // Readable but not searchable: the names can be listed, their attributes cannot be read.
  fs::permissions(root / "listable",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const int status = testing::run_without_root([&] {
    NullEventSink events;
    const Reply reply = scan_directory(utf8(root), events);
    if (!reply.ok) return 1;
    const ordered_json answer = ordered_json::parse(reply.body);
    // The sub-folder is known to be a folder from the listing alone; it cannot be opened.
    const bool ok =
        answer["size"] == 5 && answer["files"] == 1 &&
        child(answer, "listable").dump() ==
            R"({"name":"listable","isFile":false,"size":0,"disk":0,"files":0,"children":[)"
            R"({"name":"sub","isFile":false,"size":0,"disk":0,"files":0,"children":[]}]})";
    return ok ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST(ScanDirectory, KeepsTheListingOrderOfTheSystem) {
  TempFolder temp;
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0) {
      fs::create_directory(temp / ("entry" + std::to_string(i)));
    } else {
      make_file(temp / ("entry" + std::to_string(i)), i);
    }
  }
  // listing_order reads the folder in the system's order; the scan must keep that order rather
  // than sort.
  EXPECT_EQ(child_names(scan_ok(temp.path())), testing::listing_order(temp.path()));
}

#ifndef _WIN32
// Builds `depth` nested folders named "d" one level at a time, relative to the level above, as
// the whole path would be too long for the system.
void make_chain(const fs::path& base, int depth) {
  // O_DIRECTORY makes the open fail for anything but a folder, and O_CLOEXEC keeps the descriptor
  // out of child processes.
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    // Each step opens the new "d" relative to the current descriptor, then closes the old one, so
    // only one folder descriptor is open at a time.
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  // A 42-byte file at the bottom, sized by ftruncate so no data needs writing.
  const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::ftruncate(file, 42), 0);
  ::close(file);
  ::close(fd);
}

// Takes the chain apart from the top by lifting base/d/d up one level at a time.
void remove_chain(const fs::path& base) {
  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (;;) {
    // Opens the topmost remaining "d"; when none is left, the chain is gone.
    const int top = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) break;
    // The "d" inside `top` is moved up beside it as "lifted"; this fails only at the bottom level,
    // where `top` holds no "d".
    const bool deeper = ::renameat(top, "d", fd, "lifted") == 0;
    ::unlinkat(top, "bottom", 0);
    ::close(top);
    // `top` is now empty and can be removed.
    ASSERT_EQ(::unlinkat(fd, "d", AT_REMOVEDIR), 0);
    if (!deeper) break;
    // "lifted" becomes the new top "d", and the chain is one level shorter.
    ASSERT_EQ(::renameat(fd, "lifted", fd, "d"), 0);
  }
  ::close(fd);
}

// A fresh folder on the memory file system when there is one, else under the temp folder: ten
// thousand nested folders are made and removed in milliseconds there, in seconds on a disk.
class ScratchFolder {
 public:
  ScratchFolder() {
    // /dev/shm is used only when it is a folder the process can write to.
    const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "kitbench-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX with a unique name and creates that folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ScanDirectory, WalksATenThousandLevelTreeWithoutRecursing) {
  ScratchFolder temp;
  constexpr int kDepth = 10'000;
  make_chain(temp.path(), kDepth);
  NullEventSink null_events;
  const Reply reply = scan_directory(utf8(temp.path()), null_events);
  // The chain is taken apart before the assertions, so a failing assertion, which returns from the
  // test, does not leave it behind.
  remove_chain(temp.path());
  ASSERT_TRUE(reply.ok);
  // The root's totals come from the single 42-byte file, and its file count is 1.
  const std::string head = "{\"name\":\"" + temp.path().filename().string() +
                           "\",\"isFile\":false,\"size\":42,\"disk\":";
  EXPECT_EQ(reply.body.rfind(head, 0), 0U);
  // The digits of disk are skipped, because allocation depends on the file system.
  const std::size_t after_disk = reply.body.find_first_not_of("0123456789", head.size());
  EXPECT_EQ(reply.body.substr(after_disk, 23), ",\"files\":1,\"children\":[");
  std::size_t folders = 0;
  // Every level contributes one folder object named "d", so the count must equal the depth.
  for (std::size_t at = 0; (at = reply.body.find("{\"name\":\"d\",", at)) != std::string::npos;
       ++at) {
    ++folders;
  }
  EXPECT_EQ(folders, static_cast<std::size_t>(kDepth));
  EXPECT_NE(reply.body.find("\"bottom\",\"isFile\":true,\"size\":42"), std::string::npos);
  EXPECT_EQ(reply.body.substr(reply.body.size() - 4), "]}]}");
}
#else
TEST(ScanDirectory, WalksATenThousandLevelTreeWithoutRecursing) {
  GTEST_SKIP() << "the tree is made one level at a time relative to the level above, which "
                  "Windows has no call for, and its path is longer than any Windows path";
}
#endif

TEST(ScanDirectory, InvalidUtf8NamesStillGiveValidJson) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; Wine cannot store one with an unpaired surrogate, "
                  "whose conversion is tested in Utf16";
#endif
  TempFolder temp;
  // 0xFF and 0xFE can never appear in UTF-8, so each is replaced by its own U+FFFD.
  make_file(temp / "bad\xFF\xFE.txt", 1);
  // A three-byte sequence cut after two bytes becomes a single U+FFFD.
  make_file(temp / "cut\xE2\x82", 2);
  make_file(temp / "quote\"back\\slash\nnew", 3);
  NullEventSink null_events;
  const Reply reply = scan_directory(utf8(temp.path()), null_events);
  ASSERT_TRUE(reply.ok);
  const ordered_json answer = ordered_json::parse(reply.body);  // throws on invalid UTF-8
  std::vector<std::string> names = child_names(answer);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad\uFFFD\uFFFD.txt", "cut\uFFFD",
                                             "quote\"back\\slash\nnew"}));
}

TEST(ScanDirectory, ReachesFilesPastTheOldWindowsPathLimit) {
  TempFolder temp;
  // Three levels of 100-character names: every path below the second is past 260 characters.
  const std::string long_name(100, 'n');
  // Three 100-character names make every path below the second level longer than 300 characters.
  const fs::path deep = temp / long_name / long_name / long_name;
  fs::create_directories(deep);
  make_file(deep / "file", 33);
  const ordered_json root = scan_ok(temp.path());
  EXPECT_EQ(root["size"], 33);
  EXPECT_EQ(root["files"], 1);
  const ordered_json& third = child(child(child(root, long_name), long_name), long_name);
  EXPECT_EQ(child_names(third), std::vector<std::string>{"file"});
}

struct JsonStringCase {
  std::string bytes;
  std::string json;
};

TEST(ScanJson, EscapesAndReplacesIllFormedSequencesOnePerMaximalPart) {
  const std::vector<JsonStringCase> cases = {
      {"plain name.txt", R"("plain name.txt")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"\x7f/", "\"\x7f/\""},
      {"照片 データ 📁", "\"照片 データ 📁\""},
      {"a\xFF\xFE"
       "b",
       "\"a\uFFFD\uFFFDb\""},                                // two stray bytes, two replacements
      {"\xF0\x9F\x93", "\"\uFFFD\""},                        // a cut-off sequence counts once
      {"\xC0\xAF", "\"\uFFFD\uFFFD\""},                      // overlong form
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},            // surrogate
      {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},  // beyond U+10FFFF
      {"caf\xE9!", "\"caf\uFFFD!\""},
  };
  for (const auto& c : cases) {
    const std::string written = scan::json_string(c.bytes);
    EXPECT_EQ(written, c.json);
    // Parsing and dumping the text gives it back unchanged, so the escaping matches the JSON
    // library's own.
    EXPECT_EQ(ordered_json::parse(written).dump(), written) << "writes what the back end writes";
  }
}

TEST(ScanRootName, IsTheLastComponentOrTheWholePath) {
  // Trailing separators and a trailing "." are dropped before the last component is taken; paths
  // made only of separators, and paths ending in "..", are answered whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "/"},
      {"//", "//"},
      {"/home/user", "user"},
      {"/home/user/", "user"},
      {"/home/user/.", "user"},
      {"relative", "relative"},
      {".", "."},
      {"..", ".."},
      {"/home/user/..", "/home/user/.."},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(scan::root_name(path), name) << path;
}

#ifdef _WIN32
TEST(ScanRootName, SplitsAtBackslashesAndNamesADriveByItself) {
  // Both slash kinds split the path; a bare drive or a drive root is answered whole, and the
  // drive-relative "C:folder" gives "folder".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"c:/", "c:/"},
      {"C:\\Users\\me", "me"},
      {"C:\\Users\\me\\", "me"},
      {"C:/Users/me/.", "me"},
      {"C:\\Users/me\\sub", "sub"},
      {"D:\\数据库\\工具箱", "工具箱"},
      {"\\\\server\\share\\folder", "folder"},
      {"C:\\Users\\..", "C:\\Users\\.."},
      {"C:folder", "folder"},
      {"relative\\sub", "sub"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(scan::root_name(path), name) << path;
}
#endif

struct FileTimeCase {
  std::uint64_t file_time;
  std::optional<std::uint64_t> ms;
};

TEST(FindData, ListingTimesBecomeWholeMillisecondsSince1970AndNoneBefore) {
  // Listing times count tenths of a microsecond, so k1970 - 1 lies a tenth of a microsecond before
  // 1970 and every 10,000 ticks make one millisecond.
  constexpr std::uint64_t k1970 = 116'444'736'000'000'000;
  const std::vector<FileTimeCase> cases = {
      {0, std::nullopt},
      {k1970 - 1, std::nullopt},  // a tenth of a microsecond before 1970
      {k1970, 0},
      {k1970 + 9'999, 0},  // the sub-millisecond part is cut off
      {k1970 + 10'000, 1},
      {k1970 + 19'999'999, 1999},
      {k1970 + 1'700'000'000'123 * 10'000 + 4'567, 1'700'000'000'123},
      {UINT64_MAX, (UINT64_MAX - k1970) / 10'000},
  };
  // Even UINT64_MAX converts, to (UINT64_MAX - k1970) / 10,000, with no overflow.
  for (const auto& c : cases)
    EXPECT_EQ(scan::file_time_to_unix_ms(c.file_time), c.ms) << c.file_time;
}

TEST(FindData, SizesAndTimesAreJoinedFromTheirHalves) {
  // join_halves(high, low) is high × 2^32 + low; worked: 1 and 0x40000000 give 4 GiB + 1 GiB = 5
  // GiB.
  EXPECT_EQ(scan::join_halves(0, 10), 10U);
  EXPECT_EQ(scan::join_halves(1, 0), 0x1'0000'0000U);
  EXPECT_EQ(scan::join_halves(0x1, 0x4000'0000), 5ULL * 1024 * 1024 * 1024);  // 5 GiB
  EXPECT_EQ(scan::join_halves(0xFFFF'FFFF, 0xFFFF'FFFF), UINT64_MAX);
}

struct ReparseCase {
  const char* what;
  std::uint32_t attributes;
  std::uint32_t tag;
  bool skipped;
};

TEST(FindData, OnlyReparsePointsThatStandForAnotherNameAreSkipped) {
  constexpr std::uint32_t kFolder = 0x10;
  constexpr std::uint32_t kReparse = 0x400;
  constexpr std::uint32_t kArchive = 0x20;
  // Only the link and junction tags, together with the reparse attribute, are skipped; other tags,
  // a zero tag, or a tag without the attribute are kept.
  const std::vector<ReparseCase> cases = {
      {"symbolic link to a folder", kFolder | kReparse, 0xA000000C, true},
      {"symbolic link to a file", kArchive | kReparse, 0xA000000C, true},
      {"junction", kFolder | kReparse, 0xA0000003, true},
      {"deduplicated file", kArchive | kReparse, 0x80000013, false},
      {"cloud placeholder folder", kFolder | kReparse, 0x9000001A, false},
      {"reparse point without a tag", kFolder | kReparse, 0, false},
      {"folder, the field meaning nothing", kFolder, 0xA000000C, false},
      {"file", kArchive, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scan::is_name_surrogate(c.attributes, c.tag), c.skipped) << c.what;
}

// Throws the counts away, for tests that check only the tree.
class CountNothing final : public scan::FileCounter {
 public:
  void add(std::uint64_t) override {}
};

TEST(TreeWalker, AnswersTheSameWhateverTheThreadsAndDescriptorBudget) {
  TempFolder temp;
  // Three levels of four folders with a few files each, plus empty folders.
  std::vector<fs::path> level = {temp.path()};
  for (int depth = 0; depth < 3; ++depth) {
    std::vector<fs::path> next;
    for (const fs::path& dir : level) {
      for (int i = 0; i < 4; ++i) {
        const fs::path sub = dir / ("d" + std::to_string(i));
        fs::create_directory(sub);
        // Worked: every parent holds d0 to d3 with 1 to 4 files each, 10 files per parent; 1, 4
        // and 16 parents give 10 + 40 + 160 files.
        for (int f = 0; f <= i; ++f) make_file(sub / ("f" + std::to_string(f)), f * 10 + depth);
        next.push_back(sub);
      }
      fs::create_directory(dir / "empty");
    }
    level = std::move(next);
  }
  CountNothing counter;
  const std::string reference =
      scan::write_scan_json(scan::walk_tree(utf8(temp.path()), counter, {1, SIZE_MAX}));
  const ordered_json parsed = ordered_json::parse(reference);
  EXPECT_EQ(parsed["files"], 10 + 4 * 10 + 16 * 10);
  // Many more walkers than folders at a level (as the default uses to keep a cold disk busy),
  // with and without descriptors to spare, answer the same as one.
  for (const scan::WalkOptions& options :
       {scan::WalkOptions{4, SIZE_MAX}, scan::WalkOptions{2, 0}, scan::WalkOptions{3, 1},
        scan::WalkOptions{0, SIZE_MAX}, scan::WalkOptions{16, SIZE_MAX},
        scan::WalkOptions{16, 2}}) {
    const scan::ScanTree tree = scan::walk_tree(utf8(temp.path()), counter, options);
    EXPECT_EQ(scan::write_scan_json(tree), reference)
        << options.threads << " threads, budget " << options.descriptor_budget;
    // Written by several threads, each into its sub-trees' places.
    EXPECT_EQ(scan::write_scan_json(tree, options.threads, 0), reference);
  }
  // The default walker count must lie between 16 and 32.
  EXPECT_GE(scan::walker_threads(), 16U) << "enough reads in flight for a disk that is not cached";
  EXPECT_LE(scan::walker_threads(), 32U);
  EXPECT_GE(scan::cached_walker_threads(), 4U);
  EXPECT_LE(scan::cached_walker_threads(), scan::walker_threads())
      << "threads listing from the cache are some of the walk's threads";
  // The command with its own choice of walkers answers those bytes too.
  RecordingEventSink events;
  const Reply reply = scan_directory(utf8(temp.path()), events);
  ASSERT_TRUE(reply.ok) << reply.body;
  // scan_directory, with its own choice of walkers, answers exactly the reference bytes.
  EXPECT_EQ(reply.body, reference);
}

// `prefix` followed by `i` in decimal.
std::string numbered(std::string_view prefix, int i) {
  std::string name(prefix);
  name += std::to_string(i);
  return name;
}

// Tells every batch of files counted, in order, and raises `stop` (when given) at the first.
class RecordingCounter final : public scan::FileCounter {
 public:
  // With no stop flag given, add never raises a stop.
  explicit RecordingCounter(std::atomic<bool>* stop = nullptr) : stop_(stop) {}
  void add(std::uint64_t files) override {
    std::lock_guard lock(mutex_);
    batches_.push_back(files);
    // Every add raises the stop, so a walker that honours it reports only once.
    if (stop_ != nullptr) stop_->store(true);
  }
  std::vector<std::uint64_t> batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::atomic<bool>* stop_;
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> batches_;
};

TEST(TreeWalker, AFolderPastOneListingBufferAnswersTheSameAndCountsEveryFile) {
  TempFolder temp;
  // A folder of 700 entries, past one listing buffer: files of varied sizes and times (some
  // before 1970) between sub-folders and, where the system has them, links and a FIFO, so that
  // entries whose attributes are read mix with entries known from the listing alone.
  const fs::path big = temp / "big";
  fs::create_directory(big);
  for (int i = 0; i < 700; ++i) {
    const fs::path path = big / numbered("entry with a longish name ", i);
    // Worked: i from 0 to 699 with i % 9 == 0 gives 78 folders, each holding one inner file; the
    // remaining 622 entries are files, plus one FIFO and 5 top-level files, 706 in all.
    if (i % 9 == 0) {
      fs::create_directory(path);
      make_file(path / "inner", i);
      continue;
    }
    make_file(path, i * 37);
    // Every fifth file gets a time a day before 1970, so its mtime is left out.
    set_mtime(path, i % 5 == 0 ? -86400 : 1'600'000'000 + i, i * 1000);
#ifndef _WIN32
    // Links to files and links up to the temp folder are mixed in, and all of them are skipped.
    if (i % 50 == 1) fs::create_symlink(path, big / numbered("link ", i));
    if (i % 50 == 2) fs::create_directory_symlink(temp.path(), big / numbered("up ", i));
#endif
  }
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((big / "fifo").c_str(), 0600), 0);
#endif
  for (int i = 0; i < 5; ++i) make_file(temp / numbered("top", i), i);

  RecordingCounter one_thread_counts;
  const std::string reference = scan::write_scan_json(
      scan::walk_tree(utf8(temp.path()), one_thread_counts, {1, SIZE_MAX, nullptr}));
  const ordered_json parsed = ordered_json::parse(reference);
#ifndef _WIN32
  EXPECT_EQ(parsed["files"], 700 - 78 + 78 + 1 + 5) << "files, inner files, the FIFO, top files";
#else
  EXPECT_EQ(parsed["files"], 700 - 78 + 78 + 5) << "files, inner files, top files";
#endif
  const std::vector<std::uint64_t> one_thread_batches = one_thread_counts.batches();
  // The batches add up to the file total, so every file is counted exactly once.
  EXPECT_EQ(std::accumulate(one_thread_batches.begin(), one_thread_batches.end(), std::uint64_t{0}),
            parsed["files"].get<std::uint64_t>());

  for (const unsigned threads : {3U, 16U}) {
    RecordingCounter counts;
    // Several threads with a descriptor budget of 1 must still answer the reference bytes.
    const scan::ScanTree tree = scan::walk_tree(utf8(temp.path()), counts, {threads, 1, nullptr});
    EXPECT_EQ(scan::write_scan_json(tree), reference) << threads << " threads";
    const std::vector<std::uint64_t> batches = counts.batches();
    EXPECT_EQ(std::accumulate(batches.begin(), batches.end(), std::uint64_t{0}),
              parsed["files"].get<std::uint64_t>())
        << threads << " threads";
  }
}

TEST(TreeWalker, AStopRaisedWhileAFolderIsListedEndsItsListing) {
  TempFolder temp;
  // Long names, so that the folder takes several listing buffers, each reported when done.
  constexpr int kFiles = 6000;
  for (int i = 0; i < kFiles; ++i) {
    // 6000 names of about 100 characters fill several listing buffers.
    make_file(temp / numbered(std::string(100, 'n'), i), 1);
  }
  std::atomic<bool> stop{false};
  RecordingCounter counts(&stop);
  const scan::ScanTree tree = scan::walk_tree(utf8(temp.path()), counts, {1, SIZE_MAX, &stop});
  // The stop is raised by the first report, after the first buffer: nothing more is added.
  const std::vector<std::uint64_t> batches = counts.batches();
  // The first report raises the stop, so exactly one batch is counted.
  ASSERT_EQ(batches.size(), 1U);
  EXPECT_LT(batches[0], static_cast<std::uint64_t>(kFiles)) << "one buffer held every name";
  // The root holds only the entries from the first buffer: its listing ended there.
  EXPECT_EQ(tree.root().entry_count, batches[0]);
}

}  // namespace
}  // namespace kitbench
