#include "core/os/directory_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kitbench::scan {

namespace {

constexpr std::size_t kListingBuffer = 64 * 1024;
// Walker threads run this much nicer than the rest of the app.
constexpr int kWalkerNice = 10;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Attributes {
  bool is_link = false;
  bool is_folder = false;
  std::uint64_t size = 0;
  std::uint64_t allocated = 0;
  bool has_mtime = false;
  std::uint64_t mtime_ms = 0;
  // Set for a file of more than one name only.
  bool linked = false;
  FileId id;
};

// Blocks as stat counts them are 512 bytes, whatever the file system's block size.
constexpr std::uint64_t kStatBlock = 512;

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
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BLOCKS | STATX_NLINK | STATX_INO,
                &sx) == 0) {
      out.is_link = S_ISLNK(sx.stx_mode);
      out.is_folder = S_ISDIR(sx.stx_mode);
      out.size = sx.stx_size;
      out.allocated = (sx.stx_mask & STATX_BLOCKS) != 0 ? sx.stx_blocks * kStatBlock : sx.stx_size;
      out.has_mtime = unix_ms(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, out.mtime_ms);
      out.linked = (sx.stx_mask & STATX_NLINK) != 0 && sx.stx_nlink > 1;
      if (out.linked) out.id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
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
  out.allocated = static_cast<std::uint64_t>(st.st_blocks) * kStatBlock;
  out.linked = st.st_nlink > 1;
  if (out.linked) out.id = {static_cast<std::uint64_t>(st.st_dev), st.st_ino};
  out.has_mtime =
      unix_ms(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), out.mtime_ms);
  return true;
}

int to_fd(FolderHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace

// The walker thread's buffer for getdents64, and the root's path to open folders from.
struct DirectoryLister::State {
  explicit State(const std::string& root_path)
      : root(root_path), buffer(std::make_unique_for_overwrite<char[]>(kListingBuffer)) {}

  const std::string& root;
  std::unique_ptr<char[]> buffer;
  std::vector<const Folder*> chain;

  // Opens the folder one path component at a time from the root, never following a link, so
  // neither the depth of the tree nor the length of the path limits it.
  int reopen_from_root(const Folder& folder) {
    chain.clear();
    for (const Folder* f = &folder; f->parent != nullptr; f = f->parent) chain.push_back(f);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto it = chain.rbegin(); it != chain.rend() && fd >= 0; ++it) {
      const int next = ::openat(fd, (*it)->name, kFolderFlags);
      ::close(fd);
      fd = next;
    }
    return fd;
  }
};

std::size_t DirectoryLister::handle_budget(std::size_t requested) {
  if (requested != SIZE_MAX) return requested;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  // Leave most descriptors to the rest of the process.
  return std::min<std::size_t>(256, static_cast<std::size_t>(limit.rlim_cur / 8));
}

std::optional<std::uint64_t> DirectoryLister::file_system_of(FolderHandle handle) {
  struct stat st;
  if (::fstat(to_fd(handle), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_dev);
}

void DirectoryLister::lower_thread_priority() {
  // The nice value is the calling thread's own on Linux; failing to lower it only costs
  // responsiveness.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWalkerNice);
}

std::optional<std::uint64_t> DirectoryLister::disk_reads_of_thread() {
  rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(usage.ru_inblock);
}

void DirectoryLister::close(FolderHandle handle) {
  ::close(to_fd(handle));
}

DirectoryLister::DirectoryLister(const std::string& root) : state_(std::make_unique<State>(root)) {}

DirectoryLister::~DirectoryLister() = default;

FolderHandle DirectoryLister::open(const Folder& folder, FolderHandle parent) {
  // The root may itself be a link to a folder; that one is followed.
  if (folder.parent == nullptr)
    return ::open(state_->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent == kNoFolderHandle) return state_->reopen_from_root(folder);
  return ::openat(to_fd(parent), folder.name, kFolderFlags);
}

namespace {

void add_entry(ListingSink& sink, int fd, const char* name, unsigned char type) {
  if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
  if (type == DT_LNK) return;  // known to be a link without asking: skipped, never followed
  if (type == DT_DIR) {
    sink.add_folder(name);
    return;
  }
  Attributes attributes;
  if (!read_attributes(fd, name, attributes) || attributes.is_link) {
    return;  // unreadable entries are left out; links are skipped
  }
  if (attributes.is_folder) {
    sink.add_folder(name);
  } else {
    sink.add_file(name, attributes.size, attributes.allocated,
                  attributes.has_mtime ? std::optional(attributes.mtime_ms) : std::nullopt,
                  attributes.linked ? &attributes.id : nullptr);
  }
}

}  // namespace

void DirectoryLister::list(FolderHandle handle, ListingSink& sink) {
  const int fd = to_fd(handle);
  char* const buffer = state_->buffer.get();
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, kListingBuffer);
    // 0 is the end; an error ends the listing too, since reading on would fail the same way.
    if (got <= 0) break;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      if (sink.stopped()) return;
      const char* record = buffer + at;
      unsigned short record_size;
      std::memcpy(&record_size, record + offsetof(dirent64, d_reclen), sizeof record_size);
      const auto type = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
      add_entry(sink, fd, record + offsetof(dirent64, d_name), type);
      at += record_size;
    }
    sink.report_files();
  }
}

}  // namespace kitbench::scan
