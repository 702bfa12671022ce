#include "platform/windows/app/application.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "app/embedded_assets.h"
#include "core/snippets/snippet_store.h"
#include "core/state/app_core.h"
#include "platform/windows/app/app_identity.h"
#include "platform/windows/clipboard/clipboard_watcher.h"
#include "platform/windows/system/config_folder.h"
#include "platform/windows/system/dialogs.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/system/wide_text.h"
#include "platform/windows/tray/tray_icon.h"
#include "platform/windows/webview/webview2_runtime.h"
#include "platform/windows/webview/webview2_view.h"
#include "platform/windows/webview/win32_shell_host.h"
#include "platform/windows/window/single_instance.h"
#include "platform/windows/window/window_toggle.h"
#include "shell/command_worker.h"
#include "shell/shell_operations.h"

namespace kitbench::windows_app {

using namespace windows_shell;

namespace {

constexpr const wchar_t* kTrayTooltip = L"Kitbench 开发工具箱";
constexpr const wchar_t* kTrayShowLabel = L"显示 / 隐藏主窗口";
constexpr const wchar_t* kTrayQuitLabel = L"退出 Kitbench";

void report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// One run of the application: the shell objects, then the managed objects set-up creates.
class Application {
 public:
  explicit Application(const AppHooks& hooks) : hooks_(hooks) {}

  int run() {
    PageViewFactory make_view = hooks_.make_view;
    if (!make_view) {
      // Without the runtime there is no window to show: the user is told, and start-up ends.
      if (!find_webview2_runtime()) {
        MessageBoxW(nullptr, missing_runtime_text().c_str(), L"Error", MB_OK | MB_ICONERROR);
        return EXIT_FAILURE;
      }
      make_view = webview2_view_factory();
    }
    if (auto error = create_main_window(make_view)) {
      report(std::string(kStartupFailurePrefix) + ": " + *error);
      return EXIT_FAILURE;
    }
    MainThread::post([this] { run_setup(); });
    const int loop_code = MainThread::run_loop();
    if (exit_code_ == EXIT_SUCCESS) exit_code_ = loop_code;
    return finish();
  }

 private:
  MaybeError create_main_window(const PageViewFactory& make_view) {
    hotkeys_ = std::make_unique<windows_shell::HotkeyService>(
        [this] { toggle_main_window(window_.get()); });
    window_ = std::make_unique<MainWindow>(
        kMainWindow,
        [this](RECT bounds) {
          if (view_) view_->set_bounds(bounds);
        },
        [this] {
          window_destroyed_ = true;
          MainThread::quit(exit_code_);
        });
    if (!window_->created()) return "cannot create the main window";
    shell_host_ = std::make_unique<Win32ShellHost>(*window_, *hotkeys_);
    shell_ = std::make_unique<shell::ShellOperations>(
        *shell_host_, shell::AppInfo{kProductName, kVersion, kIdentifier});
    router_ = std::make_unique<shell::CommandRouter>(
        shell::CommandWorkers{worker_, scan_worker_},
        [this](std::string_view command, std::string_view args) {
          return core_.dispatcher->dispatch(command, args);
        },
        *shell_, [](std::function<void()> task) { MainThread::post(std::move(task)); },
        note_queued_command);
    auto made = make_view(PageViewSetup{*window_, page_files(), *router_});
    if (auto* failure = std::get_if<PageViewFailure>(&made)) {
      if (failure->runtime_missing) {
        MessageBoxW(nullptr, missing_runtime_text().c_str(), L"Error", MB_OK | MB_ICONERROR);
      }
      return "cannot create the web view: " + failure->reason;
    }
    view_ = std::move(std::get<std::unique_ptr<PageView>>(made));
    view_->set_bounds(window_->content_rect());
    events_.attach(view_.get());
    window_->show_and_focus();
    return std::nullopt;
  }

