#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "core/ports/host_ports.h"

namespace kitbench::host {

// Delivers back-end events to the page. emit() may run on any thread: the event is handed to the
// main loop and passed to the page's deliverer as function arguments, never as script text.
class PageEventSink final : public EventSink {
 public:
  explicit PageEventSink(WebKitWebView* view);
  ~PageEventSink() override;
  PageEventSink(const PageEventSink&) = delete;
  PageEventSink& operator=(const PageEventSink&) = delete;

  void emit(std::string_view event, std::string payload_json) override;

 private:
  static void deliver_on_main(WebKitWebView* view, const std::string& event,
                              const std::string& payload);
  WebKitWebView* view_;  // weak: cleared when the view goes away
};

}  // namespace kitbench::host
