/*
 * Publishes the tray icon as a StatusNotifierItem on the session D-Bus, with its menu served over
 * the dbusmenu interface. create connects, exports both objects, claims a per-process bus name and
 * registers that name with the watcher. A NameOwnerChanged subscription registers it again
 * whenever a watcher appears. The host reads properties and calls methods through static vtable
 * callbacks, which reach the instance through their user-data pointer and read look_, pixmaps_,
 * paused_ and revision_. show_paused and show_text change that state and signal the host to read
 * it again; remove undoes the export, and the destructor calls it.
 */
#include "platform/linux/tray/sni_tray.h"

#include <gdk/gdk.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kitbench::host {

namespace {

// The watcher is both the bus name and the interface name used for RegisterStatusNotifierItem.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
// The Menu property points hosts at this path, where the dbusmenu object is exported.
constexpr const char* kMenuPath = "/MenuBar";
// Caps each synchronous bus call, so a stuck peer holds up the caller for at most two seconds.
constexpr int kCallTimeoutMs = 2000;
// dbusmenu item ids: 0 is the root, then the entries (shown as show, pause, quit).
constexpr int kShowItem = 1;
constexpr int kQuitItem = 2;
constexpr int kPauseItem = 3;
// Upper bound on the ids GetGroupProperties answers for; it relies on pause having the highest id.
constexpr int kLastItem = kPauseItem;

// Interface descriptions handed to GDBus at export; the vtable callbacks answer the methods and
// properties named here.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

GDBusNodeInfo* introspection() {
  // Parsed once on first use and kept for the whole process; null on a parse failure, which
  // export_objects reports.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// One icon size as the protocol wants it: width, height, then ARGB32 pixels in network order.
GVariant* pixmap(GdkPixbuf* source) {
  // The copy always has four bytes per pixel, whether or not the source has alpha, so the loop can
  // read RGBA; with FALSE no colour is made transparent.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
  const int width = gdk_pixbuf_get_width(rgba);
  const int height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  // The buffer is packed with no row padding, e.g. a 22×22 icon takes 22*22*4 = 1936 bytes.
  auto* argb = static_cast<guchar*>(g_malloc(static_cast<gsize>(width) * height * 4));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Source rows are stepped by the pixbuf's rowstride, which may be larger than width*4.
      const guchar* from = pixels + y * stride + x * 4;
      guchar* to = argb + (static_cast<gsize>(y) * width + x) * 4;
      // Reorders RGBA into A, R, G, B, which is ARGB32 stored in big-endian (network) byte order.
      to[0] = from[3];
      to[1] = from[0];
      to[2] = from[1];
      to[3] = from[2];
    }
  }
  g_object_unref(rgba);
  // The variant takes over argb and frees it with g_free when it is released.
  GVariant* bytes = g_variant_new_from_data(
      G_VARIANT_TYPE("ay"), argb, static_cast<gsize>(width) * height * 4, TRUE, g_free, argb);
  return g_variant_new("(ii@ay)", width, height, bytes);
}

// Builds the IconPixmap value from each non-null icon size. The result is sunk to a full reference
// owned by the caller, so one copy can be handed out many times.
GVariant* pixmaps(const std::vector<GdkPixbuf*>& icons) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (GdkPixbuf* icon : icons) {
    if (icon) g_variant_builder_add_value(&builder, pixmap(icon));
  }
  return g_variant_ref_sink(g_variant_builder_end(&builder));
}

// An empty a(iiay) array, created afresh as a floating value on each call.
GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// A synchronous query to the bus daemon; an error or timeout counts as not owned.
bool name_has_owner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Frees the error and returns its message, or the fallback when there is no error.
std::string take_error(GError* error, const char* fallback) {
  std::string text = error ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

}  // namespace

