// A clipboard owner for the desktop tests, as a password manager is one: it offers the text given
// on the command line together with the x-kde-passwordManagerHint target reading "secret".
// Prints "ready" once it owns the clipboard, then "served TARGET" for every target it hands
// out, and runs until it is ended.
//
//   kitbench_secret_owner TEXT
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string text;

void on_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
  std::printf("served %s\n", target);
  std::fflush(stdout);
  g_free(target);
  if (info == 1) {
    static const char kSecret[] = "secret";
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(kSecret), std::strlen(kSecret));
  } else {
    gtk_selection_data_set_text(data, text.c_str(), static_cast<gint>(text.size()));
  }
}

void on_clear(GtkClipboard*, gpointer) {
  gtk_main_quit();  // another program took the clipboard
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kitbench_secret_owner TEXT\n");
    return 2;
  }
  text = argv[1];
  const GtkTargetEntry targets[] = {
      {const_cast<gchar*>("UTF8_STRING"), 0, 0},
      {const_cast<gchar*>("x-kde-passwordManagerHint"), 0, 1},
  };
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!gtk_clipboard_set_with_data(clipboard, targets, 2, on_get, on_clear, nullptr)) {
    std::fprintf(stderr, "cannot own the clipboard\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
