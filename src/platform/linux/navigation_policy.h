#pragma once

#include <webkit2/webkit2.h>

namespace kitbench::linux_shell {

// Keeps the view on the app's own origin: navigations elsewhere are ignored and the page cannot
// open new windows.
void confine_navigation(WebKitWebView* view);

}  // namespace kitbench::linux_shell
