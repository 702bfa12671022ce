#pragma once

#include "platform/windows/hotkey/hotkey_service.h"
#include "platform/windows/window/main_window.h"
#include "shell/shell_operations.h"

namespace kitbench::windows_shell {

// The shell's own operations carried out with Win32: the window, the common folder dialog,
// ShellExecute and Explorer, and the registered hot keys.
class Win32ShellHost final : public shell::ShellHost {
 public:
  Win32ShellHost(MainWindow& window, HotkeyService& hotkeys) : window_(window), hotkeys_(hotkeys) {}

  void minimize() override { window_.minimize(); }
  void toggle_maximize() override { window_.toggle_maximize(); }
  void start_dragging() override { window_.start_dragging(); }
  // The window goes on a later turn of the loop.
  void close_later() override { window_.close(); }
  void pick_folder(const std::string& start_folder,
                   std::function<void(shell::FolderChoice)> done) override;
  void reveal_item(const std::string& path, Done done) override;
  void open_url(const std::string& url, Done done) override;
  std::vector<std::string> registered_shortcuts() const override { return hotkeys_.registered(); }
  // Only this process's own combinations reach the page instead of toggling the window:
  // Windows gives a hot key another program registered precedence over the focused window.
  MaybeError hold_keyboard() override {
    hotkeys_.suspend();
    return std::nullopt;
  }
  void release_keyboard() override { hotkeys_.resume(); }

 private:
  MainWindow& window_;
  HotkeyService& hotkeys_;
};

}  // namespace kitbench::windows_shell
