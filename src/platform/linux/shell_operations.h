#pragma once

#include <string>

#include "platform/linux/bridge_answer.h"
#include "platform/linux/main_window.h"

namespace kitbench::linux_shell {

// The identity app.info reports.
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// The shell's own bridge operations (window, dialog, opener, app information), run on the main
// thread where the window lives.
class ShellOperations {
 public:
  ShellOperations(MainWindow& window, AppInfo info) : window_(window), info_(std::move(info)) {}

  void run(const std::string& operation, const std::string& args_json, AnswerCallback done);

 private:
  MainWindow& window_;
  AppInfo info_;
};

}  // namespace kitbench::linux_shell
