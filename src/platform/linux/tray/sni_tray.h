#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/linux/tray/tray_icon.h"

namespace kitbench::host {

// The tray icon as a StatusNotifierItem on the session bus, with its menu exported through
// com.canonical.dbusmenu. Activation (a left click) toggles; the host draws the menu from the
// exported layout and reports clicks as events. When the watcher restarts (a panel restart),
// the item registers itself with the new one.
class SniTray final : public TrayIcon {
 public:
  // Null with `why` set when the item cannot be exported or the watcher refuses it. Without a
  // watcher on the bus, null too, unless `wait_for_watcher`: then the item is exported and
  // registers once a watcher appears (a panel started later).
  static std::unique_ptr<SniTray> create(const TrayLook& look, TrayActions actions,
                                         std::string& why, bool wait_for_watcher = false);
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  void remove() override;
  bool shown() const override;
  void show_paused(bool paused) override;
  void show_text(const std::string& tooltip, const TrayLabels& labels) override;
  const char* kind() const override { return "StatusNotifierItem"; }

 private:
  SniTray(GDBusConnection* bus, const TrayLook& look, TrayActions actions);
  bool export_objects(std::string& why);
  bool register_with_watcher(std::string& why);

  static void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer self);
  static void on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer self);
  static void on_watcher_owner(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer self);

  GVariant* layout() const;
  GVariant* item_properties(int id) const;
  void menu_event(int id, const char* event, guint32 time);

  GDBusConnection* bus_;
  TrayLook look_;
  TrayActions actions_;
  std::string service_;
  GVariant* pixmaps_ = nullptr;  // the icon in every size, as the protocol's a(iiay)
  guint item_id_ = 0;
  guint menu_id_ = 0;
  guint watcher_subscription_ = 0;
  bool removed_ = false;
  bool paused_ = false;
  guint32 revision_ = 1;  // the menu layout's, raised when a label changes
};

}  // namespace kitbench::host
