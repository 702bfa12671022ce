#include "platform/linux/window/single_instance.h"

#include <gdk/gdk.h>

#include <utility>

namespace kitbench::linux_shell {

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

}  // namespace

SingleInstance::SingleInstance(std::string app_id, std::function<void()> on_later_launch)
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

void SingleInstance::on_activate(GApplication*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->on_later_launch_) instance->on_later_launch_();
}

SingleInstance::Role SingleInstance::claim() {
  // A holder that ends between our look at the name and our request leaves the name free: the
  // launch then tries again to hold it itself.
  for (int attempt = 0; attempt < 3; ++attempt) {
    drop_application();
    application_ = g_application_new(app_id_.c_str(), G_APPLICATION_DEFAULT_FLAGS);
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
    switch (forward_launch(bus)) {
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
SingleInstance::Forward SingleInstance::forward_launch(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, app_id_.c_str(), object_path_for(app_id_).c_str(), "org.freedesktop.Application",
      "Activate", g_variant_new("(a{sv})", nullptr), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kForwardTimeoutMs, nullptr, &error);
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

}  // namespace kitbench::linux_shell
