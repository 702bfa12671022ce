#include "core/scanner/tree_walker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/files/utf8_path.h"
#include "core/scanner/scan_json.h"

namespace kitbench::scan {
namespace {

// Closes a folder handle unless it is handed on.
class OwnedHandle {
 public:
  explicit OwnedHandle(FolderHandle handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_ != kNoFolderHandle) DirectoryLister::close(handle_);
  }
  FolderHandle get() const { return handle_; }
  void reset() {
    if (handle_ != kNoFolderHandle) DirectoryLister::close(handle_);
    handle_ = kNoFolderHandle;
  }
  FolderHandle release() { return std::exchange(handle_, kNoFolderHandle); }

 private:
  FolderHandle handle_;
};

}  // namespace

unsigned default_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

unsigned walker_threads() {
  return std::clamp(std::thread::hardware_concurrency() * 8, 16U, 32U);
}

unsigned cached_walker_threads() {
  return std::clamp(std::thread::hardware_concurrency() * 2, 4U, 16U);
}

namespace {

// What the walker threads share: the folders waiting to be listed and the tree they fill in.
struct Walk {
  Walk(ScanTree& t, const std::string& path, FileCounter& c, std::size_t budget,
       const std::atomic<bool>* s, bool one_fs, unsigned thread_count)
      : tree(t),
        root_path(path),
        counter(c),
        handle_budget(budget),
        stop(s),
        one_file_system(one_fs),
        threads(thread_count),
        allowed(DirectoryLister::disk_reads_of_thread()
                    ? std::min(thread_count, cached_walker_threads())
                    : thread_count) {}

  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  ScanTree& tree;
  const std::string& root_path;
  FileCounter& counter;
  std::size_t handle_budget;
  const std::atomic<bool>* stop;
  bool one_file_system;
  // The root's file system, set while the root is listed, before any other folder is queued.
  std::optional<std::uint64_t> root_file_system;
  std::atomic<std::size_t> handles_held{0};
  std::atomic<std::uint64_t> other_file_systems{0};

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Folder*> waiting;  // last in, first out: depth first, few handles held
  std::size_t unfinished = 0;    // folders waiting or being listed
  bool abandoned = false;        // a thread failed or the walk was stopped; the others end
  std::uint64_t excluded_folders = 0;
  // Threads started, and how many of them may list at once: a few while the listings come from
  // the cache, where more threads only take turns on the cores; all of them once a listing has
  // waited for the disk, or from the start where the system does not tell.
  const unsigned threads;
  unsigned allowed;
  unsigned listing = 0;  // threads holding a folder
};

// A listing slower than this may have waited for the disk, which the thread's count of disk
// reads then tells; most listings from the cache take a few dozen microseconds.
constexpr auto kSlowListing = std::chrono::microseconds(250);

// One listing thread. Takes a folder, lists it whole into its own arena, then hands its
// sub-folders back to the shared queue: nothing recurses, whatever the tree's depth.
class Walker {
 public:
  Walker(Walk& walk, std::uint32_t arena_index)
      : walk_(walk),
        arena_(*walk.tree.arenas[arena_index]),
        arena_index_(arena_index),
        lister_(walk.root_path),
        sink_(arena_, walk.counter, walk.stop),
        disk_reads_(DirectoryLister::disk_reads_of_thread()) {}

  void run() {
    while (Folder* folder = take()) {
      const auto started = std::chrono::steady_clock::now();
      OwnedHandle handle(open_folder(*folder));
      folder->arena = arena_index_;
      folder->first_entry = arena_.entries.size();
      sink_.start(*folder);
      if (handle.get() != kNoFolderHandle && on_other_file_system(*folder, handle.get())) {
        folder->left_out = Skipped::kOtherFileSystem;
        walk_.other_file_systems.fetch_add(1, std::memory_order_relaxed);
        handle.reset();
      }
      if (handle.get() != kNoFolderHandle) lister_.list(handle.get(), sink_);
      folder->entry_count = arena_.entries.size() - folder->first_entry;
      if (std::chrono::steady_clock::now() - started >= kSlowListing) note_slow_listing();
      finish(*folder, handle);
    }
  }

 private:
  Folder* take() {
    std::unique_lock lock(walk_.mutex);
    if (walk_.stopped() && !walk_.abandoned) {
      // The stop is raised from outside without a wake-up; the first walker to see it wakes the
      // ones that wait for folders still being listed.
      walk_.abandoned = true;
      walk_.wake.notify_all();
    }
    walk_.wake.wait(lock, [&] {
      return (!walk_.waiting.empty() && walk_.listing < walk_.allowed) || walk_.unfinished == 0 ||
             walk_.abandoned;
    });
    if (walk_.waiting.empty() || walk_.abandoned) return nullptr;
    Folder* folder = walk_.waiting.back();
    walk_.waiting.pop_back();
    ++walk_.listing;
    return folder;
  }

