#include "platform/linux/webview/page_event_sink.h"

#include "bridge/bridge_script.h"

namespace kitbench::host {

namespace {

struct PendingEvent {
  WebKitWebView* view;  // a strong reference taken on the main thread
  std::string event;
  std::string payload;
};

}  // namespace

PageEventSink::PageEventSink(WebKitWebView* view) : view_(view) {
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

PageEventSink::~PageEventSink() {
  if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void PageEventSink::emit(std::string_view event, std::string payload_json) {
  struct Handoff {
    PageEventSink* sink;
    std::string event;
    std::string payload;
  };
  auto* handoff = new Handoff{this, std::string(event), std::move(payload_json)};
  // The view pointer is read on the main thread only, where it is also cleared.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* item = static_cast<Handoff*>(data);
        if (item->sink->view_) deliver_on_main(item->sink->view_, item->event, item->payload);
        return G_SOURCE_REMOVE;
      },
      handoff, [](gpointer data) { delete static_cast<Handoff*>(data); });
}

void PageEventSink::deliver_on_main(WebKitWebView* view, const std::string& event,
                                    const std::string& payload) {
  // GVariant strings must be UTF-8; the core only produces UTF-8, this keeps a stray byte from
  // turning into a critical warning instead of an event.
  gchar* event_text = g_utf8_make_valid(event.data(), static_cast<gssize>(event.size()));
  gchar* payload_text = g_utf8_make_valid(payload.data(), static_cast<gssize>(payload.size()));
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "event", g_variant_new_take_string(event_text));
  g_variant_dict_insert_value(&arguments, "payload", g_variant_new_take_string(payload_text));
  const auto body = bridge::event_delivery_function();
  // A failed delivery (no page yet, page navigating) is dropped, like any other event loss.
  webkit_web_view_call_async_javascript_function(
      view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments), nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        g_clear_error(&error);
      },
      nullptr);
}

}  // namespace kitbench::host
