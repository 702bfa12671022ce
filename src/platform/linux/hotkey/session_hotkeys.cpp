#include "platform/linux/hotkey/session_hotkeys.h"

#include <gdk/gdkx.h>

#include "platform/linux/hotkey/portal_hotkey_service.h"
#include "platform/linux/hotkey/x11_hotkey_service.h"

namespace kitbench::host {

std::unique_ptr<SessionHotkeys> make_session_hotkeys(std::function<void(guint32 time)> on_press) {
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    return std::make_unique<X11HotkeyService>(std::move(on_press));
  }
  // Key grabs on the session's XWayland display would see keys only while an X11 window has
  // the focus, which is not a global shortcut.
  return std::make_unique<PortalHotkeyService>(std::move(on_press));
}

}  // namespace kitbench::host
