#include "core/scanner/tree_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/scanner/scan_json.h"

namespace kitbench::scan {
namespace {

constexpr std::size_t kListingBuffer = 64 * 1024;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor unless it is handed on.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct Attributes {
  bool is_link = false;
  bool is_folder = false;
  std::uint64_t size = 0;
  bool has_mtime = false;
  std::uint64_t mtime_ms = 0;
};

// Milliseconds since 1970, the sub-millisecond part cut off; nothing for earlier times (and for
// times too far ahead to count in 64 bits).
bool unix_ms(std::int64_t seconds, std::uint32_t nanoseconds, std::uint64_t& ms) {
  constexpr auto kMaxSeconds = static_cast<std::int64_t>(UINT64_MAX / 1000 - 1);
  if (seconds < 0 || seconds > kMaxSeconds) return false;
  ms = static_cast<std::uint64_t>(seconds) * 1000 + nanoseconds / 1'000'000;
  return true;
}

// One statx per entry, relative to the open folder and without following links. Falls back to
// fstatat on kernels without statx.
bool read_attributes(int folder_fd, const char* name, Attributes& out) {
  static std::atomic<bool> statx_missing{false};
  if (!statx_missing.load(std::memory_order_relaxed)) {
    struct statx sx;
    if (::statx(folder_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME, &sx) == 0) {
      out.is_link = S_ISLNK(sx.stx_mode);
      out.is_folder = S_ISDIR(sx.stx_mode);
      out.size = sx.stx_size;
      out.has_mtime = unix_ms(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, out.mtime_ms);
      return true;
    }
    if (errno != ENOSYS) return false;
    statx_missing.store(true, std::memory_order_relaxed);
  }
  struct stat st;
  if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  out.is_link = S_ISLNK(st.st_mode);
  out.is_folder = S_ISDIR(st.st_mode);
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.has_mtime =
      unix_ms(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), out.mtime_ms);
  return true;
}

std::size_t default_descriptor_budget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  // Leave most descriptors to the rest of the process.
  return std::min<std::size_t>(256, static_cast<std::size_t>(limit.rlim_cur / 8));
}

}  // namespace

unsigned default_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
}

namespace {

// What the walker threads share: the folders waiting to be listed and the tree they fill in.
struct Walk {
  Walk(ScanTree& t, const std::string& path, FileCounter& c, std::size_t budget)
      : tree(t), root_path(path), counter(c), descriptor_budget(budget) {}

  ScanTree& tree;
  const std::string& root_path;
  FileCounter& counter;
  std::size_t descriptor_budget;
  std::atomic<std::size_t> descriptors_held{0};

  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Folder*> waiting;  // last in, first out: depth first, few descriptors held
  std::size_t unfinished = 0;    // folders waiting or being listed
  bool abandoned = false;        // a thread failed; the others stop
};

// One listing thread. Takes a folder, lists it whole into its own arena, then hands its
// sub-folders back to the shared queue: nothing recurses, whatever the tree's depth.
class Walker {
 public:
  Walker(Walk& walk, std::uint32_t arena_index)
      : walk_(walk),
        arena_(*walk.tree.arenas[arena_index]),
        arena_index_(arena_index),
        buffer_(std::make_unique_for_overwrite<char[]>(kListingBuffer)) {}

  void run() {
    while (Folder* folder = take()) {
      OwnedFd fd(open_folder(*folder));
      folder->arena = arena_index_;
      folder->first_entry = arena_.entries.size();
      subfolders_.clear();
      if (fd.get() >= 0) list(*folder, fd.get());
      folder->entry_count = arena_.entries.size() - folder->first_entry;
      finish(*folder, fd);
    }
  }

 private:
  Folder* take() {
    std::unique_lock lock(walk_.mutex);
    walk_.wake.wait(
        lock, [&] { return !walk_.waiting.empty() || walk_.unfinished == 0 || walk_.abandoned; });
    if (walk_.waiting.empty() || walk_.abandoned) return nullptr;
    Folder* folder = walk_.waiting.back();
    walk_.waiting.pop_back();
    return folder;
  }

