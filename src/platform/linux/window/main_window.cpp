#include "platform/linux/window/main_window.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace kitbench::host {

namespace {

// The page draws the title bar, so a Wayland compositor that would draw its own (sway, KDE) is
// told that this window decorates itself, through the server-decoration protocol GDK speaks.
void announce_own_decorations(GtkWidget* window, gpointer) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window)) gdk_wayland_window_announce_csd(gdk_window);
}

// Any edge a compositor says the window is tiled along.
constexpr int kTiledStates = GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_TOP_TILED |
                             GDK_WINDOW_STATE_RIGHT_TILED | GDK_WINDOW_STATE_BOTTOM_TILED |
                             GDK_WINDOW_STATE_LEFT_TILED;

void set_size_limits(GtkWindow* window, int min_width, int min_height, int max_width = 0,
                     int max_height = 0) {
  GdkGeometry limits{};
  limits.min_width = min_width;
  limits.min_height = min_height;
  limits.max_width = max_width;
  limits.max_height = max_height;
  const auto hints =
      max_width > 0 ? GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE) : GDK_HINT_MIN_SIZE;
  gtk_window_set_geometry_hints(window, nullptr, &limits, hints);
}

constexpr int kBorder = 5;   // width of the resize strips along the edges
constexpr int kCorner = 16;  // length along an edge that resizes diagonally

GdkPixbuf* pixbuf_from_png(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

// Which edge a point of a strip lies on; the strip's own side, or a corner near its ends.
GdkWindowEdge edge_at(int side, double x, double y, int length) {
  const double along = (side == 0 || side == 2) ? x : y;
  const bool start = along < kCorner;
  const bool end = along > length - kCorner;
  switch (side) {
    case 0:  // top
      return start ? GDK_WINDOW_EDGE_NORTH_WEST
             : end ? GDK_WINDOW_EDGE_NORTH_EAST
                   : GDK_WINDOW_EDGE_NORTH;
    case 1:  // right
      return start ? GDK_WINDOW_EDGE_NORTH_EAST
             : end ? GDK_WINDOW_EDGE_SOUTH_EAST
                   : GDK_WINDOW_EDGE_EAST;
    case 2:  // bottom
      return start ? GDK_WINDOW_EDGE_SOUTH_WEST
             : end ? GDK_WINDOW_EDGE_SOUTH_EAST
                   : GDK_WINDOW_EDGE_SOUTH;
    default:  // left
      return start ? GDK_WINDOW_EDGE_NORTH_WEST
             : end ? GDK_WINDOW_EDGE_SOUTH_WEST
                   : GDK_WINDOW_EDGE_WEST;
  }
}

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH:
      return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return "ne-resize";
    case GDK_WINDOW_EDGE_WEST:
      return "w-resize";
    case GDK_WINDOW_EDGE_EAST:
      return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH:
      return "s-resize";
    default:
      return "se-resize";
  }
}

int side_of(GtkWidget* strip) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), "kitbench-side"));
}

GdkWindowEdge strip_edge(GtkWidget* strip, double x, double y) {
  const int side = side_of(strip);
  const int length = (side == 0 || side == 2) ? gtk_widget_get_allocated_width(strip)
                                              : gtk_widget_get_allocated_height(strip);
  return edge_at(side, x, y, length);
}

gboolean on_strip_motion(GtkWidget* strip, GdkEventMotion* event, gpointer) {
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(strip),
                                               cursor_name(strip_edge(strip, event->x, event->y)));
  gdk_window_set_cursor(event->window, cursor);
  if (cursor) g_object_unref(cursor);
  return FALSE;
}

gboolean on_strip_press(GtkWidget* strip, GdkEventButton* event, gpointer window) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_resize_drag(GTK_WINDOW(window), strip_edge(strip, event->x, event->y),
                               static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

MainWindow::MainWindow(const WindowConfig& config, WebKitWebView* view,
                       std::span<const std::string> icon_pngs)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(view),
      min_width_(config.min_width),
      min_height_(config.min_height) {
  gtk_window_set_title(window_, config.title);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  set_size_limits(window_, min_width_, min_height_);

  GList* icons = nullptr;
  for (const auto& png : icon_pngs) {
    if (GdkPixbuf* pixbuf = pixbuf_from_png(png)) icons = g_list_append(icons, pixbuf);
  }
  if (icons) {
    gtk_window_set_icon_list(window_, icons);
    g_list_free_full(icons, g_object_unref);
  }

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
  add_resize_border(overlay);
  gtk_container_add(GTK_CONTAINER(window_), overlay);

  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_view_press), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state_change), this);
  g_signal_connect_after(window_, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(window_, "realize", G_CALLBACK(announce_own_decorations), nullptr);
}

