#pragma once

#include <memory>
#include <string>

#include "app/host.h"
#include "platform/linux/hotkey/session_hotkeys.h"
#include "platform/linux/window/page_window.h"
#include "platform/linux/window/single_instance.h"

namespace kitbench::host {

// The application's services on a Linux desktop: GTK's main loop and window, WebKitGTK, the
// session's shortcut, clipboard and tray, and the session bus for the one-copy check.
class DesktopHost final : public app::Host {
 public:
  DesktopHost();
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  MaybeError initialise() override;
  app::InstanceClaim claim_single_instance() override;
  app::MainLoop& loop() override { return *loop_; }
  HotkeyService& hotkeys() override { return *hotkeys_; }
  std::variant<std::unique_ptr<app::PageWindow>, std::string> create_window(
      const app::WindowLook& look) override;
  ConfigFolder config_folder(const char* identifier) override;
  MaybeError start_clipboard_watcher(EventSink& events) override;
  std::variant<std::unique_ptr<app::Tray>, std::string> create_tray(
      const app::TrayText& text, std::function<void()> quit,
      std::function<void()> toggle_pause) override;

  // The window create_window made, while it lives; null before and after.
  MainWindow* main_window() const { return window_; }

 private:
  std::string launch_token_;
  std::unique_ptr<app::MainLoop> loop_;
  std::unique_ptr<SessionHotkeys> hotkeys_;
  std::unique_ptr<SingleInstance> instance_;
  MainWindow* window_ = nullptr;
};

}  // namespace kitbench::host
