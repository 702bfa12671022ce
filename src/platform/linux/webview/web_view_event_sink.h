#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "core/shell/shell_services.h"

namespace kitbench::linux_shell {

// Delivers back-end events to the page. emit() may run on any thread: the event is handed to the
// main loop and passed to the page's deliverer as function arguments, never as script text.
class WebViewEventSink final : public EventSink {
 public:
  explicit WebViewEventSink(WebKitWebView* view);
  ~WebViewEventSink() override;
  WebViewEventSink(const WebViewEventSink&) = delete;
  WebViewEventSink& operator=(const WebViewEventSink&) = delete;

  void emit(std::string_view event, std::string payload_json) override;

 private:
  static void deliver_on_main(WebKitWebView* view, const std::string& event,
                              const std::string& payload);
  WebKitWebView* view_;  // weak: cleared when the view goes away
};

}  // namespace kitbench::linux_shell