// Returns null and sets why on each failure. With wait_for_watcher, the item is exported even when
// no watcher exists yet.
std::unique_ptr<SniTray> SniTray::create(const TrayLook& look, TrayActions actions,
                                         std::string& why, bool wait_for_watcher) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    why = "no session bus: " + take_error(error, "unknown error");
    return nullptr;
  }
  const bool watched = name_has_owner(bus, kWatcherName);
  if (!watched && !wait_for_watcher) {
    why = "no StatusNotifierWatcher on the session bus";
    g_object_unref(bus);
    return nullptr;
  }
  // From here the tray owns the bus reference: on an early return, the destructor unregisters what
  // was exported and drops the bus.
  std::unique_ptr<SniTray> tray(new SniTray(bus, look, std::move(actions)));
  if (!tray->export_objects(why)) return nullptr;
  // Without a watcher yet, the item registers when one appears (on_watcher_owner).
  if (watched && !tray->register_with_watcher(why)) return nullptr;
  return tray;
}

SniTray::SniTray(GDBusConnection* bus, const TrayLook& look, TrayActions actions)
    : bus_(bus), look_(look), actions_(std::move(actions)), pixmaps_(pixmaps(look.icons)) {
  // The icons are the caller's; the pixel data now lives in pixmaps_.
  look_.icons.clear();
  // Makes the name unique within the process, e.g. pid 4242 gives names ending in -4242-1, then
  // -4242-2.
  static std::atomic<int> counter{0};
  service_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

SniTray::~SniTray() {
  // remove returns at once when it has already run, so an explicit remove before destruction does
  // no harm.
  remove();
  if (pixmaps_) g_variant_unref(pixmaps_);
  g_object_unref(bus_);
}

// The vtables are static because GDBus keeps pointers to them after registration. Each object gets
// this as user data, so the callbacks find the instance. The name is claimed only after both
// objects exist, so a host that sees the name can read them.
bool SniTray::export_objects(std::string& why) {
  static const GDBusInterfaceVTable item_vtable{
      &SniTray::on_item_call, &SniTray::on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable{
      &SniTray::on_menu_call, &SniTray::on_menu_property, nullptr, {}};
  GDBusNodeInfo* node = introspection();
  if (!node) {
    why = "the tray's D-Bus interfaces could not be described";
    return false;
  }
  GError* error = nullptr;
  item_id_ = g_dbus_connection_register_object(
      bus_, kItemPath, g_dbus_node_info_lookup_interface(node, "org.kde.StatusNotifierItem"),
      &item_vtable, this, nullptr, &error);
  // An id of 0 means the export failed; remove skips zero ids.
  if (item_id_ == 0) {
    why = "StatusNotifierItem: " + take_error(error, "cannot export the item");
    return false;
  }
  menu_id_ = g_dbus_connection_register_object(
      bus_, kMenuPath, g_dbus_node_info_lookup_interface(node, "com.canonical.dbusmenu"),
      &menu_vtable, this, nullptr, &error);
  if (menu_id_ == 0) {
    why = "dbusmenu: " + take_error(error, "cannot export the menu");
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", service_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    why = "StatusNotifierItem name: " + take_error(error, "request refused");
    return false;
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // A reply of 1 means this connection became the name's primary owner. Any other reply means it
  // did not get the name.
  if (result != 1) {
    why = "StatusNotifierItem name " + service_ + " is taken";
    return false;
  }
  // A restarted panel brings a new watcher, which must learn of the item again.
  watcher_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE, &SniTray::on_watcher_owner,
      this, nullptr);
  return true;
}

// Registers the item's own bus name; only success matters, and the reply's contents are dropped.
bool SniTray::register_with_watcher(std::string& why) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, &error);
  if (!reply) {
    why = "StatusNotifierWatcher refused the item: " + take_error(error, "no answer");
    return false;
  }
  g_variant_unref(reply);
  return true;
}

