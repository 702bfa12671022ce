/*
 * Queues each event as a main-thread task holding copies of its name and payload, which it then
 * hands to the attached view, if any.
 */
#include "platform/windows/webview/page_event_sink.h"

#include "platform/windows/system/main_thread.h"
#include "platform/windows/webview/page_view.h"

namespace kitbench::host {

void PageEventSink::emit(std::string_view event, std::string payload_json) {
  MainThread::post([this, name = std::string(event), payload = std::move(payload_json)] {
    if (view_) view_->deliver(name, payload);
  });
}

}  // namespace kitbench::host
