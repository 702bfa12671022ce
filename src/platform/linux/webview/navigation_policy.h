#pragma once

#include <webkit2/webkit2.h>

namespace kitbench::host {

// Keeps the view on the app's page: it loads the page document once (and again only when
// reloaded); every other navigation, inside the app's origin or out of it, by link, script, form
// or a link or file dropped on the view, is ignored, and the page cannot open new windows.
void confine_navigation(WebKitWebView* view);

}  // namespace kitbench::host