  int open_folder(const Folder& folder) {
    if (folder.parent == nullptr) {
      // The root may itself be a link to a folder; that one is followed.
      return ::open(walk_.root_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    Folder& parent = *folder.parent;
    if (parent.fd < 0) return reopen_from_root(folder);
    const int fd = ::openat(parent.fd, folder.name, kFolderFlags);
    // The parent's descriptor stays open until its last sub-folder has been opened.
    if (parent.unopened_children.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      ::close(parent.fd);
      parent.fd = -1;
      walk_.descriptors_held.fetch_sub(1, std::memory_order_relaxed);
    }
    return fd;
  }

  // Opens the folder one path component at a time from the root, never following a link, so
  // neither the depth of the tree nor the length of the path limits it.
  int reopen_from_root(const Folder& folder) {
    std::vector<const Folder*> chain;
    for (const Folder* f = &folder; f->parent != nullptr; f = f->parent) chain.push_back(f);
    int fd = ::open(walk_.root_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto it = chain.rbegin(); it != chain.rend() && fd >= 0; ++it) {
      const int next = ::openat(fd, (*it)->name, kFolderFlags);
      ::close(fd);
      fd = next;
    }
    return fd;
  }

  void list(Folder& folder, int fd) {
    for (;;) {
      const ssize_t got = ::getdents64(fd, buffer_.get(), kListingBuffer);
      // 0 is the end; an error ends the listing too, since reading on would fail the same way.
      if (got <= 0) break;
      for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* record = buffer_.get() + at;
        unsigned short record_size;
        std::memcpy(&record_size, record + offsetof(dirent64, d_reclen), sizeof record_size);
        const auto type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
        add_entry(folder, fd, record + offsetof(dirent64, d_name), type);
        at += record_size;
      }
      report_files();
    }
  }

  void add_entry(Folder& folder, int fd, const char* name, unsigned char type) {
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    if (type == DT_LNK) return;  // known to be a link without asking: skipped, never followed
    Attributes attributes;
    if (type == DT_DIR) {
      attributes.is_folder = true;
    } else if (!read_attributes(fd, name, attributes) || attributes.is_link) {
      return;  // unreadable entries are left out; links are skipped
    }
    const std::string_view name_view(name);
    Entry& entry = arena_.entries.emplace_back();
    entry.name = arena_.names.store(name_view);
    entry.name_size = static_cast<std::uint32_t>(name_view.size());
    entry.is_folder = attributes.is_folder;
    if (attributes.is_folder) {
      entry.folder = nullptr;  // linked once the folder is queued
      subfolders_.push_back(arena_.entries.size() - 1);
      return;
    }
    entry.size = attributes.size;
    entry.has_mtime = attributes.has_mtime;
    entry.mtime_ms = attributes.mtime_ms;
    folder.size += attributes.size;
    folder.json_bytes += file_json_size(entry);
    ++folder.files;
    ++uncounted_;
  }

  void report_files() {
    if (uncounted_ == 0) return;
    walk_.counter.add(uncounted_);
    uncounted_ = 0;
  }

  // Keeps the folder's descriptor for its sub-folders when the budget allows, then queues them.
  void finish(Folder& folder, OwnedFd& fd) {
    report_files();
    const std::size_t count = subfolders_.size();
    if (count > 0 && fd.get() >= 0) {
      if (walk_.descriptors_held.fetch_add(1, std::memory_order_relaxed) <
          walk_.descriptor_budget) {
        folder.unopened_children.store(static_cast<std::uint32_t>(count),
                                       std::memory_order_relaxed);
        folder.fd = fd.release();
      } else {
        walk_.descriptors_held.fetch_sub(1, std::memory_order_relaxed);
      }
    }
    bool done;
    {
      std::lock_guard lock(walk_.mutex);
      for (const std::size_t index : subfolders_) {
        Entry& entry = arena_.entries[index];
        Folder& child = walk_.tree.folders.emplace_back();
        child.parent = &folder;
        child.name = entry.name;
        child.name_size = entry.name_size;
        entry.folder = &child;
      }
      // Reversed, so that the first sub-folder is the next one taken.
      for (auto it = subfolders_.rbegin(); it != subfolders_.rend(); ++it) {
        walk_.waiting.push_back(arena_.entries[*it].folder);
      }
      walk_.unfinished = walk_.unfinished + count - 1;
      done = walk_.unfinished == 0;
    }
    if (done || count > 0) walk_.wake.notify_all();
  }

  Walk& walk_;
  Arena& arena_;
  std::uint32_t arena_index_;
  std::unique_ptr<char[]> buffer_;
  std::vector<std::size_t> subfolders_;  // entries of the folder being listed that are folders
  std::uint64_t uncounted_ = 0;
};

void abandon(Walk& walk) {
  {
    std::lock_guard lock(walk.mutex);
    walk.abandoned = true;
  }
  walk.wake.notify_all();
}

}  // namespace

std::string root_name(std::string_view path) {
  std::string_view last;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == "..") return std::string(path);
  return std::string(last);
}

ScanTree walk_tree(const std::string& path, FileCounter& counter, WalkOptions options) {
  ScanTree tree;
  tree.root_name = root_name(path);
  // The root is opened by its path and named by tree.root_name; its own name stays unset.
  Folder& root = tree.folders.emplace_back();

  const unsigned threads = options.threads == 0 ? default_threads() : options.threads;
  for (unsigned i = 0; i < threads; ++i) tree.arenas.push_back(std::make_unique<Arena>());

  Walk walk(tree, path, counter,
            options.descriptor_budget == SIZE_MAX ? default_descriptor_budget()
                                                  : options.descriptor_budget);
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
      helpers.emplace_back(work, i);
    } catch (const std::system_error&) {
      break;  // fewer threads only make the walk slower
    }
  }
  work(0);
  for (std::thread& helper : helpers) helper.join();

  if (failure) {
    for (std::size_t i = 0; i < tree.folders.size(); ++i) {
      if (tree.folders[i].fd >= 0) ::close(tree.folders[i].fd);
    }
    std::rethrow_exception(failure);
  }
  tree.add_up_totals();
  measure_folders(tree);
  return tree;
}

}  // namespace kitbench::scan
