#include "core/scanner/directory_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#if KITBENCH_HAVE_LIBURING
#include <liburing.h>
#endif

namespace kitbench::scan {

namespace {

constexpr std::size_t kListingBuffer = 64 * 1024;
// Walker threads run this much nicer than the rest of the app.
constexpr int kWalkerNice = 10;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Each entry's attributes are read relative to its open folder, never through a link.
constexpr int kStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned kStatxMask = STATX_TYPE | STATX_SIZE | STATX_MTIME;
// Entries whose attributes are read together, and between which a stop is noticed. On a disk
// whose metadata is not cached, this many reads are in flight at once per walker thread.
constexpr unsigned kBatch = 64;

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

Attributes from_statx(const struct statx& sx) {
  Attributes out;
  out.is_link = S_ISLNK(sx.stx_mode);
  out.is_folder = S_ISDIR(sx.stx_mode);
  out.size = sx.stx_size;
  out.has_mtime = unix_ms(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, out.mtime_ms);
  return out;
}

// One statx, relative to the open folder and without following links. Falls back to fstatat on
// kernels without statx.
bool read_attributes(int folder_fd, const char* name, Attributes& out) {
  static std::atomic<bool> statx_missing{false};
  if (!statx_missing.load(std::memory_order_relaxed)) {
    struct statx sx;
    if (::statx(folder_fd, name, kStatxFlags, kStatxMask, &sx) == 0) {
      out = from_statx(sx);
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

int to_fd(FolderHandle handle) {
  return static_cast<int>(handle);
}

// The attributes of one batch of entries, read or not.
struct Batch {
  std::array<const char*, kBatch> names;
  std::array<Attributes, kBatch> attributes;
  std::array<bool, kBatch> read;
  unsigned count = 0;
};

#if KITBENCH_HAVE_LIBURING
// A walker thread's io_uring, through which a whole batch of statx requests is in flight at
// once, so that a disk whose metadata is not cached always has reads queued.
class StatxRing {
 public:
  // Null where the kernel has no io_uring, forbids it (kernel.io_uring_disabled) or cannot statx
  // through it; the lister then makes one system call per entry.
  static std::unique_ptr<StatxRing> open() {
    auto ring = std::unique_ptr<StatxRing>(new StatxRing);
    if (io_uring_queue_init(kBatch, &ring->ring_, 0) != 0) return nullptr;
    ring->open_ = true;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring->ring_);
    const bool statx = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_STATX);
    io_uring_free_probe(probe);
    if (!statx) return nullptr;
    return ring;
  }

  ~StatxRing() {
    if (open_) io_uring_queue_exit(&ring_);
  }
  StatxRing(const StatxRing&) = delete;
  StatxRing& operator=(const StatxRing&) = delete;

  // Reads the batch's attributes relative to `folder_fd` and waits for all of them. Marks an
  // entry read only when its statx succeeded. Answers false when the ring failed, and is not
  // used again then: the entries it did not answer are read one call at a time.
  bool read(int folder_fd, Batch& batch) {
    for (unsigned i = 0; i < batch.count; ++i) {
      io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
      io_uring_prep_statx(sqe, folder_fd, batch.names[i], kStatxFlags, kStatxMask, &results_[i]);
      io_uring_sqe_set_data64(sqe, i);
    }
    int submitted;
    do {
      submitted = io_uring_submit_and_wait(&ring_, batch.count);
    } while (submitted == -EINTR);
    for (int seen = 0; seen < submitted;) {
      io_uring_cqe* cqe;
      const int waited = io_uring_wait_cqe(&ring_, &cqe);
      if (waited == -EINTR || waited == -EAGAIN || waited == -EBUSY) continue;
      if (waited < 0) return false;
      unsigned head;
      unsigned answered = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        const auto i = static_cast<unsigned>(io_uring_cqe_get_data64(cqe));
        batch.read[i] = cqe->res == 0;
        if (batch.read[i]) batch.attributes[i] = from_statx(results_[i]);
        ++answered;
      }
      io_uring_cq_advance(&ring_, answered);
      seen += static_cast<int>(answered);
    }
    return submitted == static_cast<int>(batch.count);
  }

 private:
  StatxRing() = default;

  io_uring ring_{};
  bool open_ = false;
  std::array<struct statx, kBatch> results_;
};
#else
// Built without liburing: every entry's attributes are read with a system call of its own.
class StatxRing {
 public:
  static std::unique_ptr<StatxRing> open() { return nullptr; }
  bool read(int, Batch&) { return false; }
};
#endif

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether an entry's attributes must be read: folders and links are known from the listing.
bool needs_attributes(const char* name, unsigned char type) {
  return type != DT_DIR && type != DT_LNK && !is_dot_or_dot_dot(name);
}

}  // namespace

// The walker thread's buffer for getdents64 and its statx ring, and the root's path to open
// folders from.
struct DirectoryLister::State {
  State(const std::string& root_path, bool queue_reads)
      : root(root_path),
        buffer(std::make_unique_for_overwrite<char[]>(kListingBuffer)),
        ring(queue_reads ? StatxRing::open() : nullptr) {}

