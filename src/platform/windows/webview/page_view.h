#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/shell/shell_services.h"
#include "platform/windows/window/main_window.h"
#include "shell/command_router.h"
#include "shell/embedded_files.h"

namespace kitbench::windows_shell {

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
  std::span<const shell::EmbeddedFile> files;
  shell::BridgeRouter& router;
};

// Why no view could be made: the WebView2 runtime is missing (the user is told in a box and
// start-up ends), or another reason.
struct PageViewFailure {
  bool runtime_missing = false;
  std::string reason;
};

using PageViewFactory =
    std::function<std::variant<std::unique_ptr<PageView>, PageViewFailure>(PageViewSetup)>;

// Events from any thread, delivered to the page on the main thread; a delivery after the
// message loop has ended is dropped.
class PageEventSink final : public EventSink {
 public:
  void attach(PageView* view) { view_ = view; }
  void emit(std::string_view event, std::string payload_json) override;

 private:
  PageView* view_ = nullptr;  // set before the first event; lives until the process ends
};

}  // namespace kitbench::windows_shell
