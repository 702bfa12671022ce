#include "platform/linux/hotkey/portal_hotkey_service.h"

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <variant>

#include "app/host_texts.h"
#include "platform/linux/system/main_thread.h"

namespace kitbench::host {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "toggle-window";
// Plain calls (they return at once; a D-Bus activated portal may take a moment to start).
constexpr int kCallTimeoutMs = 25000;
// A request may wait for the user to answer the desktop's dialog.
constexpr guint kAnswerTimeoutMs = 120000;

const std::string kUnavailable =
    "global shortcuts are unavailable: this Wayland session offers no GlobalShortcuts portal "
    "(a desktop shortcut that runs the command kitbench shows and hides the window instead)";

std::string error_text(GError* error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// The part of a request path that stands for this connection: its unique name without the
// colon, dots as underscores.
std::string sender_part(GDBusConnection* bus) {
  std::string name = g_dbus_connection_get_unique_name(bus);
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// Trigger key names are XKB keysym names.
std::optional<std::string> key_name(const std::string& key) {
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
    return key;
  }
  if (key.size() >= 2 && key[0] == 'f' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 35) return "F" + std::to_string(number);
  }
  static const std::unordered_map<std::string, std::string> kNamed = {
      {"space", "space"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"enter", "Return"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"printscreen", "Print"},
      {"pause", "Pause"},
      {"comma", "comma"},
      {"period", "period"},
      {"minus", "minus"},
      {"equal", "equal"},
      {"semicolon", "semicolon"},
      {"quote", "apostrophe"},
      {"backquote", "grave"},
      {"slash", "slash"},
      {"backslash", "backslash"},
      {"bracketleft", "bracketleft"},
      {"bracketright", "bracketright"},
  };
  const auto found = kNamed.find(key);
  if (found == kNamed.end()) return std::nullopt;
  return found->second;
}

}  // namespace

// What a Response signal brought.
struct PortalHotkeyService::Reply {
  bool done = false;
  guint32 response = 2;
  GVariant* results = nullptr;  // a{sv}, owned
  ~Reply() {
    if (results) g_variant_unref(results);
  }
};

PortalHotkeyService::PortalHotkeyService(std::function<void(guint32)> on_press)
    : on_press_(std::move(on_press)) {}

PortalHotkeyService::~PortalHotkeyService() {
  if (!bus_) return;
  for (const Binding& binding : bindings_) {
    g_dbus_connection_signal_unsubscribe(bus_, binding.closed_subscription);
  }
  if (activated_subscription_) g_dbus_connection_signal_unsubscribe(bus_, activated_subscription_);
  g_object_unref(bus_);
}

std::optional<std::string> PortalHotkeyService::trigger_for(const KeyCombination& combination) {
  auto key = key_name(combination.key);
  if (!key) return std::nullopt;
  std::string trigger;
  if (combination.ctrl) trigger += "CTRL+";
  if (combination.alt) trigger += "ALT+";
  if (combination.shift) trigger += "SHIFT+";
  if (combination.super) trigger += "LOGO+";
  return trigger + *key;
}

MaybeError PortalHotkeyService::register_combination(const std::string& notation) {
  return run_on_main_and_wait([this, &notation] { return bind(notation); });
}

MaybeError PortalHotkeyService::unregister_combination(const std::string& notation) {
  return run_on_main_and_wait([this, &notation] { return unbind(notation); });
}

std::vector<std::string> PortalHotkeyService::registered() const {
  std::vector<std::string> notations;
  for (const Binding& binding : bindings_) notations.push_back(binding.notation);
  return notations;
}

