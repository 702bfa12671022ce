#include "platform/linux/hotkey/keyboard_hold.h"

#include <string>

namespace kitbench::host {

namespace {

std::string grab_failure(GdkGrabStatus status) {
  switch (status) {
    case GDK_GRAB_ALREADY_GRABBED:
      return "the keyboard is held by another program";
    case GDK_GRAB_NOT_VIEWABLE:
      return "the window is not on screen";
    case GDK_GRAB_FROZEN:
      return "the keyboard is frozen by another program's grab";
    default:
      return "the keyboard cannot be held (grab status " + std::to_string(status) + ")";
  }
}

void watch(gpointer object, gpointer* pointer) {
  *pointer = object;
  g_object_add_weak_pointer(G_OBJECT(object), pointer);
}

void unwatch(gpointer* pointer, gpointer self) {
  if (!*pointer) return;
  g_signal_handlers_disconnect_by_data(*pointer, self);
  g_object_remove_weak_pointer(G_OBJECT(*pointer), pointer);
  *pointer = nullptr;
}

}  // namespace

KeyboardHold::KeyboardHold(MainWindow& window) {
  watch(window.window(), reinterpret_cast<gpointer*>(&window_));
  watch(window.view(), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "load-changed", G_CALLBACK(&KeyboardHold::on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&KeyboardHold::on_view_gone), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(&KeyboardHold::on_unmap), this);
}

KeyboardHold::~KeyboardHold() {
  release();
  unwatch(reinterpret_cast<gpointer*>(&view_), this);
  unwatch(reinterpret_cast<gpointer*>(&window_), this);
}

MaybeError KeyboardHold::hold() {
  GdkWindow* surface = window_ ? gtk_widget_get_window(window_) : nullptr;
  if (!surface || !gtk_widget_get_mapped(window_)) return grab_failure(GDK_GRAB_NOT_VIEWABLE);
  // Not owner_events: every key event is reported to the window itself, and GTK hands it to the
  // focused widget, the web view. Taken afresh each time, since X may have ended an earlier one.
  const GdkGrabStatus status =
      gdk_seat_grab(gdk_display_get_default_seat(gdk_window_get_display(surface)), surface,
                    GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr, nullptr);
  if (status != GDK_GRAB_SUCCESS) return grab_failure(status);
  held_ = true;
  return std::nullopt;
}

void KeyboardHold::release() {
  if (!held_) return;  // never end a grab someone else made (a menu's, say)
  held_ = false;
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* keyboard =
      display ? gdk_seat_get_keyboard(gdk_display_get_default_seat(display)) : nullptr;
  // The keyboard alone: gdk_seat_ungrab would also end the pointer grab of a button that is
  // down, such as the click that moved the focus out of the capture box.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (keyboard) gdk_device_ungrab(keyboard, GDK_CURRENT_TIME);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void KeyboardHold::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<KeyboardHold*>(self)->release();
}

void KeyboardHold::on_view_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<KeyboardHold*>(self)->release();
}

gboolean KeyboardHold::on_unmap(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<KeyboardHold*>(self)->release();
  return FALSE;
}

}  // namespace kitbench::host
