#include "platform/linux/window_toggle.h"

namespace kitbench::linux_shell {

void toggle_main_window(MainWindow* window, guint32 time) {
  if (!window || !window->window()) return;
  GtkWindow* gtk_window = window->window();
  // GTK's visibility stays set while the window is iconified, which is what a toggle wants:
  // a minimised window is hidden rather than restored.
  if (gtk_widget_get_visible(GTK_WIDGET(gtk_window))) {
    gtk_widget_hide(GTK_WIDGET(gtk_window));
    return;
  }
  gtk_widget_show(GTK_WIDGET(gtk_window));
  gtk_window_present_with_time(gtk_window, time);
}

}  // namespace kitbench::linux_shell