MaybeError PortalHotkeyService::ensure_portal() {
  if (!portal_.empty()) return std::nullopt;
  GError* error = nullptr;
  if (!bus_) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) return kUnavailable + ": no session bus (" + error_text(error) + ")";
  }
  // The interface's version property exists only where a portal back end implements it; the
  // call starts a D-Bus activated portal.
  GVariant* version = g_dbus_connection_call_sync(
      bus_, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!version) return kUnavailable + " (" + error_text(error) + ")";
  g_variant_unref(version);
  GVariant* owner = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", kPortalName), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &error);
  if (!owner) return kUnavailable + " (" + error_text(error) + ")";
  const char* unique = nullptr;
  g_variant_get(owner, "(&s)", &unique);
  portal_ = unique;
  g_variant_unref(owner);
  // Only the portal's own unique name is listened to: another client of the bus cannot press
  // the shortcut by sending a signal of the same name.
  activated_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, portal_.c_str(), kShortcutsInterface, "Activated", kPortalPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotkeyService::on_activated, this, nullptr);
  return std::nullopt;
}

MaybeError PortalHotkeyService::request(const char* method, GVariant* parameters,
                                        const std::string& token, Reply& reply) {
  // The Response may follow the call's return at once, so the subscription comes first; its
  // path is the one the portal derives from our name and the token.
  const std::string path = std::string(kPortalPath) + "/request/" + sender_part(bus_) + "/" + token;
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus_, portal_.c_str(), "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*,
         GVariant* response_parameters, gpointer data) {
        auto* answer = static_cast<Reply*>(data);
        if (answer->done ||
            !g_variant_is_of_type(response_parameters, G_VARIANT_TYPE("(ua{sv})"))) {
          return;
        }
        g_variant_get(response_parameters, "(u@a{sv})", &answer->response, &answer->results);
        answer->done = true;
      },
      &reply, nullptr);
  GError* error = nullptr;
  GVariant* handle = g_dbus_connection_call_sync(
      bus_, portal_.c_str(), kPortalPath, kShortcutsInterface, method, parameters,
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!handle) {
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    return std::string("the shortcut portal refused ") + method + ": " + error_text(error);
  }
  const char* handle_path = nullptr;
  g_variant_get(handle, "(&o)", &handle_path);
  const bool expected_path = path == handle_path;
  g_variant_unref(handle);
  if (!expected_path) {
    // An older portal's own path: not supported (every maintained portal uses the token).
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    return std::string("the shortcut portal answered ") + method + " on an unexpected path";
  }
  // The main loop keeps running (window, tray, page) while the desktop asks the user.
  bool timed_out = false;
  const guint timer = g_timeout_add(
      kAnswerTimeoutMs,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!reply.done && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  g_dbus_connection_signal_unsubscribe(bus_, subscription);
  if (!reply.done) {
    g_dbus_connection_call(bus_, portal_.c_str(), path.c_str(), "org.freedesktop.portal.Request",
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
    return std::string("the shortcut portal did not answer ") + method;
  }
  return std::nullopt;
}

MaybeError PortalHotkeyService::bind(const std::string& notation) {
  auto parsed = parse_shortcut(notation);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  const auto& combination = std::get<KeyCombination>(parsed);
  const auto trigger = trigger_for(combination);
  if (!trigger) return "Unable to register hotkey: Unknown VKCode for " + combination.key;
  if (auto missing = ensure_portal()) return missing;
  if (std::any_of(bindings_.begin(), bindings_.end(),
                  [&](const Binding& held) { return held.combination == combination; })) {
    return "HotKey already registered: " + describe(combination);
  }

  const unsigned number = ++next_token_;
  const std::string session_token = "kitbench_session_" + std::to_string(number);
  const std::string create_token = "kitbench_create_" + std::to_string(number);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token",
                        g_variant_new_string(create_token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(session_token.c_str()));
  Reply created;
  if (auto error =
          request("CreateSession", g_variant_new("(a{sv})", &options), create_token, created)) {
    return error;
  }
  const char* session_handle = nullptr;
  if (created.response != 0 || !created.results ||
      !g_variant_lookup(created.results, "session_handle", "&s", &session_handle) ||
      !g_variant_is_object_path(session_handle)) {
    return "the shortcut portal did not open a session (response " +
           std::to_string(created.response) + ")";
  }
  const std::string session = session_handle;

  const std::string bind_token = "kitbench_bind_" + std::to_string(number);
  GVariantBuilder shortcut;
  g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&shortcut, "{sv}", "description",
                        g_variant_new_string(app::host_texts().shortcut_description));
  g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger",
                        g_variant_new_string(trigger->c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut);
  GVariantBuilder bind_options;
  g_variant_builder_init(&bind_options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&bind_options, "{sv}", "handle_token",
                        g_variant_new_string(bind_token.c_str()));
  Reply bound;
  MaybeError failure =
      request("BindShortcuts",
              g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &bind_options),
              bind_token, bound);
  if (!failure && bound.response != 0) {
    failure =
        bound.response == 1
            ? "the desktop's shortcut portal refused " + describe(combination) + " (cancelled)"
            : "the desktop's shortcut portal could not bind " + describe(combination) +
                  " (response " + std::to_string(bound.response) + ")";
  }
  if (!failure) {
    // The answer lists the shortcuts that are bound; ours must be among them.
    bool listed = false;
    GVariant* list = bound.results ? g_variant_lookup_value(bound.results, "shortcuts",
                                                            G_VARIANT_TYPE("a(sa{sv})"))
                                   : nullptr;
    if (list) {
      GVariantIter iter;
      g_variant_iter_init(&iter, list);
      const char* id = nullptr;
      GVariant* properties = nullptr;
      while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
        if (std::string(id) == kShortcutId) listed = true;
        g_variant_unref(properties);
      }
      g_variant_unref(list);
    }
    if (!listed) failure = "the desktop's shortcut portal did not bind " + describe(combination);
  }
  if (failure) {
    close_session(session);
    return failure;
  }
  // A session the desktop ends (the user removed the shortcut, the portal restarted) no longer
  // counts as registered.
  const guint closed = g_dbus_connection_signal_subscribe(
      bus_, portal_.c_str(), "org.freedesktop.portal.Session", "Closed", session.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotkeyService::on_session_closed, this, nullptr);
  bindings_.push_back(Binding{notation, combination, session, closed});
  return std::nullopt;
}

