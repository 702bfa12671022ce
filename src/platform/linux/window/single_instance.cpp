#include "platform/linux/window/single_instance.h"

#include <gdk/gdk.h>

#include <utility>

namespace kitbench::host {

namespace {

// How long a later launch waits for the running copy to take its request. The running copy
// answers from its main loop, which never blocks for long (commands run on their own thread).
constexpr int kForwardTimeoutMs = 15000;

// The object path GApplication exports the application under: the id with dots as slashes.
std::string object_path_for(const std::string& app_id) {
  std::string path = "/" + app_id;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

// GApplication hands the platform data of an activation (the launcher's token among them) only
// to its before_emit method; this subclass keeps the token for the activate handler.
struct KitbenchApplication {
  GApplication parent;
};
struct KitbenchApplicationClass {
  GApplicationClass parent_class;
};

constexpr const char* kTokenKey = "kitbench-launch-token";

G_DEFINE_TYPE(KitbenchApplication, kitbench_application, G_TYPE_APPLICATION)

void kitbench_application_before_emit(GApplication* application, GVariant* platform_data) {
  const char* token = nullptr;
  if (!g_variant_lookup(platform_data, "activation-token", "&s", &token)) {
    g_variant_lookup(platform_data, "desktop-startup-id", "&s", &token);
  }
  g_object_set_data_full(G_OBJECT(application), kTokenKey, g_strdup(token), g_free);
  G_APPLICATION_CLASS(kitbench_application_parent_class)->before_emit(application, platform_data);
}

void kitbench_application_class_init(KitbenchApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->before_emit = kitbench_application_before_emit;
}

void kitbench_application_init(KitbenchApplication*) {}

}  // namespace

std::string SingleInstance::launch_token() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = g_getenv(name);
    if (value && *value) return value;
  }
  return {};
}

SingleInstance::SingleInstance(std::string app_id,
                               std::function<void(const std::string&)> on_later_launch)
    : app_id_(std::move(app_id)), on_later_launch_(std::move(on_later_launch)) {}

SingleInstance::~SingleInstance() {
  drop_application();
}

void SingleInstance::drop_application() {
  if (!application_) return;
  g_signal_handlers_disconnect_by_data(application_, this);
  g_object_unref(application_);
  application_ = nullptr;
}

void SingleInstance::on_activate(GApplication* application, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  const auto* token = static_cast<const char*>(g_object_get_data(G_OBJECT(application), kTokenKey));
  if (instance->on_later_launch_) instance->on_later_launch_(token ? token : "");
}

SingleInstance::Role SingleInstance::claim(const std::string& token) {
  // A holder that ends between our look at the name and our request leaves the name free: the
  // launch then tries again to hold it itself.
  for (int attempt = 0; attempt < 3; ++attempt) {
    drop_application();
    application_ =
        G_APPLICATION(g_object_new(kitbench_application_get_type(), "application-id",
                                   app_id_.c_str(), "flags", G_APPLICATION_DEFAULT_FLAGS, nullptr));
    g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
    GError* error = nullptr;
    if (!g_application_register(application_, nullptr, &error)) {
      problem_ = error ? error->message : "the application could not be registered";
      g_clear_error(&error);
      drop_application();
      return Role::kUnchecked;
    }
    GDBusConnection* bus = g_application_get_dbus_connection(application_);
    if (!bus) {
      // GApplication goes on as a plain, non-unique application when it finds no bus.
      problem_ = "no session bus";
      return Role::kUnchecked;
    }
    if (!g_application_get_is_remote(application_)) return Role::kFirst;
    switch (forward_launch(bus, token)) {
      case Forward::kDone:
        // A launcher shows a busy cursor until the launched program says it has started.
        gdk_notify_startup_complete();
        return Role::kForwarded;
      case Forward::kFailed:
        return Role::kNoAnswer;
      case Forward::kHolderGone:
        break;
    }
  }
  problem_ = "the session bus name " + app_id_ + " keeps changing hands";
  return Role::kNoAnswer;
}

// Calls Activate on the running copy and waits for its answer, so that when this process ends
// the running copy has taken the request.
SingleInstance::Forward SingleInstance::forward_launch(GDBusConnection* bus,
                                                       const std::string& token) {
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE_VARDICT);
  if (!token.empty()) {
    // Both names: the running copy takes whichever its session understands.
    g_variant_builder_add(&platform_data, "{sv}", "activation-token",
                          g_variant_new_string(token.c_str()));
    g_variant_builder_add(&platform_data, "{sv}", "desktop-startup-id",
                          g_variant_new_string(token.c_str()));
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, app_id_.c_str(), object_path_for(app_id_).c_str(), "org.freedesktop.Application",
      "Activate", g_variant_new("(a{sv})", &platform_data), nullptr,
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kForwardTimeoutMs, nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return Forward::kDone;
  }
  // No owner by now, or one that left the bus without answering (it was ending).
  const bool gone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                    g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
  problem_ =
      std::string("the running copy did not answer: ") + (error ? error->message : "no reply");
  g_clear_error(&error);
  return gone ? Forward::kHolderGone : Forward::kFailed;
}

}  // namespace kitbench::host
