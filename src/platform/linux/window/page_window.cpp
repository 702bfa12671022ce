/*
 * Builds the Linux main window: a WebKitGTK view in an ephemeral web context, wrapped in a
 * MainWindow, with an event sink and desktop actions bound to it. The constructor wires everything
 * and hooks GTK's destroy and delete-event signals. show_page then serves the embedded files
 * through the app scheme and loads the start page. `destroyed_` records whether GTK has already
 * destroyed the window, so the destructor only tears down what is still there.
 */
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
  // Without the reader, handover_ stays null and register_app_scheme later receives nullptr.
  if (answer_reader) handover_ = std::make_unique<AnswerHandover>(view);
  const WindowConfig config{look.title, look.width, look.height, look.min_width, look.min_height};
  window_ = std::make_unique<MainWindow>(config, view, icon_pngs);
  events_ = new PageEventSink(view);
  operations_ = std::make_unique<DesktopActions>(*window_, hotkeys);
  // The lambda captures the sink rather than `this`; the sink is never freed, so a frame change
  // reported late still has a live target.
  PageEventSink* events = events_;
  window_->on_frame_change([events](bool framed) {
    events->emit(bridge::kWindowFrameEvent,
                 framed ? R"({"framedByDesktop":true})" : R"({"framedByDesktop":false})");
  });
  g_signal_connect(window_->window(), "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_->window(), "delete-event", G_CALLBACK(on_delete), this);
}

PageWindow::~PageWindow() {
  if (!destroyed_) {
    // Handlers are dropped first so that destroying the window here does not run on_destroy and
    // call on_destroyed_ on an object that is being destroyed.
    g_signal_handlers_disconnect_by_data(window_->window(), this);
    gtk_widget_destroy(GTK_WIDGET(window_->window()));
  }
}

void PageWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* page_window = static_cast<PageWindow*>(self);
  page_window->destroyed_ = true;
  page_window->on_destroyed_();
}

// The desktop's close (and the page's close button, which asks for the same) hides the window
// instead while the user wants that.
gboolean PageWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* page_window = static_cast<PageWindow*>(self);
  // FALSE lets GTK go on to destroy the window, which fires on_destroy; TRUE keeps it alive,
  // hidden.
  if (!page_window->hide_instead_ || !page_window->hide_instead_()) return FALSE;
  page_window->window_->hide();
  return TRUE;
}

MaybeError PageWindow::show_page(bridge::BridgeRouter& router, bool hidden) {
  // The scheme must be registered before the start page loads at the end of this method, or its
  // requests would find no handler.
  register_app_scheme(context_, page_files_, router, handover_.get());
  GtkWindow* window = window_->window();
  if (hidden) {
    // Everything inside is ready to be seen; the window waits to be shown.
    gtk_widget_show_all(gtk_bin_get_child(GTK_BIN(window)));
  } else {
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
  }
  webkit_web_view_load_uri(window_->view(), std::string(bridge::kStartPage).c_str());
  // No step here reports failure, so the result is always empty.
  return std::nullopt;
}

void PageWindow::show_notice(const std::string& title, const std::string& text) {
  host::show_notice(window_->window(), title, text);
}

void PageWindow::show_error_and_wait(const std::string& title, const std::string& text) {
  host::show_error_and_wait(window_->window(), title, text);
}

}  // namespace kitbench::host
