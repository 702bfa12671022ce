#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shortcut/shortcut_notation.h"
#include "platform/linux/hotkey/session_hotkeys.h"

namespace kitbench::host {

// Global key combinations through the desktop's org.freedesktop.portal.GlobalShortcuts portal
// (KDE Plasma, recent GNOME, Hyprland): each registered combination is one portal session that
// binds the one shortcut "toggle-window" with the combination as its preferred trigger. The
// desktop may ask the user and may assign another trigger; a refusal or a cancelled request is
// a failed registration. A new combination is bound before the old session is closed, so one
// always works. Activated signals count only when they come from the portal's own bus name and
// name one of this process's sessions.
//
// register/unregister may be called from any thread; the D-Bus work runs on the main thread,
// which keeps serving its loop while a request waits for the portal's answer.
class PortalHotkeyService final : public SessionHotkeys {
 public:
  explicit PortalHotkeyService(std::function<void(guint32 time)> on_press);
  ~PortalHotkeyService() override;
  PortalHotkeyService(const PortalHotkeyService&) = delete;
  PortalHotkeyService& operator=(const PortalHotkeyService&) = delete;

  MaybeError register_combination(const std::string& notation) override;
  MaybeError unregister_combination(const std::string& notation) override;
  std::vector<std::string> registered() const override;

  // The portal's trigger text for a combination ("CTRL+ALT+k", "LOGO+F5", "SHIFT+space"), or
  // nullopt for a key the portal cannot name.
  static std::optional<std::string> trigger_for(const KeyCombination& combination);

 private:
  struct Binding {
    std::string notation;
    KeyCombination combination;
    std::string session;  // the portal session's object path
    guint closed_subscription = 0;
  };
  struct Reply;

  MaybeError bind(const std::string& notation);
  MaybeError unbind(const std::string& notation);
  // Connects and finds the portal's bus name; the reason when there is no portal.
  MaybeError ensure_portal();
  // Calls a portal method that answers through a Request object and waits for its Response.
  MaybeError request(const char* method, GVariant* parameters, const std::string& token,
                     Reply& reply);
  void close_session(const std::string& session);
  void forget(const std::string& session);
  static void on_activated(GDBusConnection*, const char* sender, const char* path,
                           const char* interface, const char* signal, GVariant* parameters,
                           gpointer self);
  static void on_session_closed(GDBusConnection*, const char* sender, const char* path,
                                const char* interface, const char* signal, GVariant* parameters,
                                gpointer self);

  std::function<void(guint32)> on_press_;
  // Main thread only from here on.
  GDBusConnection* bus_ = nullptr;
  std::string portal_;  // the portal's unique bus name
  guint activated_subscription_ = 0;
  unsigned next_token_ = 0;
  std::vector<Binding> bindings_;
};

}  // namespace kitbench::host
