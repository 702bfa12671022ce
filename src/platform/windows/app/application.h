#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>

#include "platform/windows/hotkey/hotkey_service.h"
#include "platform/windows/webview/page_view.h"
#include "platform/windows/window/main_window.h"
#include "shell/command_router.h"

namespace kitbench::windows_app {

// The parts of a running application a test harness reaches; all main thread only.
struct RunningApp {
  windows_shell::MainWindow* window;
  shell::BridgeRouter* router;
  windows_shell::HotkeyService* hotkeys;
  HWND tray_window;  // the tray icon's own window (the icon's id there is TrayIcon::kIconId)
  std::filesystem::path config_folder;
};

// Points where a test harness joins the real application; the shipped executable uses none.
struct AppHooks {
  // Makes the web view; by default the WebView2 one.
  windows_shell::PageViewFactory make_view;
  // Called on the main thread once the set-up sequence has finished.
  std::function<void(const RunningApp&)> on_running;
};

// Builds the shell, runs the message loop and the set-up sequence; returns the exit status.
int run_application(const AppHooks& hooks = {});

}  // namespace kitbench::windows_app
