/*
 * Ties the main window to a web view of the embedded page. The constructor builds the window,
 * whose resize callback sizes the view once it exists, and the host actions over it; show_page
 * then makes the view through the factory, fits it to the content rectangle, attaches it to the
 * event sink and shows the window unless hidden.
 */
#include "platform/windows/window/page_window.h"

#include <utility>

#include "platform/windows/os/wide_text.h"
#include "platform/windows/system/dialogs.h"
#include "platform/windows/webview/webview2_runtime.h"

namespace kitbench::host {

using win32::wide;

PageWindow::PageWindow(const app::WindowLook& look,
                       std::span<const bridge::EmbeddedFile> page_files, PageViewFactory make_view,
                       SessionHotkeys& hotkeys, std::function<void()> on_destroyed)
    : title_(wide(look.title)), page_files_(page_files), make_view_(std::move(make_view)) {
  // WindowConfig keeps only a pointer to the characters of title_, which lives as long as this
  // object.
  const WindowConfig config{title_.c_str(), look.width, look.height, look.min_width,
                            look.min_height};
  window_ = std::make_unique<MainWindow>(
      config,
      [this](RECT bounds) {
        if (view_) view_->set_bounds(bounds);
      },
      std::move(on_destroyed));
  operations_ = std::make_unique<DesktopActions>(*window_, hotkeys);
}

PageWindow::~PageWindow() {
  events_->attach(nullptr);  // later events find no page and are dropped
}

MaybeError PageWindow::show_page(bridge::BridgeRouter& router, bool hidden) {
  auto made = make_view_(PageViewSetup{*window_, page_files_, router});
  // The factory returns either a failure or the view; on failure no view is stored and the caller
  // gets the reason.
  if (auto* failure = std::get_if<PageViewFailure>(&made)) {
    // Either way the user is told why no window opens, not left with a silent exit.
    const std::wstring text =
        failure->runtime_missing
            ? missing_runtime_text()
            : L"The WebView2 Runtime was found but could not be started: " + wide(failure->reason);
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    return "cannot create the web view: " + failure->reason;
  }
  view_ = std::move(std::get<std::unique_ptr<PageView>>(made));
  // The view is fitted to the content rectangle before it is attached and the window shown; later
  // sizes arrive through the resize callback.
  view_->set_bounds(window_->content_rect());
  events_->attach(view_.get());
  if (!hidden) window_->show_and_focus();
  return std::nullopt;
}

void PageWindow::show_notice(const std::string& title, const std::string& text) {
  show_message(window_->hwnd(), title, text, MB_ICONWARNING);
}

void PageWindow::show_error_and_wait(const std::string& title, const std::string& text) {
  show_message(window_->hwnd(), title, text, MB_ICONERROR);
}

}  // namespace kitbench::host
