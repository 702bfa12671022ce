#pragma once

#include <webkit2/webkit2.h>

namespace kitbench::host {

// Replaces the web view's own context menu (back, forward, stop, reload, open link, ...) with the
// editing items alone: cut, copy, paste and select all, each where the engine offers it (in
// text fields and on a selection), labelled in Chinese and carried out by the engine's own
// editing actions. Where none applies, no menu opens.
void use_editing_context_menu(WebKitWebView* view);

}  // namespace kitbench::host
