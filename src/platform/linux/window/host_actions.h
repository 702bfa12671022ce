/*
 * DesktopActions answers bridge::HostActions by handing each request to one member: window
 * commands to MainWindow, the held shortcuts to SessionHotkeys, keyboard capture to KeyboardHold,
 * start-at-login to LoginAutostart, and the clipboard to the latest session reading. The window
 * and hotkeys are borrowed by reference and must outlive this object; the keyboard hold and
 * autostart are owned by it.
 */
#pragma once

#include "bridge/host_operations.h"
#include "platform/linux/clipboard/session_clipboard.h"
#include "platform/linux/hotkey/keyboard_hold.h"
#include "platform/linux/hotkey/session_hotkeys.h"
#include "platform/linux/system/login_autostart.h"
#include "platform/linux/window/main_window.h"

namespace kitbench::host {

// The host's own operations for the page, carried out with GTK, the desktop's file manager and
// opener, and the session's shortcuts.
class DesktopActions final : public bridge::HostActions {
 public:
  DesktopActions(MainWindow& window, const SessionHotkeys& hotkeys)
      : window_(window),
        hotkeys_(hotkeys),
        keyboard_(window),
        autostart_(LoginAutostart::for_this_session()) {}

  void minimize() override { window_.minimize(); }
  void toggle_maximize() override { window_.toggle_maximize(); }
  void start_dragging() override { window_.start_dragging(); }
  void close_later() override;
  void pick_folder(const std::string& start_folder,
                   std::function<void(bridge::FolderChoice)> done) override;
  void save_file(const std::string& suggested_name,
                 std::function<void(bridge::FileChoice)> done) override;
  void reveal_item(const std::string& path, Done done) override;
  void open_url(const std::string& url, Done done) override;
  std::vector<std::string> registered_shortcuts() const override { return hotkeys_.registered(); }
  bridge::WindowControls window_controls() const override;
  // hold_keyboard reports failure as a MaybeError from KeyboardHold; release_keyboard is its
  // counterpart.
  MaybeError hold_keyboard() override { return keyboard_.hold(); }
  void release_keyboard() override { keyboard_.release(); }
  bool starts_at_login() const override { return autostart_.enabled(); }
  MaybeError set_start_at_login(bool enabled) override { return autostart_.set_enabled(enabled); }
  // Nothing is cached here; each call asks for the latest session clipboard reading.
  ClipboardReading current_clipboard() const override { return latest_session_clipboard_reading(); }

 private:
  MainWindow& window_;
  const SessionHotkeys& hotkeys_;
  KeyboardHold keyboard_;
  LoginAutostart autostart_;
};

}  // namespace kitbench::host
