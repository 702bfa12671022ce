#pragma once

#include <string>
#include <string_view>

namespace kitbench::bridge {

// How the host's events reach the page.
enum class EventChannel {
  // The host calls the page's `window.__KITBENCH_DELIVER__(event, payloadJson)`, through
  // event_delivery_function().
  kDeliverFunction,
  // The host posts web messages {event, payload} (WebView2's `chrome.webview`).
  kWebMessages,
};

// The script a host injects at document start into the main frame. It defines the one frozen
// `window.__KITBENCH__` object ({invoke, invokeText, listen}): calls go as fetch POSTs to the
// invoke path under `app_origin`, large answers are taken in one piece where the web view's
// extension offers it, and events arrive through `events`. It also adds the drag-region
// behaviour and the hand-off of new-window links to the system's handler.
std::string bridge_script(std::string_view app_origin, EventChannel events);

// Body of the function the host calls to deliver an event; its arguments are `event` (the name)
// and `payload` (the JSON text), so no data is ever spliced into script source.
std::string_view event_delivery_function();

}  // namespace kitbench::bridge
