#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kitbench::host {

// What the tray icon shows: tooltip, the two menu items' texts and the icon (may be null).
struct TrayLook {
  std::wstring tooltip;
  std::wstring show_label;
  std::wstring pause_label;
  std::wstring resume_label;
  std::wstring quit_label;
  HICON icon = nullptr;
};

// What its clicks do: a left-button release and the first menu item toggle the window, the
// second pauses or resumes the clipboard recording, the third quits. All run on the main thread.
struct TrayActions {
  std::function<void()> toggle;
  std::function<void()> toggle_pause;
  std::function<void()> quit;
};

// The notification-area icon (Shell_NotifyIconW) with its three-item menu on the right button.
// It lives on a hidden top-level window of its own, which also hears "TaskbarCreated" and then
// adds the icon again (the shell restarted). Main thread only.
class TrayIcon {
 public:
  // The icon and its menu, or the reason they could not be created.
  static std::variant<std::unique_ptr<TrayIcon>, std::string> create(TrayLook look,
                                                                     TrayActions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Takes the icon off the notification area.
  void remove();
  // Whether the notification area shows the icon now.
  bool shown() const { return added_; }
  // The pause item says "resume" while `paused`, else "pause".
  void show_paused(bool paused);
  // New texts for the tooltip and the menu (another language was chosen).
  void show_text(std::wstring tooltip, std::wstring show_label, std::wstring pause_label,
                 std::wstring resume_label, std::wstring quit_label);
  // The hidden window the shell sends the icon's events to, and the icon's id there.
  HWND window() const { return window_; }
  static constexpr UINT kIconId = 1;
  // The message the shell sends the icon's mouse events with.
  static constexpr UINT kCallbackMessage = WM_APP + 20;
  // The menu items' command ids.
  static constexpr UINT kShowItem = 1;
  static constexpr UINT kQuitItem = 2;
  static constexpr UINT kPauseItem = 3;

 private:
  TrayIcon(TrayLook look, TrayActions actions)
      : look_(std::move(look)), actions_(std::move(actions)) {}
  bool add();
  void show_menu();
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  TrayLook look_;
  TrayActions actions_;
  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  UINT taskbar_created_ = 0;
  bool added_ = false;
  bool paused_ = false;
};

}  // namespace kitbench::host