  const std::string& root;
  std::unique_ptr<char[]> buffer;
  std::unique_ptr<StatxRing> ring;
  Batch batch;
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

  // Reads the attributes of the batch's entries: through the ring when there is one, else (and
  // for whatever the ring left unanswered) one statx each.
  void read_batch(int fd) {
    batch.read.fill(false);
    if (batch.count == 0) return;
    if (ring != nullptr && !ring->read(fd, batch)) ring.reset();
    if (ring != nullptr) return;
    for (unsigned i = 0; i < batch.count; ++i) {
      if (!batch.read[i]) batch.read[i] = read_attributes(fd, batch.names[i], batch.attributes[i]);
    }
  }
};

std::size_t DirectoryLister::handle_budget(std::size_t requested) {
  if (requested != SIZE_MAX) return requested;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
  // Leave most descriptors to the rest of the process.
  return std::min<std::size_t>(256, static_cast<std::size_t>(limit.rlim_cur / 8));
}

void DirectoryLister::lower_thread_priority() {
  // The nice value is the calling thread's own on Linux; failing to lower it only costs
  // responsiveness.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWalkerNice);
}

void DirectoryLister::close(FolderHandle handle) {
  ::close(to_fd(handle));
}

DirectoryLister::DirectoryLister(const std::string& root, bool queue_reads)
    : state_(std::make_unique<State>(root, queue_reads)) {}

DirectoryLister::~DirectoryLister() = default;

bool DirectoryLister::queues_reads() const {
  return state_->ring != nullptr;
}

FolderHandle DirectoryLister::open(const Folder& folder, FolderHandle parent) {
  // The root may itself be a link to a folder; that one is followed.
  if (folder.parent == nullptr)
    return ::open(state_->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent == kNoFolderHandle) return state_->reopen_from_root(folder);
  return ::openat(to_fd(parent), folder.name, kFolderFlags);
}

namespace {

struct Record {
  const char* name;
  unsigned char type;
  unsigned short size;
};

Record record_at(const char* at) {
  Record record;
  std::memcpy(&record.size, at + offsetof(dirent64, d_reclen), sizeof record.size);
  record.type = static_cast<unsigned char>(at[offsetof(dirent64, d_type)]);
  record.name = at + offsetof(dirent64, d_name);
  return record;
}

}  // namespace

// Each buffer of entries from getdents64 is taken in batches: the attributes of a batch's
// entries are read together, then the entries are added in listing order.
void DirectoryLister::list(FolderHandle handle, ListingSink& sink) {
  State& state = *state_;
  Batch& batch = state.batch;
  const int fd = to_fd(handle);
  char* const buffer = state.buffer.get();
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, kListingBuffer);
    // 0 is the end; an error ends the listing too, since reading on would fail the same way.
    if (got <= 0) break;
    const char* const end = buffer + got;
    for (const char* at = buffer; at < end;) {
      if (sink.stopped()) return;
      const char* const first = at;
      batch.count = 0;
      for (; at < end && batch.count < kBatch; at += record_at(at).size) {
        const Record record = record_at(at);
        if (needs_attributes(record.name, record.type)) batch.names[batch.count++] = record.name;
      }
      state.read_batch(fd);
      unsigned next = 0;
      for (const char* r = first; r < at; r += record_at(r).size) {
        const Record record = record_at(r);
        if (record.type == DT_DIR && !is_dot_or_dot_dot(record.name)) {
          sink.add_folder(record.name);
          continue;
        }
        if (!needs_attributes(record.name, record.type)) continue;  // ".", "..", links
        const unsigned i = next++;
        const Attributes& attributes = batch.attributes[i];
        // Unreadable entries are left out; links are skipped, never followed.
        if (!batch.read[i] || attributes.is_link) continue;
        if (attributes.is_folder) {
          sink.add_folder(record.name);
        } else {
          sink.add_file(record.name, attributes.size,
                        attributes.has_mtime ? std::optional(attributes.mtime_ms) : std::nullopt);
        }
      }
    }
    sink.report_files();
  }
}

}  // namespace kitbench::scan
