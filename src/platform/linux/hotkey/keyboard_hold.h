#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/dispatch/reply.h"
#include "platform/linux/window/main_window.h"

namespace kitbench::host {

// Takes the whole keyboard for the main window while the page records a shortcut. A key press
// that another program holds as its global shortcut then comes to the window instead of starting
// that program's action, and so does a press of one of this process's own shortcuts, so the page
// sees the combination the user means. X lets go by itself when the window is hidden; the hold
// also ends when the page starts loading again or its web process ends, so a page that can no
// longer ask for the release cannot keep the keyboard. Main thread only.
class KeyboardHold {
 public:
  explicit KeyboardHold(MainWindow& window);
  ~KeyboardHold();
  KeyboardHold(const KeyboardHold&) = delete;
  KeyboardHold& operator=(const KeyboardHold&) = delete;

  // Takes the keyboard (again); the reason when it cannot be taken.
  MaybeError hold();
  // Gives it back; nothing happens when it is not held.
  void release();

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_view_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static gboolean on_unmap(GtkWidget* widget, GdkEvent* event, gpointer self);

  // Weak pointers: null once GTK has destroyed the widget.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool held_ = false;
};

}  // namespace kitbench::host
