#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/shell/shell_services.h"

namespace kitbench::testing {

// A fresh folder under the system temp folder, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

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
// when the tests run as root. Returns the child's exit status.
int run_without_root(const std::function<int()>& body);

}  // namespace kitbench::testing
