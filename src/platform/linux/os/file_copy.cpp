#include "core/os/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/linux/os/file_copy.h"
#include "platform/linux/os/file_descriptor.h"

namespace kitbench {

namespace {

// What one copy_file_range call may move; large enough that few calls are needed.
constexpr std::size_t kKernelChunk = 64 * 1024 * 1024;
constexpr std::size_t kBufferSize = 128 * 1024;

// The kernel's copy refuses these pairs of files (other file systems, devices, old kernels);
// reading and writing still works for them.
bool kernel_copy_unsupported(int code) {
  return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

int write_all(int fd, const char* bytes, std::size_t size) {
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int copy_by_reading(int in, int out) {
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (const int code = write_all(out, buffer.data(), static_cast<std::size_t>(n))) return code;
  }
}

std::error_code system_error(int code) {
  return {code, std::generic_category()};
}

// Opens `to` for writing without truncating it yet, so that a file that turns out to be `from`
// itself is left as it is. Opening does not block, should a FIFO appear there after the check.
int open_target(const std::filesystem::path& to, const struct stat& source, FileDescriptor& out) {
  struct stat existing {};
  if (::stat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return EINVAL;
  out = FileDescriptor(::open(to.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, S_IWUSR));
  struct stat target {};
  if (!out || ::fstat(out.get(), &target) != 0) return errno;
  if (!S_ISREG(target.st_mode)) return EINVAL;
  if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) return EEXIST;
  if (::ftruncate(out.get(), 0) != 0 || ::fchmod(out.get(), source.st_mode & 07777) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace

int copy_file_contents(int in, int out) {
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
    if (n > 0) continue;
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    // Both offsets have moved past what was copied, so reading and writing carries on there.
    if (kernel_copy_unsupported(errno)) return copy_by_reading(in, out);
    return errno;
  }
}

std::error_code copy_regular_file(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
  const FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat source {};
  if (!in || ::fstat(in.get(), &source) != 0) return system_error(errno);
  if (!S_ISREG(source.st_mode)) return system_error(EINVAL);
  FileDescriptor out;
  if (const int code = open_target(to, source, out)) return system_error(code);
  if (const int code = copy_file_contents(in.get(), out.get())) return system_error(code);
  return system_error(out.close());
}

}  // namespace kitbench