MaybeError PortalHotkeyService::unbind(const std::string& notation) {
  auto parsed = parse_shortcut(notation);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  const auto& combination = std::get<KeyCombination>(parsed);
  const auto found = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& held) {
    return held.combination == combination;
  });
  if (found == bindings_.end()) return "HotKey not registered: " + describe(combination);
  const std::string session = found->session;
  forget(session);
  close_session(session);
  return std::nullopt;
}

void PortalHotkeyService::close_session(const std::string& session) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, portal_.c_str(), session.c_str(), "org.freedesktop.portal.Session", "Close", nullptr,
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);  // a session that is already gone is closed all the same
}

void PortalHotkeyService::forget(const std::string& session) {
  const auto found = std::find_if(bindings_.begin(), bindings_.end(),
                                  [&](const Binding& held) { return held.session == session; });
  if (found == bindings_.end()) return;
  g_dbus_connection_signal_unsubscribe(bus_, found->closed_subscription);
  bindings_.erase(found);
}

void PortalHotkeyService::on_session_closed(GDBusConnection*, const char*, const char* path,
                                            const char*, const char*, GVariant*, gpointer self) {
  static_cast<PortalHotkeyService*>(self)->forget(path);
}

void PortalHotkeyService::on_activated(GDBusConnection*, const char* sender, const char*,
                                       const char*, const char*, GVariant* parameters,
                                       gpointer self) {
  auto* service = static_cast<PortalHotkeyService*>(self);
  if (!sender || service->portal_ != sender ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
    return;
  }
  const char* session = nullptr;
  const char* id = nullptr;
  guint64 timestamp = 0;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, &timestamp, &options);
  const bool ours = std::string(id) == kShortcutId &&
                    std::any_of(service->bindings_.begin(), service->bindings_.end(),
                                [&](const Binding& held) { return held.session == session; });
  // The desktop may hand over an activation token, with which the window may take the focus.
  const char* token = nullptr;
  GdkDisplay* display = gdk_display_get_default();
  if (ours && g_variant_lookup(options, "activation_token", "&s", &token) && display &&
      GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, token);
  }
  g_variant_unref(options);
  if (ours && service->on_press_) service->on_press_(GDK_CURRENT_TIME);
}

}  // namespace kitbench::host
