/*
 * Implements the test fakes. FakeMainLoop runs posted tasks one at a time on the thread that calls
 * run. FakeEventSink records events under a mutex. The window, the tray and the host append each
 * request to FakeHost::calls and return whatever failure the test set. The window and the tray
 * hold a reference to their FakeHost and write into it, so the host must outlive them.
 * create_window, create_tray, show_page and start_clipboard_watcher hand the test the router, sink
 * and callbacks it later drives.
 */
#include "fake_host.h"

#include <utility>

namespace kitbench::testing {

void FakeMainLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

int FakeMainLoop::run(std::function<void()> first_turn) {
  // The first turn is queued like any other task, so it runs only once run is waiting on the
  // queue.
  post(std::move(first_turn));
  for (;;) {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups. Sixty seconds with neither a task nor a quit
    // code ends the run with kLoopGaveUp instead of hanging the test.
    if (!posted_.wait_for(lock, std::chrono::seconds(60),
                          [this] { return !tasks_.empty() || quit_code_; })) {
      return kLoopGaveUp;
    }
    // A quit code wins over the queue, so tasks still pending when quit is called never run.
    if (quit_code_) return *quit_code_;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // The mutex is released before the task runs, so a task can post or quit without deadlocking
    // on the non-recursive mutex.
    lock.unlock();
    task();
  }
}

void FakeMainLoop::quit(int code) {
  {
    std::lock_guard lock(mutex_);
    // Only the first quit code is kept, and later quits change nothing.
    if (!quit_code_) quit_code_ = code;
  }
  posted_.notify_all();
}

void FakeEventSink::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  // Events are stored as name, space, payload: emitting "clipboard-change" with "one" in quotes
  // records clipboard-change "one".
  events_.push_back(std::string(event) + " " + payload_json);
}

std::vector<std::string> FakeEventSink::events() const {
  std::lock_guard lock(mutex_);
  // This returns a copy taken under the lock, so a test can read it while other threads still
  // emit.
  return events_;
}

void FakeShellHost::pick_folder(const std::string&,
                                std::function<void(bridge::FolderChoice)> done) {
  // The callback is answered at once with a FolderChoice of two empty optionals.
  done(bridge::FolderChoice{std::nullopt, std::nullopt});
}

FakePageWindow::~FakePageWindow() {
  host_.calls.push_back("close_window");
}

MaybeError FakePageWindow::show_page(bridge::BridgeRouter& router, bool hidden) {
  host_.calls.push_back(hidden ? "show_page hidden" : "show_page");
  // The router pointer is kept for tests to route calls through. It stays valid only as long as
  // the router it points to.
  host_.router = &router;
  // The call is logged before the configured failure is returned, so a failing show_page is still
  // the last call recorded.
  return host_.page_failure;
}

EventSink& FakePageWindow::events() {
  return host_.page_events;
}

void FakePageWindow::show_notice(const std::string& title, const std::string& text) {
  host_.calls.push_back("notice " + title + ": " + text);
}

void FakePageWindow::show_error_and_wait(const std::string& title, const std::string& text) {
  host_.calls.push_back("error box " + title + ": " + text);
}

void FakePageWindow::set_close_choice(std::function<bool()> hide_instead) {
  host_.close_choice = std::move(hide_instead);
}

bool FakeTray::shown() const {
  return host_.tray_shown;
}

void FakeTray::remove() {
  host_.calls.push_back("remove_tray");
}

void FakeTray::show_paused(bool paused) {
  host_.calls.push_back(paused ? "tray shows paused" : "tray shows recording");
}

void FakeTray::show_text(const app::TrayText& text) {
  host_.calls.push_back(std::string("tray says ") + text.quit_label);
}

MaybeError FakeHost::initialise() {
  calls.push_back("initialise");
  return initialise_failure;
}

app::InstanceClaim FakeHost::claim_single_instance() {
  calls.push_back("claim_single_instance");
  return claim;
}

std::variant<std::unique_ptr<app::PageWindow>, std::string> FakeHost::create_window(
    const app::WindowLook& look) {
  calls.push_back(std::string("create_window ") + look.title);
  // The request is recorded before the failure check, so a window failure leaves create_window as
  // the last call.
  if (window_failure) return *window_failure;
  return std::make_unique<FakePageWindow>(*this);
}

ConfigFolder FakeHost::config_folder(const char* identifier) {
  calls.push_back(std::string("config_folder ") + identifier);
  return config;
}

MaybeError FakeHost::start_clipboard_watcher(EventSink& events) {
  calls.push_back("start_clipboard_watcher");
  watcher_events = &events;
  return watcher_failure;
}

std::variant<std::unique_ptr<app::Tray>, std::string> FakeHost::create_tray(
    const app::TrayText& text, std::function<void()> quit, std::function<void()> toggle_pause) {
  calls.push_back(std::string("create_tray ") + text.quit_label);
  // The callbacks are stored only on success, so after a tray failure tray_quit and
  // tray_toggle_pause stay empty.
  if (tray_failure) return *tray_failure;
  tray_quit = std::move(quit);
  tray_toggle_pause = std::move(toggle_pause);
  return std::make_unique<FakeTray>(*this);
}

}  // namespace kitbench::testing
