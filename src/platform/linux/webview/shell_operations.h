#pragma once

#include <string>

#include "platform/linux/hotkey/keyboard_hold.h"
#include "platform/linux/hotkey/session_hotkeys.h"
#include "platform/linux/window/main_window.h"
#include "shell/command_router.h"

namespace kitbench::linux_shell {

// The identity app.info reports.
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// The shell's own bridge operations (window, dialog, opener, app information, and for the
// settings view the global shortcuts held and the keyboard), run on the main thread where the
// window lives.
class ShellOperations final : public shell::ShellOperationRunner {
 public:
  ShellOperations(MainWindow& window, AppInfo info, const SessionHotkeys& hotkeys)
      : window_(window), info_(std::move(info)), hotkeys_(hotkeys), keyboard_(window) {}

  void run(const std::string& operation, const std::string& args_json,
           shell::AnswerCallback done) override;

 private:
  MainWindow& window_;
  AppInfo info_;
  const SessionHotkeys& hotkeys_;
  KeyboardHold keyboard_;
};

}  // namespace kitbench::linux_shell
