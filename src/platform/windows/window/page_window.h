#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>

#include "app/host.h"
#include "bridge/embedded_files.h"
#include "platform/windows/hotkey/session_hotkeys.h"
#include "platform/windows/webview/page_event_sink.h"
#include "platform/windows/webview/page_view.h"
#include "platform/windows/window/host_actions.h"
#include "platform/windows/window/main_window.h"

namespace kitbench::host {

// The main window with a web view of the embedded page, made by `make_view` (WebView2, or a
// test's stand-in).
class PageWindow final : public app::PageWindow {
 public:
  // `on_destroyed` runs when the window goes away (the user closed it). Check created().
  PageWindow(const app::WindowLook& look, std::span<const bridge::EmbeddedFile> page_files,
             PageViewFactory make_view, SessionHotkeys& hotkeys,
             std::function<void()> on_destroyed);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  bool created() const { return window_->created(); }
  MaybeError show_page(bridge::BridgeRouter& router, bool hidden) override;
  EventSink& events() override { return *events_; }
  bridge::HostActions& operations() override { return *operations_; }
  void show_notice(const std::string& title, const std::string& text) override;
  void show_error_and_wait(const std::string& title, const std::string& text) override;
  void set_close_choice(std::function<bool()> hide_instead) override {
    window_->set_close_choice(std::move(hide_instead));
  }

  MainWindow& window() { return *window_; }

 private:
  std::wstring title_;
  std::span<const bridge::EmbeddedFile> page_files_;
  PageViewFactory make_view_;
  // Never destroyed: the clipboard watcher reports to it until the process ends.
  PageEventSink* events_ = new PageEventSink;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<DesktopActions> operations_;
  std::unique_ptr<PageView> view_;
};

}  // namespace kitbench::host
