#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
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

  // Hides the window, keeping where it was and how large, so that show() brings it back there.
  void hide();
  // Shows the window (restored when minimised) where and as large as it was when hidden, as far
  // as the desktop lets a window say so, and brings it to the foreground. `time` is the user
  // action's timestamp, which lets the window manager grant the focus.
  void show(guint32 time);

  // Whether the compositor tiles windows and ignores requests to minimise or maximise (sway).
  bool on_tiling_compositor() const;
  // Whether the compositor draws this window's title bar now: a tiling compositor frames the
  // windows it tiles, whatever they ask for. The page then leaves its own title bar out.
  bool framed_by_desktop() const { return tiled_; }
  // `listener` hears each change of framed_by_desktop().
  void on_frame_change(std::function<void(bool)> listener) {
    frame_listener_ = std::move(listener);
  }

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
  void restore_placement();
  void pin_size_until_drawn();
  static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static void on_after_paint(GdkFrameClock* clock, gpointer self);
  void release_size();

  // Where the window was when it was last hidden.
  struct Placement {
    bool known = false;
    bool floating = true;  // not tiled by a tiling compositor
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkWidget* border_[4] = {};
  int min_width_;
  int min_height_;
  bool tiled_ = false;  // tiled by a tiling compositor
  bool fullscreen_ = false;
  std::function<void(bool)> frame_listener_;
  Placement placement_;
  // While the size is pinned for a tiling compositor, until a frame has been drawn with it.
  bool pinned_ = false;
  bool drawn_since_pin_ = false;
  gulong after_paint_handler_ = 0;
  // The last primary press on the view, which a drag request from the page refers to.
  guint press_button_ = 0;
  double press_x_root_ = 0;
  double press_y_root_ = 0;
  guint32 press_time_ = 0;
};

}  // namespace kitbench::host