  // Lets every thread list once a listing has waited for the disk.
  void note_slow_listing() {
    const std::optional<std::uint64_t> reads = DirectoryLister::disk_reads_of_thread();
    if (!reads || !disk_reads_ || *reads == *disk_reads_) return;
    disk_reads_ = reads;
    {
      std::lock_guard lock(walk_.mutex);
      if (walk_.allowed == walk_.threads) return;
      walk_.allowed = walk_.threads;
    }
    walk_.wake.notify_all();
  }

  // Notes the root's file system; for any other folder, whether it lies on another one (a mount
  // point) and the walk keeps to one.
  bool on_other_file_system(const Folder& folder, FolderHandle handle) {
    if (!walk_.one_file_system) return false;
    if (folder.parent == nullptr) {
      walk_.root_file_system = DirectoryLister::file_system_of(handle);
      return false;
    }
    if (!walk_.root_file_system) return false;
    const std::optional<std::uint64_t> here = DirectoryLister::file_system_of(handle);
    return here && *here != *walk_.root_file_system;
  }

  FolderHandle open_folder(const Folder& folder) {
    if (folder.parent == nullptr || folder.parent->handle == kNoFolderHandle) {
      return lister_.open(folder, kNoFolderHandle);
    }
    Folder& parent = *folder.parent;
    const FolderHandle handle = lister_.open(folder, parent.handle);
    // The parent's handle stays open until its last sub-folder has been opened.
    if (parent.unopened_children.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      DirectoryLister::close(parent.handle);
      parent.handle = kNoFolderHandle;
      walk_.handles_held.fetch_sub(1, std::memory_order_relaxed);
    }
    return handle;
  }

  // Keeps the folder's handle for its sub-folders when the budget allows, then queues them.
  void finish(Folder& folder, OwnedHandle& handle) {
    sink_.report_files();
    const std::vector<std::size_t>& subfolders = sink_.subfolders();
    // Excluded sub-folders are kept as entries, marked left out, and never opened.
    std::size_t count = subfolders.size();
    excluded_.assign(subfolders.size(), false);
    if (folder.exclusions != nullptr) {
      for (std::size_t i = 0; i < subfolders.size(); ++i) {
        const ExclusionNode* node =
            folder.exclusions->find(arena_.entries[subfolders[i]].name_view());
        if (node != nullptr && node->excluded) {
          excluded_[i] = true;
          --count;
        }
      }
    }
    if (count > 0 && handle.get() != kNoFolderHandle) {
      if (walk_.handles_held.fetch_add(1, std::memory_order_relaxed) < walk_.handle_budget) {
        folder.unopened_children.store(static_cast<std::uint32_t>(count),
                                       std::memory_order_relaxed);
        folder.handle = handle.release();
      } else {
        walk_.handles_held.fetch_sub(1, std::memory_order_relaxed);
      }
    }
    bool done;
    std::size_t wake;
    {
      std::lock_guard lock(walk_.mutex);
      for (std::size_t i = 0; i < subfolders.size(); ++i) {
        Entry& entry = arena_.entries[subfolders[i]];
        Folder& child = walk_.tree.folders.emplace_back();
        child.parent = &folder;
        child.name = entry.name;
        child.name_size = entry.name_size;
        if (folder.exclusions != nullptr)
          child.exclusions = folder.exclusions->find(entry.name_view());
        if (excluded_[i]) {
          child.left_out = Skipped::kExcluded;
          ++walk_.excluded_folders;
        }
        entry.folder = &child;
      }
      // Reversed, so that the first sub-folder is the next one taken.
      for (std::size_t i = subfolders.size(); i-- > 0;) {
        if (!excluded_[i]) walk_.waiting.push_back(arena_.entries[subfolders[i]].folder);
      }
      walk_.unfinished = walk_.unfinished + count - 1;
      done = walk_.unfinished == 0;
      --walk_.listing;
      // This thread takes the next folder itself.
      const std::size_t idle_allowed = walk_.allowed - walk_.listing - 1;
      wake = std::min(count > 0 ? count - 1 : 0, idle_allowed);
    }
    // Wakes one waiting thread per folder it can take: waking them all for each folder would
    // have the idle ones race for the queue's lock and go back to sleep, costing more than the
    // listing.
    if (done) {
      walk_.wake.notify_all();
    } else {
      for (std::size_t i = 0; i < wake; ++i) walk_.wake.notify_one();
    }
  }

