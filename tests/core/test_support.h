#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/host_ports.h"

namespace kitbench::testing {

// A fresh folder under the system temp folder, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Makes a file of `size` bytes, sparse where the file system allows. Throws when it cannot.
void make_file(const std::filesystem::path& path, std::uintmax_t size);
// Sets a file's last-write time to `seconds` and `nanoseconds` after 1970 (before it for
// negative seconds), to the system's own precision.
void set_modification_time(const std::filesystem::path& path, std::int64_t seconds,
                           long nanoseconds);
// Bytes the file system allocated for a file, as the system itself reports them for the open
// file (stat's blocks; on Windows the file's standard information).
std::uint64_t allocated_bytes(const std::filesystem::path& path);
// The names in `folder` as UTF-8, in the order the system's listing gives them; "." and ".."
// left out.
std::vector<std::string> listing_order(const std::filesystem::path& folder);

// Failures the tests provoke, and the text os_error_text gives for each, in this system's words
// and codes.
enum class OsFailure {
  access_denied,     // a read-only file written to
  file_exists,       // a file copied onto itself
  invalid_argument,  // a folder where a file should be
  under_a_file,      // a folder made inside a file
  is_a_folder,       // a folder where the settings file should be
};
std::string os_failure_text(OsFailure failure);

// Records every event; safe to call from several threads.
class RecordingEventSink final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override;
  std::vector<std::pair<std::string, std::string>> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

// Registers any combination not listed as taken; records what is held.
class FakeHotkeyService final : public HotkeyService {
 public:
  MaybeError register_combination(const std::string& notation) override;
  MaybeError unregister_combination(const std::string& notation) override;

  std::set<std::string> taken;  // held by "another program"
  std::set<std::string> held;   // held by us
  std::vector<std::string> calls;
};

// Runs `body` in a child process that has given up root, so that file permissions apply even
// when the tests run as root. Returns the child's exit status. Windows has no root to give up
// (and a read-only file stops administrators too): there `body` runs here and now.
int run_without_root(const std::function<int()>& body);

#ifndef _WIN32
// Runs `body` on another thread and answers whether it finished within `deadline`. A call still
// blocked on the FIFO at `fifo` by then is released by opening the FIFO from both ends, so that
// the test fails instead of hanging.
bool finishes_within(std::chrono::seconds deadline, const std::filesystem::path& fifo,
                     const std::function<void()>& body);
#endif

// Whether every check must run: the test command says so (KITBENCH_CHECKS_MUST_RUN=1), and then
// a check that needs root or a private mount is a failure where it cannot run, not a skip. Never
// on Windows, where such checks cannot exist, nor in a chroot, where no mount can be made private.
bool checks_must_run();

// Ends a test that cannot run here: a skip by hand, a failure under the test command.
#define KITBENCH_CANNOT_RUN_HERE(reason)                                                  \
  do {                                                                                    \
    if (::kitbench::testing::checks_must_run()) FAIL() << (reason) << " (must run here)"; \
    GTEST_SKIP() << (reason);                                                             \
  } while (false)

// The exit status run_in_small_file_system answers when it cannot mount one here.
inline constexpr int kNoPrivateMount = 77;

// Runs `body` in a child process that sees a tmpfs of `bytes` bytes mounted on `folder`, in a
// mount namespace of its own (with a user namespace when not root), so that the test can fill
// a real file system. Returns the child's exit status, or kNoPrivateMount (always on Windows).
int run_in_small_file_system(const std::filesystem::path& folder, std::size_t bytes,
                             const std::function<int()>& body);

// Inside run_in_small_file_system's body: makes the small file system read-only, so that even
// root cannot write there. False where that cannot be done (always on Windows).
bool remount_read_only(const std::filesystem::path& folder);

}  // namespace kitbench::testing
