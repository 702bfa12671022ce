#include "core/os/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "core/os/os_error.h"
#include "core/settings/temporary_name.h"
#include "platform/linux/os/file_descriptor.h"

namespace kitbench {

namespace {

namespace fs = std::filesystem;

// Where the file system keeps extended attributes, each temporary also carries this one, so that
// only a file this program made is ever taken for a stale temporary.
constexpr const char* kTemporaryMark = "user.kitbench.save";
// A temporary is stale only once older than this: a save lives a moment, and one just created
// may not hold its lock yet.
constexpr auto kStaleAfter = std::chrono::seconds(30);

int write_all(int fd, std::string_view bytes) {
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a save replaces: `path` itself, or the file a symbolic link there leads to. A link is
// followed only when the link and that file both belong to the user we run as and that file is
// a regular one, and never when we run as root: root owns every system file, so there the owner
// cannot tell a settings file from /etc/passwd. Any other link is refused with EACCES, so a
// planted link cannot turn a save into a write to somebody else's file. Answers 0 or the errno.
int resolve_target(const fs::path& path, fs::path& target) {
  target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
  const uid_t self = ::geteuid();
  struct stat file {};
  if (self == 0 || link.st_uid != self || ::stat(path.c_str(), &file) != 0 ||
      !S_ISREG(file.st_mode) || file.st_uid != self) {
    return EACCES;
  }
  std::error_code error;
  target = fs::canonical(path, error);  // the rename must replace the file, not the link
  return error.value();
}

// The file about to be replaced, if there is one, opened for writing.
struct ExistingFile {
  FileDescriptor fd;
  mode_t mode = 0644;
};

// Opens the current file without blocking: a FIFO without a reader would otherwise hold the
// save, and with it the command worker, for good. Only a regular file passes; a folder answers
// EISDIR and anything else ENXIO, the system's own answer for a FIFO without a reader or a
// socket, given for every such kind so that it does not depend on another process. A file the
// user may not write fails here too and stays as it is (a rename would replace it regardless).
int open_existing(const fs::path& target, ExistingFile& existing) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISREG(status.st_mode)) return ENXIO;
  existing.fd =
      FileDescriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!existing.fd) return errno;
  if (::fstat(existing.fd.get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return ENXIO;  // swapped for something else since the lstat
  existing.mode = status.st_mode & 07777;
  return 0;
}

// Whether the open file carries our mark; on a file system without extended attributes the name
// alone has to do.
bool carries_our_mark(int fd) {
  char value[2];
  const ssize_t size = ::fgetxattr(fd, kTemporaryMark, value, sizeof value);
  if (size >= 0) return size == 1 && value[0] == '1';
  return errno == ENOTSUP;
}

bool is_old_enough(const struct stat& status) {
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(status.st_mtim.tv_sec) +
          std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
  return std::chrono::system_clock::now() - modified >= kStaleAfter;
}

// Removes `candidate` when it is a temporary that an interrupted save of ours left: a regular
// file (not a link) owned by the user we run as, carrying our mark, old enough and not locked by
// a save still running.
void remove_if_stale(const fs::path& candidate) {
  const FileDescriptor fd(
      ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_uid != ::geteuid() || !carries_our_mark(fd.get()) || !is_old_enough(opened) ||
      ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    return;
  }
  // Only while the name still leads to the file just checked.
  struct stat named {};
  if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    ::unlink(candidate.c_str());
  }
}

void remove_stale_temporaries(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string base = target.filename().native();
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (is_temporary_name(it->path().filename().native(), base)) remove_if_stale(it->path());
  }
}

// Writes a sibling temporary, flushes it and renames it over `target`. Answers -1 when no
// temporary can be created there (the caller then writes in place), else 0 or the errno.
int write_through_temporary(const fs::path& target, std::string_view bytes, mode_t mode) {
  std::string name =
      (target.parent_path() /
       temporary_name(target.filename().native(), std::string(kTemporaryRandomLength, 'X')))
          .native();
  FileDescriptor fd(::mkstemps(name.data(), static_cast<int>(kTemporarySuffix.size())));
  if (!fd) return -1;
  // Held until the rename, so another save's clean-up never takes this file for a stale one;
  // the mark comes after the lock, so a marked temporary is locked for as long as it is live.
  ::flock(fd.get(), LOCK_EX | LOCK_NB);
  ::fsetxattr(fd.get(), kTemporaryMark, "1", 1, 0);  // where the file system keeps attributes
  int code = write_all(fd.get(), bytes);
  if (code == 0 && (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0)) code = errno;
  if (code == 0 && ::rename(name.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) ::unlink(name.c_str());
  return code;
}

// The plain truncate-and-write, for a folder where no sibling file can be created.
int write_in_place(const fs::path& target, ExistingFile& existing, std::string_view bytes) {
  if (!existing.fd) {
    existing.fd = FileDescriptor(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!existing.fd) return errno;
  }
  if (::ftruncate(existing.fd.get(), 0) != 0) return errno;
  if (const int code = write_all(existing.fd.get(), bytes)) return code;
  return existing.fd.close();
}

}  // namespace

MaybeError create_folders(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) return os_error_text(error);
  return std::nullopt;
}

std::optional<std::string> read_regular_file(const fs::path& path, std::uintmax_t max_bytes) {
  // Opened without blocking, for a FIFO without a writer would hold the read forever.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > max_bytes) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return std::nullopt;  // it grew
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

MaybeError replace_file(const fs::path& path, std::string_view bytes) {
  fs::path target;
  if (const int code = resolve_target(path, target)) return os_error_text(code);
  ExistingFile existing;
  if (const int code = open_existing(target, existing)) return os_error_text(code);
  remove_stale_temporaries(target);
  int code = write_through_temporary(target, bytes, existing.mode);
  if (code < 0) code = write_in_place(target, existing, bytes);
  if (code != 0) return os_error_text(code);
  return std::nullopt;
}

}  // namespace kitbench
