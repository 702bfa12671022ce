#include "app/application.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "app/failure_texts.h"
#include "app/host_texts.h"
#include "bridge/command_worker.h"
#include "bridge/host_operations.h"
#include "core/clip_history/clip_history_commands.h"
#include "core/snippets/snippet_store.h"
#include "core/state/app_core.h"

namespace kitbench::app {

namespace {

void report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void report_startup_failure(const std::string& reason) {
  report(std::string(kStartupFailurePrefix) + ": " + reason);
}

// The page's events as the clipboard watcher and the commands send them, with recording paused
// where the settings say so: while paused no clipboard text reaches the page, whatever watcher
// sent it. A change of the pause is passed on to `on_pause` as well (for the tray).
class PausableEvents final : public EventSink {
 public:
  PausableEvents(EventSink& page, std::function<void(bool)> on_pause)
      : page_(page), on_pause_(std::move(on_pause)) {}

  void watch(const std::atomic<bool>& paused) { paused_ = &paused; }

  void emit(std::string_view event, std::string payload_json) override {
    const std::atomic<bool>* paused = paused_;
    if (event == "clipboard-change" && paused && *paused) return;
    if (event == kClipboardPausedEvent) on_pause_(payload_json == "true");
    page_.emit(event, std::move(payload_json));
  }

 private:
  EventSink& page_;
  std::function<void(bool)> on_pause_;
  std::atomic<const std::atomic<bool>*> paused_{nullptr};
};

// One run of the application: the window and the bridge first, then what set-up creates.
class Application {
 public:
  Application(Host& host, const AppHooks& hooks, LaunchOptions launch)
      : host_(host), hooks_(hooks), launch_(launch) {}

  int run() {
    const int loop_code = host_.loop().run([this] { on_loop_ready(); });
    if (exit_code_ == EXIT_SUCCESS) exit_code_ = loop_code;
    return finish();
  }

 private:
  void on_loop_ready() {
    if (auto error = open_window()) {
      report_startup_failure(*error);
      exit_code_ = EXIT_FAILURE;
      host_.loop().quit(EXIT_FAILURE);
      return;
    }
    if (hooks_.on_window_created) hooks_.on_window_created();
    auto setup = [this] { run_setup(); };
    if (hooks_.defer_setup) {
      hooks_.defer_setup(setup);
    } else {
      setup();
    }
  }

  // The window, the page in it and the bridge behind the page. Page calls wait on the workers'
  // gates until set-up has ended.
  MaybeError open_window() {
    // The host's own texts follow the language setting from the first one shown, the title.
    config_ = host_.config_folder(kIdentifier);
    use_host_language(load_settings(config_).language);
    WindowLook look = kMainWindow;
    look.title = host_texts().window_title;
    auto created = host_.create_window(look);
    if (auto* error = std::get_if<std::string>(&created)) return *error;
    window_ = std::move(std::get<std::unique_ptr<PageWindow>>(created));
    operations_ = std::make_unique<bridge::HostOperations>(
        window_->operations(), bridge::AppInfo{kProductName, kVersion, kIdentifier},
        [this] { return tray_shown(); });
    router_ = std::make_unique<bridge::CommandRouter>(
        bridge::CommandWorkers{worker_, scan_worker_},
        [this](std::string_view command, std::string_view args) {
          auto reply = core_.dispatcher->dispatch(command, args);
          if (command == "set_language" && reply && reply->ok) follow_language_setting();
          if (reply && !reply->ok)
            reply->body = failure_text(host_language(), std::move(reply->body));
          return reply;
        },
        *operations_, [this](std::function<void()> task) { host_.loop().post(std::move(task)); },
        note_queued_command);
    return window_->show_page(*router_, launch_.start_hidden);
  }

  bool tray_shown() const { return tray_ && tray_->shown(); }

  // Dialogs and menus opened from now on speak the newly chosen language, and the tray says so
  // at once; the window title follows at the next start (the page shows its own).
  void follow_language_setting() {
    try {
      use_host_language(core_.state->settings.lock()->language);
    } catch (const std::exception&) {
      return;  // settings left poisoned by a failed command: the texts stay as they are
    }
    host_.loop().post([this] {
      if (tray_) tray_->show_text(host_texts().tray);
    });
  }

  // Closing hides the window only where the user asked for it and a tray shows the icon to
  // bring it back by; otherwise it ends the app as ever.
  bool hide_on_close() const {
    if (!core_.state || !tray_shown()) return false;
    try {
      return core_.state->settings.lock()->close_action == CloseAction::kHideToTray;
    } catch (const std::exception&) {
      return false;  // settings left poisoned by a failed command: close as ever
    }
  }

