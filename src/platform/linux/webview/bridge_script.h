#pragma once

#include <string_view>

namespace kitbench::linux_shell {

// The script injected at document start into the main frame. It defines the one frozen
// `window.__KITBENCH__` object ({invoke, listen}), the event deliverer the host calls, the
// drag-region behaviour and the link hand-off to the system's handler.
std::string_view bridge_script_source();

// Body of the function the host calls to deliver an event; its arguments are `event` (the name)
// and `payload` (the JSON text), so no data is ever spliced into script source.
std::string_view event_delivery_function();

}  // namespace kitbench::linux_shell
