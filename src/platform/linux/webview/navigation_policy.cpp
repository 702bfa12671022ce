#include "platform/linux/webview/navigation_policy.h"

#include <string_view>

#include "bridge/permission_grant.h"

namespace kitbench::host {

using bridge::is_app_uri;
using bridge::kAppOrigin;
using bridge::kStartPage;

namespace {

constexpr const char* kStateKey = "kitbench-navigation";

struct NavigationState {
  bool page_shown = false;  // the page document has been committed once
};

// The page document: the start page, or the origin's root that serves it, with any query or
// fragment. The other embedded files (scripts, styles) and the bridge are never documents.
bool is_page_document(std::string_view uri) {
  if (!is_app_uri(uri)) return false;
  auto path = uri.substr(kAppOrigin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() || path == "/" || path == kStartPage.substr(kAppOrigin.size());
}

// What the view may load: the page document, by GET, once when it starts and later only again
// by a reload; nothing else replaces it (no other address, no form, no dropped link, not even
// another load of the page, which would throw away what the user typed). Inline frame documents
// (about:srcdoc) stay inside the page.
bool allowed(const NavigationState& state, WebKitNavigationAction* action, std::string_view uri) {
  if (uri == "about:srcdoc") return true;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* method = webkit_uri_request_get_http_method(request);
  if (method && std::string_view(method) != "GET") return false;
  if (!is_page_document(uri)) return false;
  return !state.page_shown ||
         webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& state = *static_cast<const NavigationState*>(data);
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && allowed(state, action, uri)) {
    webkit_policy_decision_use(decision);
  } else {
    g_printerr("Kitbench: refused navigation to %s\n", uri ? uri : "(none)");
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (uri && is_page_document(uri)) static_cast<NavigationState*>(data)->page_shown = true;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

}  // namespace

void confine_navigation(WebKitWebView* view) {
  auto* state = new NavigationState;
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer data) { delete static_cast<NavigationState*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace kitbench::host
