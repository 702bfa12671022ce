#include "app/application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/app_identity.h"
#include "app/embedded_assets.h"
#include "app/startup_steps.h"
#include "core/snippets/snippet_store.h"
#include "core/state/app_core.h"
#include "platform/linux/hotkey/session_hotkeys.h"
#include "platform/linux/system/config_folder.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/system/main_loop.h"
#include "platform/linux/webview/answer_handover.h"
#include "platform/linux/webview/app_scheme.h"
#include "platform/linux/webview/gtk_shell_host.h"
#include "platform/linux/webview/web_view.h"
#include "platform/linux/webview/web_view_event_sink.h"
#include "platform/linux/window/single_instance.h"
#include "platform/linux/window/window_toggle.h"
#include "shell/command_router.h"
#include "shell/command_worker.h"
#include "shell/permission_grant.h"
#include "shell/shell_operations.h"

namespace kitbench {

namespace {

std::vector<std::string> icon_pngs() {
  std::vector<std::string> pngs;
  for (const auto& file : icon_files()) {
    if (auto bytes = shell::embedded_file_contents(file)) pngs.push_back(std::move(*bytes));
  }
  return pngs;
}

// One run of the application: the shell objects, then the managed objects set-up creates.
class Application {
 public:
  explicit Application(const AppHooks& hooks) : hooks_(hooks) {}

  // A later launch of the app, forwarded by it to this running copy.
  void on_later_launch(const std::string& token) {
    linux_shell::answer_later_launch(window_.get(), token);
  }

  int run() {
    g_idle_add_once([](gpointer self) { static_cast<Application*>(self)->on_loop_ready(); }, this);
    gtk_main();
    return finish();
  }

 private:
  void on_loop_ready() {
    create_main_window();
    if (hooks_.on_window_created) hooks_.on_window_created(*window_);
    auto setup = [this] { run_setup(); };
    if (hooks_.defer_setup) {
      hooks_.defer_setup(setup);
    } else {
      setup();
    }
  }

  void create_main_window() {
    // An ephemeral context: the page keeps nothing on disk of its own.
    context_ = webkit_web_context_new_ephemeral();
    const bool answer_reader = linux_shell::load_answer_reader(context_);
    WebKitWebView* view = linux_shell::create_app_web_view(context_);
    if (answer_reader) handover_ = std::make_unique<linux_shell::AnswerHandover>(view);
    window_ = std::make_unique<linux_shell::MainWindow>(kMainWindow, view, icon_pngs());
    events_ = std::make_unique<linux_shell::WebViewEventSink>(view);
    shell_host_ = std::make_unique<linux_shell::GtkShellHost>(*window_, *hotkeys_);
    shell_ = std::make_unique<shell::ShellOperations>(
        *shell_host_, shell::AppInfo{kProductName, kVersion, kIdentifier});
    router_ = std::make_unique<shell::CommandRouter>(
        shell::CommandWorkers{worker_, scan_worker_},
        [this](std::string_view command, std::string_view args) {
          return core_.dispatcher->dispatch(command, args);
        },
        *shell_, linux_shell::run_on_main, note_queued_command);
    linux_shell::register_app_scheme(context_, page_files(), *router_, handover_.get());

    g_signal_connect(window_->window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<Application*>(self)->window_destroyed_ = true;
                       gtk_main_quit();
                     }),
                     this);
    gtk_widget_show_all(GTK_WIDGET(window_->window()));
    gtk_window_present(window_->window());
    webkit_web_view_load_uri(view, std::string(shell::kStartPage).c_str());
  }

  // The set-up sequence, in order; page calls wait on the worker's gate until it has ended.
  void run_setup() {
    const auto config = linux_shell::resolve_config_folder(kIdentifier);
    auto started = start_app_core(
        config, *events_, *hotkeys_,
        [](const std::string& error) { std::fprintf(stderr, "%s\n", error.c_str()); },
        open_database);
    if (auto* fatal = std::get_if<std::string>(&started)) {
      fail_setup(*fatal, true);
      return;
    }
    core_ = std::move(std::get<AppCore>(started));

    if (auto error = start_clipboard_watcher(*events_)) {
      fail_setup(*error, false);
      return;
    }
    if (auto error = create_tray(*window_)) {
      fail_setup(*error, false);
      return;
    }
    worker_.open_gate();
    scan_worker_.open_gate();
    if (core_.database_notice) {
      linux_shell::show_notice(window_->window(), "Kitbench 数据库", *core_.database_notice);
    }
  }

