#pragma once

#include "bridge/host_operations.h"
#include "platform/windows/clipboard/clipboard_watcher.h"
#include "platform/windows/hotkey/session_hotkeys.h"
#include "platform/windows/system/login_autostart.h"
#include "platform/windows/window/main_window.h"

namespace kitbench::host {

// The host's own operations for the page, carried out with Win32: the window, the common folder
// dialog, ShellExecute and Explorer, and the registered hot keys.
class DesktopActions final : public bridge::HostActions {
 public:
  DesktopActions(MainWindow& window, SessionHotkeys& hotkeys)
      : window_(window), hotkeys_(hotkeys), autostart_(LoginAutostart::for_this_session()) {}

  void minimize() override { window_.minimize(); }
  void toggle_maximize() override { window_.toggle_maximize(); }
  void start_dragging() override { window_.start_dragging(); }
  // The window goes on a later turn of the loop.
  void close_later() override { window_.close(); }
  void pick_folder(const std::string& start_folder,
                   std::function<void(bridge::FolderChoice)> done) override;
  void save_file(const std::string& suggested_name,
                 std::function<void(bridge::FileChoice)> done) override;
  void reveal_item(const std::string& path, Done done) override;
  void open_url(const std::string& url, Done done) override;
  std::vector<std::string> registered_shortcuts() const override { return hotkeys_.registered(); }
  bridge::WindowControls window_controls() const override { return {}; }
  // Only this process's own combinations reach the page instead of toggling the window:
  // Windows gives a hot key another program registered precedence over the focused window.
  MaybeError hold_keyboard() override {
    hotkeys_.suspend();
    return std::nullopt;
  }
  void release_keyboard() override { hotkeys_.resume(); }
  bool starts_at_login() const override { return autostart_.enabled(); }
  MaybeError set_start_at_login(bool enabled) override { return autostart_.set_enabled(enabled); }
  ClipboardReading current_clipboard() const override { return latest_clipboard_reading(); }

 private:
  MainWindow& window_;
  SessionHotkeys& hotkeys_;
  LoginAutostart autostart_;
};

}  // namespace kitbench::host