  // The set-up sequence, in order.
  void run_setup() {
    events_ = std::make_unique<PausableEvents>(window_->events(), [this](bool paused) {
      host_.loop().post([this, paused] {
        if (tray_) tray_->show_paused(paused);
      });
    });
    auto started = start_app_core(config_, *events_, host_.hotkeys(), report, open_database);
    if (auto* fatal = std::get_if<std::string>(&started)) {
      fail_setup(*fatal, true);
      return;
    }
    core_ = std::move(std::get<AppCore>(started));
    events_->watch(core_.state->clipboard_paused);

    if (auto error = host_.start_clipboard_watcher(*events_)) {
      fail_setup(*error, false);
      return;
    }
    auto tray = host_.create_tray(
        host_texts().tray, [this] { quit_from_tray(); }, [this] { toggle_pause_from_tray(); });
    if (auto* error = std::get_if<std::string>(&tray)) {
      fail_setup(std::string(host_texts().tray_failed) + ": " + *error, false);
      return;
    }
    tray_ = std::move(std::get<std::unique_ptr<Tray>>(tray));
    window_->set_close_choice([this] { return hide_on_close(); });
    worker_.open_gate();
    scan_worker_.open_gate();
    if (core_.database_notice)
      window_->show_notice(host_texts().database_notice_title,
                           failure_text(host_language(), *core_.database_notice));
    if (hooks_.on_running) hooks_.on_running(RunningApp{*router_, config_});
  }

  // The tray's pause item: the same change as the page's button, told to both.
  void toggle_pause_from_tray() {
    AppState& state = *core_.state;
    set_clipboard_paused(state, *events_, !state.clipboard_paused);
  }

  // The icon goes first, so it is gone even where quitting ends the process at once.
  void quit_from_tray() {
    tray_->remove();
    tray_.reset();
    host_.loop().quit(EXIT_SUCCESS);
  }

  // Ends start-up: the reason on stderr (and in a box when the user must learn of it).
  void fail_setup(const std::string& reason, bool tell_user) {
    report_startup_failure(reason);
    if (tell_user) window_->show_error_and_wait(kStartupFailurePrefix, reason);
    exit_code_ = EXIT_FAILURE;
    host_.loop().quit(EXIT_FAILURE);
  }

  int finish() {
    // A command still running (a long scan) cannot be interrupted; the process ends without
    // waiting for it. Nothing needs saving: every change was written when it was made. A quick
    // command gets a moment to end, so a save under way is not cut short.
    const bool quick_idle = worker_.shutdown(std::chrono::seconds(2));
    if (!scan_worker_.shutdown() || !quick_idle) {
      std::fflush(nullptr);
      std::_Exit(exit_code_);
    }
    if (tray_) tray_->remove();
    window_.reset();  // closes a window the user did not close
    return exit_code_;
  }

  Host& host_;
  const AppHooks& hooks_;
  const LaunchOptions launch_;
  bridge::CommandWorker worker_;
  bridge::CommandWorker scan_worker_;  // folder scans, so they hold up no other command
  // Declared before the window: the page may still refer to them while the window goes.
  std::unique_ptr<bridge::HostOperations> operations_;
  std::unique_ptr<bridge::CommandRouter> router_;
  std::unique_ptr<PageWindow> window_;
  ConfigFolder config_;
  // Outlives the core and the watcher thread, which send through it until the process ends.
  std::unique_ptr<PausableEvents> events_;
  AppCore core_;
  std::unique_ptr<Tray> tray_;
  int exit_code_ = EXIT_SUCCESS;
};

}  // namespace

int run_application(Host& host, const AppHooks& hooks, LaunchOptions launch) {
  if (auto error = host.initialise()) {
    report_startup_failure(*error);
    return EXIT_FAILURE;
  }
  // Only one copy per session: two would each write the settings from their own memory. A later
  // launch hands over to the running copy here, before anything of the user's is read.
  const InstanceClaim claim = host.claim_single_instance();
  switch (claim.role) {
    case InstanceRole::kFirst:
      break;
    case InstanceRole::kForwarded:
      return EXIT_SUCCESS;
    case InstanceRole::kNoAnswer:
      report_startup_failure("已有一个 Kitbench 在运行，但它没有响应" +
                             (claim.problem.empty() ? "" : " (" + claim.problem + ")"));
      return EXIT_FAILURE;
    case InstanceRole::kUnchecked:
      report("Kitbench: " + claim.problem + "; running without the one-copy check");
      break;
  }
  Application application(host, hooks, launch);
  return application.run();
}

}  // namespace kitbench::app
