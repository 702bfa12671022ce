#pragma once

#include <webkit2/webkit2.h>

namespace kitbench::host {

// A web view for the app's page: the bridge script injected at document start in the main frame,
// navigation confined to the page, an editing-only context menu, native alert/confirm boxes.
WebKitWebView* create_app_web_view(WebKitWebContext* context);

}  // namespace kitbench::host