void MainWindow::add_resize_border(GtkWidget* overlay) {
  for (int side = 0; side < 4; ++side) {
    GtkWidget* strip = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(strip), TRUE);
    gtk_widget_add_events(strip, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    g_object_set_data(G_OBJECT(strip), "kitbench-side", GINT_TO_POINTER(side));
    const bool horizontal = side == 0 || side == 2;
    gtk_widget_set_size_request(strip, horizontal ? -1 : kBorder, horizontal ? kBorder : -1);
    gtk_widget_set_halign(
        strip, horizontal ? GTK_ALIGN_FILL : (side == 1 ? GTK_ALIGN_END : GTK_ALIGN_START));
    gtk_widget_set_valign(
        strip, !horizontal ? GTK_ALIGN_FILL : (side == 2 ? GTK_ALIGN_END : GTK_ALIGN_START));
    g_signal_connect(strip, "motion-notify-event", G_CALLBACK(on_strip_motion), nullptr);
    g_signal_connect(strip, "button-press-event", G_CALLBACK(on_strip_press), window_);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
    border_[side] = strip;
  }
}

gboolean MainWindow::on_view_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (event->button == GDK_BUTTON_PRIMARY) {
    window->press_button_ = event->button;
    window->press_x_root_ = event->x_root;
    window->press_y_root_ = event->y_root;
    window->press_time_ = event->time;
  }
  return FALSE;  // the page still sees the press
}

gboolean MainWindow::on_state_change(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // A maximised or full-screen window has no edges to drag.
  const bool fixed =
      (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  window->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  for (GtkWidget* strip : window->border_) gtk_widget_set_visible(strip, !fixed);
  // sway tells a client of GTK's xdg-shell version that a window is tiled by maximising it; it
  // maximises nothing else.
  const GdkWindowState state = event->new_window_state;
  const bool tiled = window->on_tiling_compositor() && (state & GDK_WINDOW_STATE_FULLSCREEN) == 0 &&
                     (state & (kTiledStates | GDK_WINDOW_STATE_MAXIMIZED)) != 0;
  if (tiled != window->tiled_) {
    window->tiled_ = tiled;
    if (window->frame_listener_) window->frame_listener_(tiled);
  }
  return FALSE;
}

// sway is the tiling compositor there is to know of; it names itself in the session.
bool MainWindow::on_tiling_compositor() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  const char* desktop = g_getenv("XDG_CURRENT_DESKTOP");
  return GDK_IS_WAYLAND_DISPLAY(display) &&
         (g_getenv("SWAYSOCK") || (desktop && g_strrstr(desktop, "sway")));
}

void MainWindow::hide() {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (!gtk_widget_get_visible(widget)) return;
  // A maximised, tiled or full-screen window comes back so by itself; its size is not the one
  // to keep.
  placement_.known = !gtk_window_is_maximized(window_) && !fullscreen_ && !tiled_;
  placement_.floating = !tiled_;
  gtk_window_get_size(window_, &placement_.width, &placement_.height);
  gtk_window_get_position(window_, &placement_.x, &placement_.y);
  gtk_widget_hide(widget);
}

void MainWindow::show(guint32 time) {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (placement_.known && !gtk_widget_get_visible(widget)) restore_placement();
  gtk_window_deiconify(window_);
  gtk_widget_show(widget);
  gtk_window_present_with_time(window_, time);
}

void MainWindow::restore_placement() {
  gtk_window_resize(window_, placement_.width, placement_.height);
  // GTK would centre the window again; an X11 window manager honours the position asked for.
  // A Wayland client has no say in where its window goes.
  if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_)))) {
    gtk_window_move(window_, placement_.x, placement_.y);
  }
  // sway tiles every window it maps anew, unless its size is fixed (as a dialog's is): a floating
  // window keeps floating when it comes back with its size pinned, and is resizable again once
  // its first frame is drawn.
  if (placement_.floating && on_tiling_compositor()) pin_size_until_drawn();
}

void MainWindow::pin_size_until_drawn() {
  set_size_limits(window_, placement_.width, placement_.height, placement_.width,
                  placement_.height);
  pinned_ = true;
  drawn_since_pin_ = false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_));
  if (!clock) {
    release_size();
    return;
  }
  // After GDK's own handler, which commits the frame just drawn, the pinned size included.
  after_paint_handler_ =
      g_signal_connect_after(clock, "after-paint", G_CALLBACK(on_after_paint), this);
}

gboolean MainWindow::on_draw(GtkWidget*, cairo_t*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->pinned_) window->drawn_since_pin_ = true;
  return FALSE;
}

void MainWindow::on_after_paint(GdkFrameClock*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->pinned_ && window->drawn_since_pin_) window->release_size();
}

void MainWindow::release_size() {
  pinned_ = false;
  if (after_paint_handler_ != 0) {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_))) {
      g_signal_handler_disconnect(clock, after_paint_handler_);
    }
    after_paint_handler_ = 0;
  }
  set_size_limits(window_, min_width_, min_height_);
}

void MainWindow::minimize() {
  gtk_window_iconify(window_);
}

void MainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void MainWindow::close() {
  gtk_window_close(window_);
}

void MainWindow::start_dragging() {
  if (press_button_ == 0) return;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk_window || !pointer) return;
  GdkModifierType state{};
  gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &state);
  if ((state & GDK_BUTTON1_MASK) == 0) return;  // released before the request arrived
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_),
                             static_cast<gint>(press_x_root_), static_cast<gint>(press_y_root_),
                             press_time_);
}

}  // namespace kitbench::host
