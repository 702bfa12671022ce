// A minimal StatusNotifierWatcher for the desktop tests: owns the watcher name on the session
// bus, accepts item registrations and prints one line per event on stdout:
//   ready                      the name is owned
//   item <bus name> <service>  an item registered itself
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Introspection data for the watcher interface. on_bus parses it and registers its first
// interface, so the method and property names here are the ones the callbacks below compare
// against.
constexpr const char* kXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>)xml";

// Services in the order they registered. Duplicates are kept and nothing removes an entry, so
// RegisteredStatusNotifierItems lists every registration made since the start.
std::vector<std::string> items;

void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer) {
  const gchar* service = nullptr;
  // Both declared methods take one string, so one unpacking serves either. "&s" borrows the string
  // from parameters, so service is only valid during this call.
  g_variant_get(parameters, "(&s)", &service);
  // Only item registrations are recorded and announced. A host registration gets the empty reply
  // below and is otherwise ignored.
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    items.push_back(service);
    std::printf("item %s %s\n", sender, service);
    std::fflush(stdout);
    // A null destination broadcasts the signal to every listener on the bus.
    g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", service), nullptr);
  }
  // Every call gets an empty success reply, so no caller ever sees an error from this watcher.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* property, GError**, gpointer) {
  // Reports a host as present whether or not RegisterStatusNotifierHost was ever called.
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) {
    return g_variant_new_boolean(TRUE);
  }
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // Any other property name falls through to the item list; with the XML above, only
  // RegisteredStatusNotifierItems gets here.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& item : items) g_variant_builder_add(&list, "s", item.c_str());
  return g_variant_builder_end(&list);
}

void on_bus(GDBusConnection* bus, const gchar*, gpointer) {
  // Static because the registration keeps this pointer for as long as the object stays registered.
  static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus,
      [](GDBusConnection*, const gchar*, gpointer) {
        std::printf("ready\n");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const gchar*, gpointer main_loop) {
        std::fprintf(stderr, "cannot own the watcher name\n");
        g_main_loop_quit(static_cast<GMainLoop*>(main_loop));
      },
      loop, nullptr);
  // The loop only quits when the name cannot be owned or is lost, so returning from it always
  // means failure.
  g_main_loop_run(loop);
  return 1;
}
