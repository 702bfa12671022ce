/*
 * Windows side of the desktop host: it sets up COM and the main-thread message window, claims the
 * single instance, creates the page window with a WebView2 view, starts the clipboard watcher and
 * builds the tray. `window_` is a raw pointer into the page window's MainWindow. The hotkey and
 * tray toggles read it, and the window's destroy callback clears it. initialise must run before
 * create_window, which dereferences `hotkeys_`.
 */
#include "platform/windows/app/desktop_host.h"

#include <objbase.h>

#include <cstdlib>
#include <utility>

#include "app/embedded_assets.h"
#include "core/os/config_folder.h"
#include "platform/windows/clipboard/clipboard_watcher.h"
#include "platform/windows/os/wide_text.h"
#include "platform/windows/system/main_thread.h"
#include "platform/windows/tray/tray_icon.h"
#include "platform/windows/webview/webview2_runtime.h"
#include "platform/windows/webview/webview2_view.h"
#include "platform/windows/window/window_toggle.h"

namespace kitbench::host {

using win32::wide;

namespace {

// Adapts the static MainThread functions to app::MainLoop.
class MessageLoop final : public app::MainLoop {
 public:
  void post(std::function<void()> task) override { MainThread::post(std::move(task)); }
  int run(std::function<void()> first_turn) override {
    // Posting before the loop starts makes `first_turn` the first task the loop runs.
    MainThread::post(std::move(first_turn));
    return MainThread::run_loop();
  }
  void quit(int code) override { MainThread::quit(code); }
};

// Wraps the TrayIcon and converts the UTF-8 tray text to wide strings for Win32.
class OwnedTray final : public app::Tray {
 public:
  explicit OwnedTray(std::unique_ptr<TrayIcon> icon) : icon_(std::move(icon)) {}
  void remove() override { icon_->remove(); }
  bool shown() const override { return icon_->shown(); }
  void show_paused(bool paused) override { icon_->show_paused(paused); }
  void show_text(const app::TrayText& text) override {
    icon_->show_text(wide(text.tooltip), wide(text.show_label), wide(text.pause_label),
                     wide(text.resume_label), wide(text.quit_label));
  }

 private:
  std::unique_ptr<TrayIcon> icon_;
};

}  // namespace

DesktopHost::DesktopHost(PageViewFactory make_view)
    : make_view_(std::move(make_view)), loop_(std::make_unique<MessageLoop>()) {}

DesktopHost::~DesktopHost() = default;

MaybeError DesktopHost::initialise() {
  // The web view and the folder picker are COM objects of this thread's apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return "COM initialisation failed";
  if (!MainThread::attach()) return "cannot create the message window";
  hotkeys_ = std::make_unique<SessionHotkeys>([this] { toggle_main_window(window_); });
  return std::nullopt;
}

// The second field of the claim is left empty in every case; kNoAnswer falls through to the final
// return.
app::InstanceClaim DesktopHost::claim_single_instance() {
  instance_ = std::make_unique<SingleInstance>(wide(app::kIdentifier).c_str());
  switch (instance_->claim()) {
    case SingleInstance::Role::kFirst:
      return {app::InstanceRole::kFirst, {}};
    case SingleInstance::Role::kForwarded:
      return {app::InstanceRole::kForwarded, {}};
    case SingleInstance::Role::kNoAnswer:
      break;
  }
  return {app::InstanceRole::kNoAnswer, {}};
}

std::variant<std::unique_ptr<app::PageWindow>, std::string> DesktopHost::create_window(
    const app::WindowLook& look) {
  PageViewFactory make_view = make_view_;
  if (!make_view) {
    // Without the runtime there is no window to show: the user is told, and start-up ends.
    if (!find_webview2_runtime()) {
      MessageBoxW(nullptr, missing_runtime_text().c_str(), L"Error", MB_OK | MB_ICONERROR);
      return std::string("the WebView2 Runtime is not installed");
    }
    make_view = webview2_view_factory();
  }
  auto window =
      std::make_unique<PageWindow>(look, page_files(), std::move(make_view), *hotkeys_, [this] {
        // Cleared before quitting, so a hotkey or tray toggle that arrives afterwards finds null
        // and does nothing.
        window_ = nullptr;
        loop_->quit(EXIT_SUCCESS);
      });
  // On failure, `window_` is still unset and the half-built window is freed on return.
  if (!window->created()) return std::string("cannot create the main window");
  // The pointer stays valid while the caller owns the returned PageWindow and until its destroy
  // callback clears it.
  window_ = &window->window();
  return window;
}

ConfigFolder DesktopHost::config_folder(const char* identifier) {
  return resolve_config_folder(identifier);
}

MaybeError DesktopHost::start_clipboard_watcher(EventSink& events) {
  // The watcher thread runs until the process ends, so it is never destroyed.
  auto* watcher = new ClipboardWatcher(events);
  return watcher->start();
}

std::variant<std::unique_ptr<app::Tray>, std::string> DesktopHost::create_tray(
    const app::TrayText& text, std::function<void()> quit, std::function<void()> toggle_pause) {
  // The application icon at the system's large-icon size; the shell scales it for the tray.
  const int icon_size = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  auto created = TrayIcon::create(
      TrayLook{wide(text.tooltip), wide(text.show_label), wide(text.pause_label),
               wide(text.resume_label), wide(text.quit_label), load_app_icon(icon_size)},
      TrayActions{[this] { toggle_main_window(window_); }, std::move(toggle_pause),
                  // Out of the menu's own handler first: quitting takes the icon down under it.
                  [quit = std::move(quit)] { MainThread::post(quit); }});
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  auto icon = std::move(std::get<std::unique_ptr<TrayIcon>>(created));
  // The icon's HWND is kept after ownership of the icon moves into OwnedTray.
  tray_window_ = icon->window();
  return std::make_unique<OwnedTray>(std::move(icon));
}

}  // namespace kitbench::host
