#pragma once

#include <string_view>

namespace kitbench::windows_shell {

// The script WebView2 runs at document start in the main frame. It defines the one frozen
// `window.__KITBENCH__` object ({invoke, listen}): calls go as fetch POSTs to the page origin's
// invoke path, events arrive as web messages {event, payload} from the host. It also adds the
// drag-region behaviour and the hand-off of new-window links to the system's handler.
std::string_view bridge_script_source();

}  // namespace kitbench::windows_shell
