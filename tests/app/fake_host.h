#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/host.h"
#include "test_support.h"

// Stand-ins for every host service, in one place. They record what the application asked of
// them, in order, and fail on request, so the start-up sequence can be checked on any system
// without a display.

namespace kitbench::testing {

// A main loop on the test's own thread. Tasks posted from other threads wake it; it gives up
// (and the run answers kLoopGaveUp) when nothing arrives for a long while, so that a test of a
// start-up that never ends fails instead of hanging.
class FakeMainLoop final : public app::MainLoop {
 public:
  static constexpr int kLoopGaveUp = 99;

  void post(std::function<void()> task) override;
  int run(std::function<void()> first_turn) override;
  void quit(int code) override;

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> quit_code_;
};

class FakeEventSink final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override;
  std::vector<std::string> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class FakeShellHost final : public bridge::HostActions {
 public:
  void minimize() override {}
  void toggle_maximize() override {}
  void start_dragging() override {}
  void close_later() override {}
  void pick_folder(const std::string&, std::function<void(bridge::FolderChoice)> done) override;
  void reveal_item(const std::string&, Done done) override { done(std::nullopt); }
  void open_url(const std::string&, Done done) override { done(std::nullopt); }
  std::vector<std::string> registered_shortcuts() const override { return {}; }
  bridge::WindowControls window_controls() const override { return {}; }
  MaybeError hold_keyboard() override { return std::nullopt; }
  void release_keyboard() override {}
  bool starts_at_login() const override { return false; }
  MaybeError set_start_at_login(bool) override { return std::nullopt; }
};

class FakeHost;

class FakePageWindow final : public app::PageWindow {
 public:
  explicit FakePageWindow(FakeHost& host) : host_(host) {}
  ~FakePageWindow() override;
  MaybeError show_page(bridge::BridgeRouter& router, bool hidden) override;
  EventSink& events() override;
  bridge::HostActions& operations() override { return operations_; }
  void show_notice(const std::string& title, const std::string& text) override;
  void show_error_and_wait(const std::string& title, const std::string& text) override;
  void set_close_choice(std::function<bool()> hide_instead) override;

 private:
  FakeHost& host_;
  FakeShellHost operations_;
};

class FakeTray final : public app::Tray {
 public:
  explicit FakeTray(FakeHost& host) : host_(host) {}
  void remove() override;
  bool shown() const override;
  void show_paused(bool paused) override;
  void show_text(const app::TrayText& text) override;

 private:
  FakeHost& host_;
};

class FakeHost final : public app::Host {
 public:
  MaybeError initialise() override;
  app::InstanceClaim claim_single_instance() override;
  app::MainLoop& loop() override { return loop_; }
  HotkeyService& hotkeys() override { return hotkeys_; }
  std::variant<std::unique_ptr<app::PageWindow>, std::string> create_window(
      const app::WindowLook& look) override;
  ConfigFolder config_folder(const char* identifier) override;
  MaybeError start_clipboard_watcher(EventSink& events) override;
  std::variant<std::unique_ptr<app::Tray>, std::string> create_tray(
      const app::TrayText& text, std::function<void()> quit,
      std::function<void()> toggle_pause) override;

  // What the application asked, in order ("create_window Kitbench 开发工具箱", "show_page", …).
  std::vector<std::string> calls;

  // Answers and failures the test sets up.
  std::optional<std::string> initialise_failure;
  app::InstanceClaim claim{app::InstanceRole::kFirst, {}};
  std::optional<std::string> window_failure;
  std::optional<std::string> page_failure;
  ConfigFolder config;
  std::optional<std::string> watcher_failure;
  std::optional<std::string> tray_failure;
  bool tray_shown = true;

  // What the test reaches once the window and tray exist.
  bridge::BridgeRouter* router = nullptr;
  std::function<void()> tray_quit;
  std::function<bool()> close_choice;  // what the window asks when the user closes it
  std::function<void()> tray_toggle_pause;
  EventSink* watcher_events = nullptr;  // what the clipboard watcher was given to send through
  FakeEventSink page_events;
  FakeMainLoop loop_;
  FakeHotkeyService hotkeys_;
};

}  // namespace kitbench::testing
