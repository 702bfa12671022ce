#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <span>
#include <string>

namespace kitbench::host {

// The compiled-in configuration of the one application window.
struct WindowConfig {
  const char* title;
  int width;
  int height;
  int min_width;
  int min_height;
};

// The frameless main window holding the web view. The page draws its own title bar; the window
// keeps a few-pixel border along its edges from which the user can resize it.
class MainWindow {
 public:
  MainWindow(const WindowConfig& config, WebKitWebView* view,
             std::span<const std::string> icon_pngs);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void minimize();
  void toggle_maximize();
  // Closes the window as a user would; the caller's loop ends when it is destroyed.
  void close();
  // Moves the window with the pointer from the primary press that is still held on the view;
  // does nothing when the button has already been released.
  void start_dragging();

 private:
  void add_resize_border(GtkWidget* overlay);
  static gboolean on_view_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean on_state_change(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkWidget* border_[4] = {};
  // The last primary press on the view, which a drag request from the page refers to.
  guint press_button_ = 0;
  double press_x_root_ = 0;
  double press_y_root_ = 0;
  guint32 press_time_ = 0;
};

}  // namespace kitbench::host
