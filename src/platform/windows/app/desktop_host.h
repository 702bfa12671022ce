#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/host.h"
#include "platform/windows/hotkey/session_hotkeys.h"
#include "platform/windows/webview/page_view.h"
#include "platform/windows/window/page_window.h"
#include "platform/windows/window/single_instance.h"

namespace kitbench::host {

// The application's services on Windows: the thread's message loop, a Win32 window with the
// WebView2 view, RegisterHotKey, the clipboard listener, the notification-area icon and a
// session-wide mutex for the one-copy check.
class DesktopHost final : public app::Host {
 public:
  // `make_view` makes the web view; by default the WebView2 one (a test passes a stand-in).
  explicit DesktopHost(PageViewFactory make_view = {});
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  MaybeError initialise() override;
  app::InstanceClaim claim_single_instance() override;
  app::MainLoop& loop() override { return *loop_; }
  kitbench::HotkeyService& hotkeys() override { return *hotkeys_; }
  std::variant<std::unique_ptr<app::PageWindow>, std::string> create_window(
      const app::WindowLook& look) override;
  ConfigFolder config_folder(const char* identifier) override;
  MaybeError start_clipboard_watcher(EventSink& events) override;
  std::variant<std::unique_ptr<app::Tray>, std::string> create_tray(
      const app::TrayText& text, std::function<void()> quit,
      std::function<void()> toggle_pause) override;

  // For a test harness, main thread only: the window while it lives, the shortcut service, and
  // the tray icon's own window once the tray is up (the icon's id there is TrayIcon::kIconId).
  MainWindow* main_window() const { return window_; }
  SessionHotkeys& hotkey_service() { return *hotkeys_; }
  HWND tray_window() const { return tray_window_; }

 private:
  PageViewFactory make_view_;
  std::unique_ptr<app::MainLoop> loop_;
  std::unique_ptr<SessionHotkeys> hotkeys_;
  std::unique_ptr<SingleInstance> instance_;
  MainWindow* window_ = nullptr;
  HWND tray_window_ = nullptr;
};

}  // namespace kitbench::host
