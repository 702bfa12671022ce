#include "platform/linux/tray/xembed_tray.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

// GtkStatusIcon is deprecated in favour of StatusNotifierItem, which is used whenever a host
// for it runs; the XEmbed icon stays the way to reach the classic trays.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kitbench::host {

namespace {

// The smallest image of at least 32 pixels (else the largest); GTK scales it to the tray.
GdkPixbuf* tray_image(const std::vector<GdkPixbuf*>& icons) {
  GdkPixbuf* best = nullptr;
  const auto width = [](GdkPixbuf* icon) { return gdk_pixbuf_get_width(icon); };
  for (GdkPixbuf* icon : icons) {
    if (!icon) continue;
    const bool better =
        !best || (width(best) < 32 ? width(icon) > width(best)
                                   : width(icon) >= 32 && width(icon) < width(best));
    if (better) best = icon;
  }
  return best;
}

// Names the icon's window by the tray id (its WM_CLASS), by which trays order icons and tools
// find them. gtk_status_icon_set_name would do it by unrealizing the icon and realizing a new
// window; when a tray is running, it has already embedded the first one by then, and mapping the
// second one trips GDK's frame bookkeeping (a Gdk-CRITICAL about
// gdk_window_thaw_toplevel_updates at every start). The property is set on the window the tray
// holds instead.
void name_icon_window(GtkStatusIcon* icon, const std::string& name) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  const auto window = static_cast<Window>(gtk_status_icon_get_x11_window_id(icon));
  if (window == None) return;
  std::string res_name = name;
  std::string res_class = name;
  XClassHint hint{res_name.data(), res_class.data()};
  gdk_x11_display_error_trap_push(display);
  XSetClassHint(GDK_DISPLAY_XDISPLAY(display), window, &hint);
  gdk_x11_display_error_trap_pop_ignored(display);
}

GtkWidget* menu_item(const std::string& label, GCallback handler, gpointer data) {
  GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
  g_signal_connect_swapped(item, "activate", handler, data);
  gtk_widget_show(item);
  return item;
}

}  // namespace

XembedTray::XembedTray(const TrayLook& look, TrayActions actions)
    : actions_(std::move(actions)),
      pause_label_(look.pause_label),
      resume_label_(look.resume_label) {
  GdkPixbuf* image = tray_image(look.icons);
  GtkStatusIcon* icon = image ? gtk_status_icon_new_from_pixbuf(image) : gtk_status_icon_new();
  icon_ = G_OBJECT(icon);
  gtk_status_icon_set_title(icon, look.title.c_str());
  gtk_status_icon_set_tooltip_text(icon, look.tooltip.c_str());
  name_icon_window(icon, look.id);

  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  show_item_ = menu_item(look.show_label, G_CALLBACK(+[](XembedTray* tray) {
                           if (tray->actions_.toggle)
                             tray->actions_.toggle(gtk_get_current_event_time());
                         }),
                         this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), show_item_);
  pause_item_ = menu_item(look.pause_label, G_CALLBACK(+[](XembedTray* tray) {
                            if (tray->actions_.toggle_pause) tray->actions_.toggle_pause();
                          }),
                          this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), pause_item_);
  quit_item_ = menu_item(look.quit_label, G_CALLBACK(+[](XembedTray* tray) {
                           if (tray->actions_.quit) tray->actions_.quit();
                         }),
                         this);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_), quit_item_);

  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_popup), this);
  gtk_status_icon_set_visible(icon, TRUE);
}

XembedTray::~XembedTray() {
  remove();
  g_signal_handlers_disconnect_by_data(icon_, this);
  g_object_unref(icon_);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void XembedTray::show_paused(bool paused) {
  paused_ = paused;
  gtk_menu_item_set_label(GTK_MENU_ITEM(pause_item_),
                          (paused ? resume_label_ : pause_label_).c_str());
}

void XembedTray::show_text(const std::string& tooltip, const TrayLabels& labels) {
  pause_label_ = labels.pause;
  resume_label_ = labels.resume;
  gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(icon_), tooltip.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(show_item_), labels.show.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(quit_item_), labels.quit.c_str());
  show_paused(paused_);
}

void XembedTray::remove() {
  gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_), FALSE);
}

bool XembedTray::shown() const {
  return gtk_status_icon_get_visible(GTK_STATUS_ICON(icon_)) &&
         gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon_));
}

gboolean XembedTray::on_press(GObject*, GdkEventButton* event, gpointer) {
  // GtkStatusIcon would toggle on the press (its "activate"); the release does it instead.
  // Other buttons go on to the default handling, which opens the menu on a right click.
  return event->button == GDK_BUTTON_PRIMARY;
}

gboolean XembedTray::on_release(GObject*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<XembedTray*>(self);
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  if (tray->actions_.toggle) tray->actions_.toggle(event->time);
  return TRUE;
}

void XembedTray::on_popup(GObject* icon, guint button, guint time, gpointer self) {
  auto* tray = static_cast<XembedTray*>(self);
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                 button, time);
}

}  // namespace kitbench::host

#pragma GCC diagnostic pop