void SniTray::on_watcher_owner(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const gchar* new_owner = nullptr;
  // NameOwnerChanged carries the name, the old owner and the new owner. An empty new owner means
  // the watcher left, so only an arriving watcher triggers registration.
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
  if (tray->removed_ || !new_owner || !*new_owner) return;
  std::string ignored;
  // A failure is ignored here; the next watcher to appear triggers another attempt.
  tray->register_with_watcher(ignored);
}

// The item registers with every watcher that appears, so a watcher on the bus shows it.
bool SniTray::shown() const {
  // This makes a synchronous bus call on each use.
  return !removed_ && name_has_owner(bus_, kWatcherName);
}

// Runs once. It unsubscribes first, so a watcher that appears during teardown does not trigger a
// new registration.
void SniTray::remove() {
  if (removed_) return;
  removed_ = true;
  if (watcher_subscription_) g_dbus_connection_signal_unsubscribe(bus_, watcher_subscription_);
  if (item_id_) g_dbus_connection_unregister_object(bus_, item_id_);
  if (menu_id_) g_dbus_connection_unregister_object(bus_, menu_id_);
  // Zeroed so no later cleanup acts on these ids again.
  watcher_subscription_ = item_id_ = menu_id_ = 0;
  // Losing the name is what tells the watcher that the item is gone.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", service_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr, nullptr);
  if (reply) g_variant_unref(reply);
  // Pushes the unregistration and ReleaseName out to the bus before the caller goes on, for
  // example before the process exits.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void SniTray::show_paused(bool paused) {
  // A repeated state changes nothing and sends no signal.
  if (paused_ == paused) return;
  paused_ = paused;
  // GetLayout returns revision_; raising it tells the host that its cached layout is out of date.
  // The state is kept even after remove; only the signal is skipped.
  ++revision_;
  if (removed_ || menu_id_ == 0) return;
  // The panel reads the menu again on this signal, and so shows the item's new label.
  g_dbus_connection_emit_signal(bus_, nullptr, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
}

// Stores the new tooltip and labels, then signals the host to read both again.
void SniTray::show_text(const std::string& tooltip, const TrayLabels& labels) {
  look_.tooltip = tooltip;
  look_.show_label = labels.show;
  look_.pause_label = labels.pause;
  look_.resume_label = labels.resume;
  look_.quit_label = labels.quit;
  ++revision_;
  if (removed_ || menu_id_ == 0) return;
  // NewToolTip makes the host read the ToolTip property again.
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, "org.kde.StatusNotifierItem",
                                "NewToolTip", nullptr, nullptr);
  g_dbus_connection_emit_signal(bus_, nullptr, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
}

void SniTray::on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // Every item method gets an empty reply at once, before any action runs; ContextMenu,
  // SecondaryActivate and Scroll do nothing else.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Activate is the primary (left) click; the menu is the host's, drawn from dbusmenu.
  if (std::strcmp(method, "Activate") == 0 && tray->actions_.toggle) {
    // The call carries no event time, so the current time stands in for the toggle.
    tray->actions_.toggle(GDK_CURRENT_TIME);
  }
}

