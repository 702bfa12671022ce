#pragma once

#include <string>
#include <string_view>

#include "core/ports/host_ports.h"
#include "platform/windows/webview/page_view.h"

namespace kitbench::host {

// Events from any thread, delivered to the page on the main thread; a delivery after the
// message loop has ended is dropped.
class PageEventSink final : public EventSink {
 public:
  void attach(PageView* view) { view_ = view; }
  void emit(std::string_view event, std::string payload_json) override;

 private:
  PageView* view_ = nullptr;  // null when no page is shown
};

}  // namespace kitbench::host
