#pragma once

#include <string>

#include "platform/windows/hotkey/hotkey_service.h"
#include "platform/windows/window/main_window.h"
#include "shell/command_router.h"

namespace kitbench::windows_shell {

// The identity app.info reports.
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// The shell's own bridge operations (window, dialog, opener, app information, and for the
// settings view the global shortcuts held and the keyboard), run on the main thread.
class ShellOperations final : public shell::ShellOperationRunner {
 public:
  ShellOperations(MainWindow& window, AppInfo info, HotkeyService& hotkeys)
      : window_(window), info_(std::move(info)), hotkeys_(hotkeys) {}

  void run(const std::string& operation, const std::string& args_json,
           shell::AnswerCallback done) override;

 private:
  MainWindow& window_;
  AppInfo info_;
  HotkeyService& hotkeys_;
};

}  // namespace kitbench::windows_shell