  // The set-up sequence, in order; page calls wait on the workers' gates until it has ended.
  void run_setup() {
    const auto config = resolve_config_folder(kIdentifier);
    auto started = start_app_core(config, events_, *hotkeys_, report, open_database);
    if (auto* fatal = std::get_if<std::string>(&started)) {
      fail_setup(*fatal, true);
      return;
    }
    core_ = std::move(std::get<AppCore>(started));

    // The watcher thread runs until the process ends, so it is never destroyed.
    auto* watcher = new ClipboardWatcher(events_);
    if (auto error = watcher->start()) {
      fail_setup(*error, false);
      return;
    }
    // The application icon at the system's large-icon size; the shell scales it for the tray.
    const int icon_size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    auto tray = TrayIcon::create(
        TrayLook{kTrayTooltip, kTrayShowLabel, kTrayQuitLabel, load_app_icon(icon_size)},
        TrayActions{[this] { toggle_main_window(window_.get()); }, [this] { quit_from_tray(); }});
    if (auto* error = std::get_if<std::string>(&tray)) {
      fail_setup("托盘图标创建失败: " + *error, false);
      return;
    }
    tray_ = std::move(std::get<std::unique_ptr<TrayIcon>>(tray));
    worker_.open_gate();
    scan_worker_.open_gate();
    if (core_.database_notice) {
      show_message(window_->hwnd(), "Kitbench 数据库", *core_.database_notice, MB_ICONWARNING);
    }
    if (hooks_.on_running) {
      hooks_.on_running(RunningApp{window_.get(), router_.get(), hotkeys_.get(), tray_->window(),
                                   config.folder.value_or(std::filesystem::path())});
    }
  }

  void quit_from_tray() {
    tray_->remove();
    MainThread::quit(EXIT_SUCCESS);
  }

  // Ends start-up: the reason on stderr (and in a box when the user must learn of it).
  void fail_setup(const std::string& reason, bool tell_user) {
    report(std::string(kStartupFailurePrefix) + ": " + reason);
    if (tell_user) show_message(window_->hwnd(), kStartupFailurePrefix, reason, MB_ICONERROR);
    exit_code_ = EXIT_FAILURE;
    MainThread::quit(EXIT_FAILURE);
  }

  int finish() {
    // A command still running (a long scan) cannot be interrupted; the process ends without
    // waiting for it. Nothing needs saving: every change was written when it was made.
    const bool quick_idle = worker_.shutdown();
    if (!scan_worker_.shutdown() || !quick_idle) {
      std::fflush(nullptr);
      std::_Exit(exit_code_);
    }
    if (tray_) tray_->remove();
    return exit_code_;
  }

  const AppHooks& hooks_;
  shell::CommandWorker worker_;
  shell::CommandWorker scan_worker_;  // folder scans, so they hold up no other command
  PageEventSink events_;
  std::unique_ptr<windows_shell::HotkeyService> hotkeys_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<Win32ShellHost> shell_host_;
  std::unique_ptr<shell::ShellOperations> shell_;
  std::unique_ptr<shell::CommandRouter> router_;
  std::unique_ptr<PageView> view_;
  AppCore core_;
  std::unique_ptr<TrayIcon> tray_;
  bool window_destroyed_ = false;
  int exit_code_ = EXIT_SUCCESS;
};

}  // namespace

int run_application(const AppHooks& hooks) {
  // Only one copy per session: two would each write the settings from their own memory. A later
  // launch hands over to the running copy here, before anything of the user's is read.
  SingleInstance instance(kIdentifierWide);
  switch (instance.claim()) {
    case SingleInstance::Role::kFirst:
      break;
    case SingleInstance::Role::kForwarded:
      return EXIT_SUCCESS;
    case SingleInstance::Role::kNoAnswer:
      report(std::string(kStartupFailurePrefix) + ": 已有一个 Kitbench 在运行，但它没有响应");
      return EXIT_FAILURE;
  }
  // The web view and the folder picker are COM objects of this thread's apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) {
    report(std::string(kStartupFailurePrefix) + ": COM initialisation failed");
    return EXIT_FAILURE;
  }
  if (!MainThread::attach()) {
    report(std::string(kStartupFailurePrefix) + ": cannot create the message window");
    return EXIT_FAILURE;
  }
  Application application(hooks);
  return application.run();
}

}  // namespace kitbench::windows_app
