#include "platform/linux/window/window_toggle.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <cstdlib>

namespace kitbench::host {

namespace {

bool is_minimised(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

}  // namespace

void toggle_main_window(MainWindow* window, guint32 time) {
  if (!window || !window->window()) return;
  GtkWindow* gtk_window = window->window();
  // GTK's visibility stays set while the window is minimised; the user who presses the shortcut
  // then wants to see the window, so it is restored rather than hidden.
  if (gtk_widget_get_visible(GTK_WIDGET(gtk_window)) && !is_minimised(gtk_window)) {
    window->hide();
    return;
  }
  window->show(time);
}

void answer_later_launch(MainWindow* window, const std::string& token) {
  if (!window || !window->window()) return;
  guint32 time = GDK_CURRENT_TIME;
  GtkWindow* gtk_window = window->window();
  GtkWidget* widget = GTK_WIDGET(gtk_window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  const bool minimised = is_minimised(gtk_window);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!token.empty() && GDK_IS_WAYLAND_DISPLAY(display)) {
    // The next present asks the compositor for the focus with the launcher's token.
    gdk_wayland_display_set_startup_notification_id(display, token.c_str());
  } else if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    // A startup id ends in "_TIME" and the launch's time stamp. A launch from a key binding or a
    // terminal carries none; the user asked for the window just now, which the X server's clock
    // stands for, so that a window manager that prevents focus stealing still hands over the
    // focus.
    const auto mark = token.rfind("_TIME");
    if (mark != std::string::npos) {
      time = static_cast<guint32>(std::strtoul(token.c_str() + mark + 5, nullptr, 10));
    }
    if (time == GDK_CURRENT_TIME) time = gdk_x11_get_server_time(gdk_window);
  }
  if (gtk_widget_get_visible(widget) && !minimised && gtk_window_is_active(gtk_window)) {
    toggle_main_window(window, time);
    return;
  }
  window->show(time);
}

}  // namespace kitbench::host
