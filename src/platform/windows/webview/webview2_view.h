#pragma once

#include "platform/windows/webview/page_view.h"

namespace kitbench::host {

// Makes the WebView2 view of the installed Evergreen runtime (find_webview2_runtime): the page
// served under kPageOrigin from the embedded files through a web-resource filter, the bridge
// calls of the injected script checked and routed, navigation away and new windows refused,
// the default context menu, developer tools, status bar and host objects off. The view is
// created asynchronously on the main thread's message loop; a runtime that fails to start ends
// the application with a box saying why.
PageViewFactory webview2_view_factory();

}  // namespace kitbench::host