  Walk& walk_;
  Arena& arena_;
  std::uint32_t arena_index_;
  DirectoryLister lister_;
  ListingSink sink_;
  std::vector<bool> excluded_;  // per sub-folder of the folder being finished
  std::optional<std::uint64_t> disk_reads_;
};

void abandon(Walk& walk) {
  {
    std::lock_guard lock(walk.mutex);
    walk.abandoned = true;
  }
  walk.wake.notify_all();
}

// Windows paths also split at backslashes and may begin with a drive ("C:").
constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';

bool is_separator(char c) {
  return c == '/' || (kWindowsPaths && c == '\\');
}

// "C:" names a drive, not a folder in it.
bool is_drive(std::string_view part) {
  return kWindowsPaths && part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// A path's components after "." and ".." are resolved as text, without the root part.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  const std::filesystem::path normal = path_from_utf8(path).lexically_normal();
  for (const std::filesystem::path& part : normal.relative_path()) {
    std::string text = path_to_utf8(part);
    if (!text.empty()) parts.push_back(std::move(text));
  }
  return parts;
}

bool same_component(std::string_view a, std::string_view b) {
  if (!kWindowsPaths) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string root_part(const std::string& path) {
  return path_to_utf8(path_from_utf8(path).lexically_normal().root_path());
}

// Leaves the space of a file of several names to the first of them, in listing order, so that
// the answer is the same however the folders were shared out between threads. The folders' own
// figures were taken as listed; names now counted elsewhere leave them.
void count_each_file_once(ScanTree& tree) {
  if (!tree.has_linked_files()) return;
  FileIdSet counted;
  count_links_once(tree, tree.root(), counted);
  for (const std::unique_ptr<Arena>& arena : tree.arenas) {
    for (const LinkedFile& file : arena->linked) {
      if (!file.entry->counted_elsewhere) continue;
      Entry as_listed = *file.entry;
      as_listed.counted_elsewhere = false;
      file.folder->disk -= as_listed.allocated;
      file.folder->json_bytes -= file_json_size(as_listed) - file_json_size(*file.entry);
    }
  }
}

}  // namespace

const ExclusionNode* ExclusionNode::find(std::string_view name) const {
  if (const auto it = below.find(name); it != below.end()) return &it->second;
  if (!kWindowsPaths) return nullptr;
  for (const auto& [key, node] : below) {
    if (same_component(key, name)) return &node;
  }
  return nullptr;
}

ExclusionNode exclusions_below(const std::string& root, const std::vector<std::string>& excluded) {
  ExclusionNode tree;
  const std::vector<std::string> root_parts = components(root);
  const std::string root_start = root_part(root);
  for (const std::string& path : excluded) {
    if (path.empty() || !same_component(root_part(path), root_start)) continue;
    const std::vector<std::string> parts = components(path);
    if (parts.size() <= root_parts.size()) continue;  // the root itself, or outside it
    if (!std::equal(root_parts.begin(), root_parts.end(), parts.begin(), same_component)) continue;
    ExclusionNode* node = &tree;
    for (std::size_t i = root_parts.size(); i < parts.size(); ++i) node = &node->below[parts[i]];
    node->excluded = true;
  }
  return tree;
}

std::string root_name(std::string_view path) {
  std::string_view last;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    // A drive-relative path ("C:folder") names its folder after the drive.
    if (start == 0 && part.size() > 2 && is_drive(part.substr(0, 2))) part.remove_prefix(2);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == ".." || is_drive(last)) return std::string(path);
  return std::string(last);
}

ScanTree walk_tree(const std::string& path, FileCounter& counter, WalkOptions options) {
  ScanTree tree;
  tree.root_name = root_name(path);
  // The root is opened by its path and named by tree.root_name; its own name stays unset.
  Folder& root = tree.folders.emplace_back();

  const unsigned threads = options.threads == 0 ? walker_threads() : options.threads;
  for (unsigned i = 0; i < threads; ++i) tree.arenas.push_back(std::make_unique<Arena>());

  const ExclusionNode exclusions = exclusions_below(path, options.excluded);
  if (!exclusions.below.empty()) root.exclusions = &exclusions;

  Walk walk(tree, path, counter, DirectoryLister::handle_budget(options.descriptor_budget),
            options.stop, options.one_file_system, threads);
  walk.waiting.push_back(&root);
  walk.unfinished = 1;

  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto work = [&](std::uint32_t arena) {
    try {
      Walker(walk, arena).run();
    } catch (...) {
      {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
      }
      abandon(walk);
    }
  };

  std::vector<std::thread> helpers;
  for (std::uint32_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back([&work, i] {
        DirectoryLister::lower_thread_priority();
        work(i);
      });
    } catch (const std::system_error&) {
      break;  // fewer threads only make the walk slower
    }
  }
  work(0);
  for (std::thread& helper : helpers) helper.join();

  if (failure || walk.abandoned) {
    // Folders left waiting may still hold their parents' handles.
    for (std::size_t i = 0; i < tree.folders.size(); ++i) {
      Folder& folder = tree.folders[i];
      if (folder.handle != kNoFolderHandle) DirectoryLister::close(folder.handle);
      folder.handle = kNoFolderHandle;
    }
    if (failure) std::rethrow_exception(failure);
    return tree;  // stopped: incomplete, not added up
  }
  tree.left_out.excluded_folders = walk.excluded_folders;
  tree.left_out.other_file_systems = walk.other_file_systems.load(std::memory_order_relaxed);
  // The exclusion tree ends with this call; nothing may point into it afterwards.
  for (std::size_t i = 0; i < tree.folders.size(); ++i) tree.folders[i].exclusions = nullptr;
  count_each_file_once(tree);
  tree.add_up_totals();
  measure_folders(tree);
  return tree;
}

}  // namespace kitbench::scan
