#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <span>
#include <string>

#include "app/host.h"
#include "bridge/embedded_files.h"
#include "platform/linux/hotkey/session_hotkeys.h"
#include "platform/linux/webview/answer_handover.h"
#include "platform/linux/webview/page_event_sink.h"
#include "platform/linux/window/host_actions.h"
#include "platform/linux/window/main_window.h"

namespace kitbench::host {

// The main window with a WebKitGTK view of the embedded page, in an ephemeral web context (the
// page keeps nothing on disk of its own). Large answers go through the web process extension
// when it is found.
class PageWindow final : public app::PageWindow {
 public:
  // `on_destroyed` runs when the window goes away (the user closed it).
  PageWindow(const app::WindowLook& look, std::span<const bridge::EmbeddedFile> page_files,
             std::span<const std::string> icon_pngs, const SessionHotkeys& hotkeys,
             std::function<void()> on_destroyed);
  ~PageWindow() override;
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  MaybeError show_page(bridge::BridgeRouter& router, bool hidden) override;
  EventSink& events() override { return *events_; }
  bridge::HostActions& operations() override { return *operations_; }
  void show_notice(const std::string& title, const std::string& text) override;
  void show_error_and_wait(const std::string& title, const std::string& text) override;
  void set_close_choice(std::function<bool()> hide_instead) override {
    hide_instead_ = std::move(hide_instead);
  }

  MainWindow& window() { return *window_; }

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

  std::span<const bridge::EmbeddedFile> page_files_;
  std::function<void()> on_destroyed_;
  std::function<bool()> hide_instead_;
  WebKitWebContext* context_;
  std::unique_ptr<AnswerHandover> handover_;  // null without the web extension
  std::unique_ptr<MainWindow> window_;
  // Never destroyed: the clipboard watcher reports to it until the process ends (it lets go of
  // the view when the view goes).
  PageEventSink* events_;
  std::unique_ptr<DesktopActions> operations_;
  bool destroyed_ = false;
};

}  // namespace kitbench::host
