#include "platform/linux/window/page_window.h"

#include <string>

#include "bridge/permission_grant.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/webview/app_scheme.h"
#include "platform/linux/webview/page_view.h"

namespace kitbench::host {

PageWindow::PageWindow(const app::WindowLook& look,
                       std::span<const bridge::EmbeddedFile> page_files,
                       std::span<const std::string> icon_pngs, const SessionHotkeys& hotkeys,
                       std::function<void()> on_destroyed)
    : page_files_(page_files),
      on_destroyed_(std::move(on_destroyed)),
      context_(webkit_web_context_new_ephemeral()) {
  const bool answer_reader = load_answer_reader(context_);
  WebKitWebView* view = create_app_web_view(context_);
  if (answer_reader) handover_ = std::make_unique<AnswerHandover>(view);
  const WindowConfig config{look.title, look.width, look.height, look.min_width, look.min_height};
  window_ = std::make_unique<MainWindow>(config, view, icon_pngs);
  events_ = new PageEventSink(view);
  operations_ = std::make_unique<DesktopActions>(*window_, hotkeys);
  PageEventSink* events = events_;
  window_->on_frame_change([events](bool framed) {
    events->emit(bridge::kWindowFrameEvent,
                 framed ? R"({"framedByDesktop":true})" : R"({"framedByDesktop":false})");
  });
  g_signal_connect(window_->window(), "destroy", G_CALLBACK(on_destroy), this);
}

PageWindow::~PageWindow() {
  if (!destroyed_) {
    g_signal_handlers_disconnect_by_data(window_->window(), this);
    gtk_widget_destroy(GTK_WIDGET(window_->window()));
  }
}

void PageWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* page_window = static_cast<PageWindow*>(self);
  page_window->destroyed_ = true;
  page_window->on_destroyed_();
}

MaybeError PageWindow::show_page(bridge::BridgeRouter& router) {
  register_app_scheme(context_, page_files_, router, handover_.get());
  gtk_widget_show_all(GTK_WIDGET(window_->window()));
  gtk_window_present(window_->window());
  webkit_web_view_load_uri(window_->view(), std::string(bridge::kStartPage).c_str());
  return std::nullopt;
}

void PageWindow::show_notice(const std::string& title, const std::string& text) {
  host::show_notice(window_->window(), title, text);
}

void PageWindow::show_error_and_wait(const std::string& title, const std::string& text) {
  host::show_error_and_wait(window_->window(), title, text);
}

}  // namespace kitbench::host
