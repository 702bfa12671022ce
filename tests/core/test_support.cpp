/*
 * Implements the test helpers: a uniquely named temporary folder that is removed on destruction,
 * file read, write and make helpers, an event sink that records under a mutex, and a fake hotkey
 * service. Per-platform code sets file times, reads allocation sizes and raw listing order, and
 * gives the OS error texts the tests expect. On Linux, checks that need privileges run in forked
 * children: one gives up root, another enters private mount (and, when needed, user) namespaces
 * and mounts a tmpfs of a given size. Both return the child's exit status, or 99 when it did not
 * exit normally. On Windows those helpers run the body directly or answer kNoPrivateMount, and
 * checks_must_run is false there.
 */
#include "test_support.h"

#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/files/utf8_path.h"
#include "core/os/os_error.h"

namespace kitbench::testing {

// The name joins a random number with a counter shared by every TempFolder in the process. The
// attempt suffix then grows until create_directory makes a folder that did not exist; other
// failures throw instead of looping.
TempFolder::TempFolder() {
  static std::atomic<unsigned> made{0};
  std::random_device random;
  const std::string tag = std::to_string(random()) + "-" + std::to_string(made++);
  for (int attempt = 0;; ++attempt) {
    path_ = std::filesystem::temp_directory_path() /
            ("kitbench-test-" + tag + "-" + std::to_string(attempt));
    // create_directory answers false for a folder that is already there: another name then.
    if (std::filesystem::create_directory(path_)) break;
  }
}

// Every error is ignored so that the destructor never throws.
TempFolder::~TempFolder() {
  std::error_code ignored;
  // Restore permissions a test may have taken away so everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Symlinks are skipped so that a link's target outside the folder keeps its permissions. A
    // folder's rights are restored when its entry is reached, before increment descends into it,
    // so folders without read or search rights can still be walked.
    if (!it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void make_file(const std::filesystem::path& path, std::uintmax_t size) {
  // Small files are written, so that making thousands of them costs one opening each.
  constexpr std::uintmax_t kWritten = 4096;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Sizes up to 4096 bytes are written out as 'x' characters. Larger files are created empty and
    // then extended with resize_file after the stream is closed, which leaves them sparse where
    // the file system allows.
    if (size <= kWritten) out << std::string(static_cast<std::size_t>(size), 'x');
    // Checked after the write, so a failed open or a failed write both throw.
    if (!out) throw std::runtime_error("cannot create " + path_to_utf8(path));
  }
  if (size > kWritten) std::filesystem::resize_file(path, size);
}

void RecordingEventSink::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(event), std::move(payload_json));
}

std::vector<std::pair<std::string, std::string>> RecordingEventSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// Each call is recorded in order as "register <notation>", the form the shortcut test compares
// against. A combination owned elsewhere or already held fails, and so does registering the same
// one twice.
MaybeError FakeHotkeyService::register_combination(const std::string& notation) {
  calls.push_back("register " + notation);
  if (taken.contains(notation) || held.contains(notation)) {
    return "HotKey already registered: " + notation;
  }
  held.insert(notation);
  return std::nullopt;
}

MaybeError FakeHotkeyService::unregister_combination(const std::string& notation) {
  calls.push_back("unregister " + notation);
  // Fails when the combination is not held; otherwise it is released and can be registered again.
  if (held.erase(notation) == 0) return "not registered: " + notation;
  return std::nullopt;
}

#ifdef _WIN32

void set_modification_time(const std::filesystem::path& path, std::int64_t seconds,
                           long nanoseconds) {
  // 100-nanosecond steps since 1601.
  const std::int64_t steps = 116'444'736'000'000'000 + seconds * 10'000'000 + nanoseconds / 100;
  // FILETIME takes the 64-bit count as its low 32 bits, then its high 32 bits.
  const FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders as well as files.
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Only the last-write time is passed; the creation and access times stay as they are.
  const bool set = file != INVALID_HANDLE_VALUE && ::SetFileTime(file, nullptr, nullptr, &time);
  // The handle is closed before any throw, so a failure does not leak it.
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!set) throw std::runtime_error("cannot set the time of " + path_to_utf8(path));
}

std::uint64_t allocated_bytes(const std::filesystem::path& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILE_STANDARD_INFO info{};
  const bool read = file != INVALID_HANDLE_VALUE &&
                    ::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!read) throw std::runtime_error("cannot read the allocation of " + path_to_utf8(path));
  // AllocationSize is the space reserved on disk, which can differ from the file's length, as for
  // a sparse file.
  return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

