#include "test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <random>
#include <sstream>

namespace kitbench::testing {

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("kitbench-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Restore permissions a test may have taken away so everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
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

void RecordingEventSink::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(event), std::move(payload_json));
}

std::vector<std::pair<std::string, std::string>> RecordingEventSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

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
  if (held.erase(notation) == 0) return "not registered: " + notation;
  return std::nullopt;
}

int run_without_root(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

bool finishes_within(std::chrono::seconds deadline, const std::filesystem::path& fifo,
                     const std::function<void()>& body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(deadline) == std::future_status::ready) return true;
  const int both_ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  done.wait_for(std::chrono::seconds(5));  // a writer finishes while the read end is open
  if (both_ends >= 0) ::close(both_ends);  // a reader sees the end of the data
  done.wait();
  return false;
}

namespace {

bool write_text(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Gives the child the right to mount: a mount namespace of its own, and as an ordinary user a
// user namespace in which it is root.
bool enter_private_mount_namespace() {
  if (::getuid() == 0) return ::unshare(CLONE_NEWNS) == 0;
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace kitbench::testing