GVariant* SniTray::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer self) {
  // Each value is returned new, and GDBus consumes it; IconPixmap instead adds a reference to the
  // shared pixmaps_.
  const auto* tray = static_cast<SniTray*>(self);
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(tray->look_.id.c_str());
  if (name == "Title") return g_variant_new_string(tray->look_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return g_variant_ref(tray->pixmaps_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
  if (name == "ToolTip") {
    // The fields are icon name, icon pixmaps, title and description; only the title carries text.
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tray->look_.tooltip.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // The remaining properties, such as IconName, IconThemePath and AttentionMovieName, get an empty
  // string.
  return g_variant_new_string("");  // the icon, theme and movie names: none
}

GVariant* SniTray::item_properties(int id) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The root, id 0, only says that its children show as a submenu.
  if (id == 0) {
    g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else {
    // Ids other than show and quit get the pause entry's label, which depends on paused_: e.g. id
    // 3 while paused gives resume_label.
    const std::string& label = id == kShowItem   ? look_.show_label
                               : id == kQuitItem ? look_.quit_label
                               : paused_         ? look_.resume_label
                                                 : look_.pause_label;
    g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("standard"));
    g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(label.c_str()));
    g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
  }
  // The result is floating, so the caller must consume it or sink it.
  return g_variant_builder_end(&builder);
}

GVariant* SniTray::layout() const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // The children are listed in display order: show, pause, quit. Each has an empty child array.
  for (int id : {kShowItem, kPauseItem, kQuitItem}) {
    GVariant* item = g_variant_new("(i@a{sv}@av)", id, item_properties(id),
                                   g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
    g_variant_builder_add(&children, "v", item);
  }
  // Passing &children ends that builder into the root's av field.
  return g_variant_new("(i@a{sv}av)", 0, item_properties(0), &children);
}

void SniTray::menu_event(int id, const char* event, guint32 time) {
  // Only clicks act; other dbusmenu events, such as hovered, are ignored.
  if (std::strcmp(event, "clicked") != 0) return;
  if (id == kShowItem && actions_.toggle) actions_.toggle(time);
  if (id == kPauseItem && actions_.toggle_pause) actions_.toggle_pause();
  if (id == kQuitItem && actions_.quit) actions_.quit();
}

// Dispatches the dbusmenu methods by name, and each branch sends exactly one reply on the
// invocation.
void SniTray::on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const std::string name = method;
  if (name == "GetLayout") {
    gint32 parent = 0;
    // The recursion depth and property names are ignored, and every property is returned.
    g_variant_get(parameters, "(ii^a&s)", &parent, nullptr, nullptr);
    // Items have no children, so a layout below an item is that item alone.
    GVariant* tree = parent == 0
                         ? tray->layout()
                         : g_variant_new("(i@a{sv}@av)", parent, tray->item_properties(parent),
                                         g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0));
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", tray->revision_, tree));
  } else if (name == "GetGroupProperties") {
    // Ids outside 0..kLastItem are left out, e.g. ids [0, 3, 9] answer for 0 and 3 only.
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_loop(ids, "i", &id)) {
      if (id >= 0 && id <= kLastItem) {
        g_variant_builder_add(&result, "(i@a{sv})", id, tray->item_properties(id));
      }
    }
    g_variant_iter_free(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    // item_properties returns a floating value, so it is sunk and released here.
    // g_variant_lookup_value returns its own reference, which keeps value alive.
    GVariant* properties = tray->item_properties(id);
    GVariant* value = g_variant_lookup_value(properties, property, nullptr);
    g_variant_unref(g_variant_ref_sink(properties));
    // A key the item lacks, such as label on the root id 0, is answered with an error.
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                 "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    guint32 time = 0;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, &time);
    // Copied because sending the reply releases the invocation, which holds the parameters that
    // event points into.
    std::string event_name = event;
    // The reply is sent before the action runs, as on_item_call does.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    tray->menu_event(id, event_name.c_str(), time);
  } else if (name == "EventGroup") {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    gint32 id = 0;
    const gchar* event = nullptr;
    guint32 time = 0;
    // Events are copied out of the iterator first, then the empty idErrors reply is sent, then
    // each event is handled with the time read last.
    std::vector<std::pair<int, std::string>> clicked;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, &time)) {
      clicked.emplace_back(id, event);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    for (const auto& [item, what] : clicked) tray->menu_event(item, what.c_str(), time);
  } else if (name == "AboutToShow") {
    // needUpdate is false because opening the menu never changes its layout.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    // Both updatesNeeded and idErrors are empty arrays.
    GVariant* none = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    GVariant* none_too = g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", none, none_too));
  } else {
    // Any other method name is answered with UnknownMethod and that name.
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

// The menu object's own properties: it speaks dbusmenu version 3, left to right, with normal
// status; anything else, such as IconThemePath, gets an empty string array.
GVariant* SniTray::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError**, gpointer) {
  const std::string name = property;
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

}  // namespace kitbench::host