  // Ends start-up: the reason on stderr (and in a box when the user must learn of it).
  void fail_setup(const std::string& reason, bool tell_user) {
    std::fprintf(stderr, "%s: %s\n", kStartupFailurePrefix, reason.c_str());
    if (tell_user) {
      linux_shell::show_error_and_wait(window_->window(), std::string(kStartupFailurePrefix),
                                       reason);
    }
    exit_code_ = EXIT_FAILURE;
    gtk_main_quit();
  }

  int finish() {
    // A command still running (a long scan) cannot be interrupted; the process ends without
    // waiting for it. Nothing needs saving: every change was written when it was made.
    const bool quick_idle = worker_.shutdown();
    if (!scan_worker_.shutdown() || !quick_idle) {
      std::fflush(nullptr);
      std::_Exit(exit_code_);
    }
    if (!window_destroyed_ && window_) {
      g_signal_handlers_disconnect_by_data(window_->window(), this);
      gtk_widget_destroy(GTK_WIDGET(window_->window()));
    }
    return exit_code_;
  }

  const AppHooks& hooks_;
  shell::CommandWorker worker_;
  shell::CommandWorker scan_worker_;  // folder scans, so they hold up no other command
  std::unique_ptr<linux_shell::SessionHotkeys> hotkeys_ = linux_shell::make_session_hotkeys(
      [this](guint32 time) { linux_shell::toggle_main_window(window_.get(), time); });
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<linux_shell::MainWindow> window_;
  std::unique_ptr<linux_shell::WebViewEventSink> events_;
  std::unique_ptr<linux_shell::AnswerHandover> handover_;  // null without the web extension
  std::unique_ptr<linux_shell::GtkShellHost> shell_host_;
  std::unique_ptr<shell::ShellOperations> shell_;
  std::unique_ptr<shell::CommandRouter> router_;
  AppCore core_;
  bool window_destroyed_ = false;
  int exit_code_ = EXIT_SUCCESS;
};

}  // namespace

int run_application(const AppHooks& hooks) {
  // The launcher's token for the focus, taken before GTK consumes it for a window this process
  // may never show (a later launch hands it to the running copy).
  const std::string launch_token = linux_shell::SingleInstance::launch_token();
  g_set_prgname("kitbench");
  g_set_application_name(kProductName);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", kStartupFailurePrefix,
                 "无法连接图形显示 (cannot open display)");
    return EXIT_FAILURE;
  }
  // Only one copy per session: two would each write the settings from their own memory. A later
  // launch hands over to the running copy here, before anything of the user's is read.
  Application* running = nullptr;
  linux_shell::SingleInstance instance(kIdentifier, [&running](const std::string& token) {
    if (running) running->on_later_launch(token);
  });
  switch (instance.claim(launch_token)) {
    case linux_shell::SingleInstance::Role::kFirst:
      break;
    case linux_shell::SingleInstance::Role::kForwarded:
      return EXIT_SUCCESS;
    case linux_shell::SingleInstance::Role::kNoAnswer:
      std::fprintf(stderr, "%s: %s\n", kStartupFailurePrefix,
                   ("已有一个 Kitbench 在运行，但它没有响应 (" + instance.problem() + ")").c_str());
      return EXIT_FAILURE;
    case linux_shell::SingleInstance::Role::kUnchecked:
      std::fprintf(stderr, "Kitbench: %s; running without the one-copy check\n",
                   instance.problem().c_str());
      break;
  }
  Application application(hooks);
  running = &application;
  const int status = application.run();
  running = nullptr;
  return status;
}

}  // namespace kitbench
