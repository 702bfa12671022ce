#include "platform/linux/tray/tray_icon.h"

#include <gdk/gdkx.h>

#include "platform/linux/tray/sni_tray.h"
#include "platform/linux/tray/xembed_tray.h"

namespace kitbench::host {

std::variant<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(TrayLook look,
                                                                      TrayActions actions) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::string("no display for the tray icon");
  // Outside X11 there is no XEmbed tray: the item waits on the bus for a panel's watcher.
  const bool x11 = GDK_IS_X11_DISPLAY(display);
  std::string why_not_sni;
  if (auto item = SniTray::create(look, actions, why_not_sni, !x11)) return item;
  if (!x11) return "tray icon: " + why_not_sni;
  // No host for StatusNotifierItems (or it refused the item): the classic XEmbed tray.
  return std::unique_ptr<TrayIcon>(std::make_unique<XembedTray>(look, std::move(actions)));
}

}  // namespace kitbench::host
