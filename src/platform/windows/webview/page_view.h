#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/command_router.h"
#include "bridge/embedded_files.h"
#include "core/ports/host_ports.h"
#include "platform/windows/window/main_window.h"

namespace kitbench::host {

// The web view that shows the page inside the main window. Main thread only.
class PageView {
 public:
  virtual ~PageView() = default;
  // Places the view in the window's client area.
  virtual void set_bounds(RECT bounds) = 0;
  // Hands an event to the page's listeners; `payload_json` is one JSON value.
  virtual void deliver(std::string_view event, const std::string& payload_json) = 0;
};

// What a view is made from: the window it lives in, the page files it serves under the app's
// own origin and the router its bridge calls go to (after the origin and grant checks).
struct PageViewSetup {
  MainWindow& window;
  std::span<const bridge::EmbeddedFile> files;
  bridge::BridgeRouter& router;
};

// Why no view could be made: the WebView2 runtime is missing (the user is told in a box and
// start-up ends), or another reason.
struct PageViewFailure {
  bool runtime_missing = false;
  std::string reason;
};

using PageViewFactory =
    std::function<std::variant<std::unique_ptr<PageView>, PageViewFailure>(PageViewSetup)>;

}  // namespace kitbench::host
