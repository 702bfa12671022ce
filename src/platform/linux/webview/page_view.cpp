/*
 * Builds the app's web view on the given context. A new content manager carries the bridge script,
 * and the view is created with it, configured, and given the navigation, context-menu and
 * script-dialog handlers before it is returned.
 */
#include "platform/linux/webview/page_view.h"

#include <string>

#include "bridge/bridge_script.h"
#include "bridge/permission_grant.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/webview/context_menu.h"
#include "platform/linux/webview/navigation_policy.h"

namespace kitbench::host {

WebKitWebView* create_app_web_view(WebKitWebContext* context) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string source =
      bridge::bridge_script(bridge::kAppOrigin, bridge::EventChannel::kDeliverFunction);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // The content manager keeps its own reference to the script, so dropping ours here leaves the
  // script alive.
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  // The view holds the content manager through its construct property, so our reference is no
  // longer needed.
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Scripts may not open windows on their own; confine_navigation also answers create with no
  // view.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A page of forms and lists gains nothing from a GL compositor; without one the view starts
  // sooner and the web process holds a hundred megabytes less.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  confine_navigation(view);
  use_editing_context_menu(view);
  use_native_script_dialogs(view);
  return view;
}

}  // namespace kitbench::host
