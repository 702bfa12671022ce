/*
 * Installs two WebKit signal handlers on a view. decide-policy lets through only plain navigation
 * actions to app URIs or about:srcdoc, and logs and ignores all other navigations. create returns
 * no view, so requests for new windows open nothing.
 */
#include "platform/linux/navigation_policy.h"

#include <string_view>

#include "platform/linux/permission_grant.h"

namespace kitbench::linux_shell {

namespace {

// An inline frame document (about:srcdoc) stays inside the app's page; it never replaces it.
bool allowed_target(std::string_view uri) {
  return is_app_uri(uri) || uri == "about:srcdoc";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Response decisions return FALSE so that WebKit applies its default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // New-window actions also land here and are ignored, because only the plain navigation type may
  // be used.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && allowed_target(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    g_printerr("Kitbench: refused navigation to %s\n", uri ? uri : "(none)");
    webkit_policy_decision_ignore(decision);
  }
  // Returning TRUE marks the decision as handled, so WebKit does not apply its default.
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

}  // namespace

void confine_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace kitbench::linux_shell
