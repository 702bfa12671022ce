#include "platform/linux/app/desktop_host.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/embedded_assets.h"
#include "core/os/config_folder.h"
#include "platform/linux/clipboard/session_clipboard.h"
#include "platform/linux/system/color_scheme.h"
#include "platform/linux/system/main_thread.h"
#include "platform/linux/tray/tray_icon.h"
#include "platform/linux/window/window_toggle.h"

namespace kitbench::host {

namespace {

constexpr const char* kTrayId = "main-tray";

// GTK's main loop, which carries no exit code of its own.
class GtkMainLoop final : public app::MainLoop {
 public:
  void post(std::function<void()> task) override { run_on_main(std::move(task)); }

  int run(std::function<void()> first_turn) override {
    first_turn_ = std::move(first_turn);
    g_idle_add_once([](gpointer self) { static_cast<GtkMainLoop*>(self)->first_turn_(); }, this);
    gtk_main();
    return code_;
  }

  // Outside the loop (a quit from the tray after it ended) the process simply ends.
  void quit(int code) override {
    code_ = code;
    if (gtk_main_level() > 0) {
      gtk_main_quit();
      return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
  }

 private:
  std::function<void()> first_turn_;
  int code_ = EXIT_SUCCESS;
};

// The tray icon lives until the process ends (like the clipboard watcher); it is never
// destroyed, so it cannot be torn down while an event for it is still under way.
class LastingTray final : public app::Tray {
 public:
  explicit LastingTray(TrayIcon* icon) : icon_(icon) {}
  void remove() override { icon_->remove(); }
  bool shown() const override { return icon_->shown(); }
  void show_paused(bool paused) override { icon_->show_paused(paused); }
  void show_text(const app::TrayText& text) override {
    icon_->show_text(text.tooltip,
                     {text.show_label, text.pause_label, text.resume_label, text.quit_label});
  }

 private:
  TrayIcon* icon_;
};

std::vector<std::string> icon_pngs() {
  std::vector<std::string> pngs;
  for (const auto& file : icon_files()) {
    if (auto bytes = bridge::embedded_file_contents(file)) pngs.push_back(std::move(*bytes));
  }
  return pngs;
}

}  // namespace

// The launcher's token for the focus, taken before GTK consumes it for a window this process
// may never show (a later launch hands it to the running copy).
DesktopHost::DesktopHost()
    : launch_token_(SingleInstance::launch_token()), loop_(std::make_unique<GtkMainLoop>()) {}

DesktopHost::~DesktopHost() = default;

MaybeError DesktopHost::initialise() {
  g_set_prgname("kitbench");
  g_set_application_name(app::kProductName);
  if (!gtk_init_check(nullptr, nullptr)) return "无法连接图形显示 (cannot open display)";
  follow_desktop_color_scheme();
  hotkeys_ = make_session_hotkeys([this](guint32 time) { toggle_main_window(window_, time); });
  return std::nullopt;
}

app::InstanceClaim DesktopHost::claim_single_instance() {
  instance_ = std::make_unique<SingleInstance>(
      app::kIdentifier, [this](const std::string& token) { answer_later_launch(window_, token); });
  switch (instance_->claim(launch_token_)) {
    case SingleInstance::Role::kFirst:
      return {app::InstanceRole::kFirst, {}};
    case SingleInstance::Role::kForwarded:
      return {app::InstanceRole::kForwarded, {}};
    case SingleInstance::Role::kNoAnswer:
      return {app::InstanceRole::kNoAnswer, instance_->problem()};
    case SingleInstance::Role::kUnchecked:
      break;
  }
  return {app::InstanceRole::kUnchecked, instance_->problem()};
}

std::variant<std::unique_ptr<app::PageWindow>, std::string> DesktopHost::create_window(
    const app::WindowLook& look) {
  auto window = std::make_unique<PageWindow>(look, page_files(), icon_pngs(), *hotkeys_, [this] {
    window_ = nullptr;
    loop_->quit(EXIT_SUCCESS);
  });
  window_ = &window->window();
  return window;
}

ConfigFolder DesktopHost::config_folder(const char* identifier) {
  return resolve_config_folder(identifier);
}

MaybeError DesktopHost::start_clipboard_watcher(EventSink& events) {
  return start_session_clipboard_watcher(events);  // one watcher per process
}

std::variant<std::unique_ptr<app::Tray>, std::string> DesktopHost::create_tray(
    const app::TrayText& text, std::function<void()> quit, std::function<void()> toggle_pause) {
  std::vector<GdkPixbuf*> icons;
  GList* list = window_ ? gtk_window_get_icon_list(window_->window()) : nullptr;
  for (GList* item = list; item; item = item->next) icons.push_back(GDK_PIXBUF(item->data));
  TrayLook look{kTrayId,          app::kProductName, text.tooltip,    text.show_label,
                text.pause_label, text.resume_label, text.quit_label, std::move(icons)};
  TrayActions actions{
      [this](guint32 time) { toggle_main_window(window_, time); },
      std::move(toggle_pause),
      // Out of the click's own handler first: quitting takes the icon down under it.
      [quit = std::move(quit)] {
        auto* later = new std::function<void()>(quit);
        g_idle_add_once(
            [](gpointer data) {
              std::unique_ptr<std::function<void()>> task(
                  static_cast<std::function<void()>*>(data));
              (*task)();
            },
            later);
      },
  };
  auto created = create_tray_icon(std::move(look), std::move(actions));
  g_list_free(list);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  return std::make_unique<LastingTray>(std::get<std::unique_ptr<TrayIcon>>(created).release());
}

}  // namespace kitbench::host
