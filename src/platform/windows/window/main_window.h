#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kitbench::host {

// The main window's compiled-in configuration; sizes in logical pixels (96 DPI).
struct WindowConfig {
  const wchar_t* title;
  int width;
  int height;
  int min_width;
  int min_height;
};

// The window class of the main window, by which a later launch finds it.
inline constexpr wchar_t kMainWindowClass[] = L"KitbenchMainWindow";

// The frameless main window: no system title bar or frame (the page draws its own), the
// system's drop shadow, resizing from a thin border at its edges, a minimum inner size scaled
// to the monitor's DPI, centred on the primary monitor's work area at creation. Its content (the
// web view) fills the client area inside that border. Main thread only.
class MainWindow {
 public:
  // `on_resize` gets the content's rectangle in client coordinates; `on_destroyed` runs once the
  // window has been destroyed (by a close request or by the system).
  MainWindow(const WindowConfig& config, std::function<void(RECT)> on_resize,
             std::function<void()> on_destroyed);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // False when the window could not be created.
  bool created() const { return hwnd_ != nullptr; }
  HWND hwnd() const { return hwnd_; }

  // Shows the window and gives it the focus.
  void show_and_focus();
  void hide();
  bool is_visible() const;
  void minimize();
  void toggle_maximize();
  // Asks the window to close, as the system's close button would.
  void close();
  // Asked on each close request (the page's close button, Alt+F4, the taskbar's close): while it
  // answers true the window hides instead of closing.
  void set_close_choice(std::function<bool()> hide_instead) {
    hide_instead_ = std::move(hide_instead);
  }
  // Moves the window with the mouse while its primary button stays down.
  void start_dragging();
  // Shows a hidden or minimised window and brings it to the foreground.
  void bring_forward();
  // The content's rectangle in client coordinates.
  RECT content_rect() const;
  // The scale of the window's monitor: 1.0 at 96 DPI.
  double scale() const;

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  int scaled(int logical) const;
  LRESULT hit_test(LPARAM lparam) const;

  WindowConfig config_;
  std::function<void(RECT)> on_resize_;
  std::function<void()> on_destroyed_;
  std::function<bool()> hide_instead_;
  HWND hwnd_ = nullptr;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
};

// The application icon (resource 32512) at the given size in pixels; nullptr when absent.
HICON load_app_icon(int size);

}  // namespace kitbench::host