std::vector<std::string> listing_order(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  // The "*" pattern matches every entry in the folder.
  const HANDLE find = ::FindFirstFileW((folder / "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot list " + path_to_utf8(folder));
  do {
    const std::wstring name = data.cFileName;
    // Names are kept in the order FindNextFileW returns them and are converted from UTF-16 to
    // UTF-8.
    if (name != L"." && name != L"..") names.push_back(path_to_utf8(name));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

std::string os_failure_text(OsFailure failure) {
  switch (failure) {
    case OsFailure::access_denied:
    case OsFailure::is_a_folder:
      // Windows reports both of these failures as access denied, so both get the same text.
      return os_error_text(ERROR_ACCESS_DENIED);
    case OsFailure::file_exists:
      return os_error_text(ERROR_FILE_EXISTS);
    case OsFailure::invalid_argument:
      return os_error_text(ERROR_INVALID_PARAMETER);
    case OsFailure::under_a_file:
      return os_error_text(ERROR_PATH_NOT_FOUND);
  }
  // Reached only for a value outside the listed enumerators; it answers an empty string.
  return {};
}

int run_without_root(const std::function<int()>& body) {
  // Runs in this process, and the body's return value stands in place of a child's exit status.
  return body();
}

int run_in_small_file_system(const std::filesystem::path&, std::size_t,
                             const std::function<int()>&) {
  return kNoPrivateMount;
}

bool remount_read_only(const std::filesystem::path&) {
  return false;
}

bool checks_must_run() {
  return false;
}

#else

namespace {

// Whether this process runs in a chroot: its "/" is no mount point, so no mount can be made
// private there, and no small file system mounted.
bool in_chroot() {
  // Reads one mount per line; the fifth field is the mount point.
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  bool listed = false;
  while (std::getline(mounts, line)) {
    listed = true;
    // Fields: id, parent, major:minor, root, mount point, ...
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    fields >> id >> parent >> device >> root >> mount_point;
    if (mount_point == "/") return false;
  }
  // If the file cannot be read, nothing is listed and this answers false, so the process is not
  // treated as being in a chroot.
  return listed;  // mounts listed, and none of them at "/"
}

}  // namespace

bool checks_must_run() {
  const char* must = std::getenv("KITBENCH_CHECKS_MUST_RUN");
  // Only the exact value "1" counts; any other value, or no variable at all, means false.
  return must != nullptr && std::string_view(must) == "1" && !in_chroot();
}

void set_modification_time(const std::filesystem::path& path, std::int64_t seconds,
                           long nanoseconds) {
  // Both the access time and the modification time get the same value.
  const timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                             {static_cast<time_t>(seconds), nanoseconds}};
  // AT_FDCWD resolves a relative path against the working directory, and flag 0 follows a symlink
  // to its target.
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

std::uint64_t allocated_bytes(const std::filesystem::path& path) {
  struct stat st;
  // lstat reports on a symlink itself rather than on its target.
  if (::lstat(path.c_str(), &st) != 0) {
    throw std::runtime_error("cannot read the allocation of " + path.string());
  }
  // st_blocks is counted here in 512-byte units, whatever the file system's own block size.
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

std::vector<std::string> listing_order(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + folder.string());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string os_failure_text(OsFailure failure) {
  switch (failure) {
    case OsFailure::access_denied:
      return "Permission denied (os error 13)";
    case OsFailure::file_exists:
      return "File exists (os error 17)";
    case OsFailure::invalid_argument:
      return "Invalid argument (os error 22)";
    case OsFailure::under_a_file:
      return "Not a directory (os error 20)";
    case OsFailure::is_a_folder:
      return "Is a directory (os error 21)";
  }
  return {};
}

int run_without_root(const std::function<int()>& body) {
  // If the process is root, the child gives up its group before its user, because after setuid it
  // could no longer change its group. It exits with 90 if either call fails. When not root, the
  // body runs under the same user. _exit skips the exit handlers and the stdio buffers copied from
  // the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that ends by a signal, not by exiting, gives 99.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

bool finishes_within(std::chrono::seconds deadline, const std::filesystem::path& fifo,
                     const std::function<void()>& body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(deadline) == std::future_status::ready) return true;
  // Opening a FIFO for reading and writing does not block and supplies both ends, so a body
  // blocked opening either end is let through.
  const int both_ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  done.wait_for(std::chrono::seconds(5));  // a writer finishes while the read end is open
  // Closing the last writer lets a reader of the FIFO see end of file and return.
  if (both_ends >= 0) ::close(both_ends);  // a reader sees the end of the data
  // Returns only after the body has ended, because the future's destructor would wait for it
  // anyway.
  done.wait();
  return false;
}

namespace {

// The stream is closed before it is checked, so an error while flushing also gives false.
bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Gives the child the right to mount: a mount namespace of its own, and as an ordinary user a
// user namespace in which it is root.
bool enter_private_mount_namespace() {
  // Root already has the right to mount and needs only a mount namespace of its own.
  if (::getuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  // An ordinary user must write "deny" to setgroups before it may write gid_map. Each map makes
  // this user's real id count as id 0 inside the new namespace, and maps only that one id.
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
         write_text("/proc/self/setgroups", "deny") &&
         write_text("/proc/self/uid_map", "0 " + uid + " 1") &&
         write_text("/proc/self/gid_map", "0 " + gid + " 1");
}

}  // namespace

int run_in_small_file_system(const std::filesystem::path& folder, std::size_t bytes,
                             const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The tmpfs size is passed in bytes. If the namespace, the private remount of "/" or the tmpfs
    // mount fails, the child exits with kNoPrivateMount before the body runs.
    const std::string options = "size=" + std::to_string(bytes);
    // Private first, so the mount never shows outside the child.
    if (!enter_private_mount_namespace() ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      ::_exit(kNoPrivateMount);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Answers 99 for a child killed by a signal, as run_without_root does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

bool remount_read_only(const std::filesystem::path& folder) {
  // MS_REMOUNT changes the flags of the mount already on the folder; this works only where the
  // process may mount, as inside run_in_small_file_system's child.
  return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

#endif

}  // namespace kitbench::testing
