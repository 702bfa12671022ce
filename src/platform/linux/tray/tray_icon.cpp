#include "platform/linux/tray/tray_icon.h"

#include "platform/linux/tray/sni_tray.h"
#include "platform/linux/tray/xembed_tray.h"

namespace kitbench::host {

std::variant<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(TrayLook look,
                                                                      TrayActions actions) {
  std::string why_not_sni;
  if (auto item = SniTray::create(look, actions, why_not_sni)) return item;
  // No host for StatusNotifierItems (or it refused the item): the classic XEmbed tray.
  if (!gdk_display_get_default()) return std::string("no display for the tray icon");
  return std::unique_ptr<TrayIcon>(std::make_unique<XembedTray>(look, std::move(actions)));
}

}  // namespace kitbench::host
