#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace kitbench::host {

// The menu's labels: show/hide, pause and resume the clipboard recording, quit.
struct TrayLabels {
  std::string show;
  std::string pause;
  std::string resume;
  std::string quit;
};

// What the tray icon shows and offers. The menu has three items: show/hide, pause or resume the
// clipboard recording, and quit.
struct TrayLook {
  std::string id;
  std::string title;
  std::string tooltip;
  std::string show_label;
  std::string pause_label;
  std::string resume_label;
  std::string quit_label;
  // The application icon in its sizes (not owned; may be empty: then the icon has no image).
  std::vector<GdkPixbuf*> icons;
};

// What the icon does. Both run on the main thread; `time` is the X time of the user's action
// when the host told it, else GDK_CURRENT_TIME.
struct TrayActions {
  std::function<void(guint32 time)> toggle;
  std::function<void()> toggle_pause;
  std::function<void()> quit;
};

// The notification-area icon with its menu: a left click toggles, a right click opens the menu.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Takes the icon off the panel at once; the object stays valid but shows nothing.
  virtual void remove() = 0;
  // Whether a tray shows the icon now: a panel may start later, stop, or never run.
  virtual bool shown() const = 0;
  // The pause item says "resume" while `paused`, else "pause".
  virtual void show_paused(bool paused) = 0;
  // New texts for the tooltip and the menu (another language was chosen).
  virtual void show_text(const std::string& tooltip, const TrayLabels& labels) = 0;
  // "StatusNotifierItem" or "XEmbed", for diagnostics and tests.
  virtual const char* kind() const = 0;
};

// Creates the icon as a StatusNotifierItem when a StatusNotifierWatcher runs on the session bus
// (KDE, Xfce, MATE, Cinnamon, GNOME with its AppIndicator extension), otherwise as an XEmbed
// status icon for the system tray of the X screen. Outside X11 (Wayland) it is always the item,
// which registers once a panel's watcher appears. The error when none can be made.
std::variant<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(TrayLook look,
                                                                      TrayActions actions);

}  // namespace kitbench::host
