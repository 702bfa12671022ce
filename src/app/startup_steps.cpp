#include "app/startup_steps.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app_identity.h"
#include "platform/linux/clipboard/session_clipboard.h"
#include "platform/linux/tray/tray_icon.h"
#include "platform/linux/window/window_toggle.h"

namespace kitbench {

namespace {

constexpr const char* kTrayId = "main-tray";
constexpr const char* kTrayTooltip = "Kitbench 开发工具箱";
constexpr const char* kTrayShowLabel = "显示 / 隐藏主窗口";
constexpr const char* kTrayQuitLabel = "退出 Kitbench";

// The tray icon lives until the process ends (like the clipboard watcher); it is never
// destroyed, so it cannot be torn down while an event for it is still under way.
linux_shell::TrayIcon* tray_icon = nullptr;

// Ends the application from the tray menu with exit code 0, the icon taken off the panel first.
void quit_from_tray() {
  if (tray_icon) tray_icon->remove();
  if (gtk_main_level() > 0) {
    gtk_main_quit();
    return;
  }
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace

MaybeError start_clipboard_watcher(EventSink& events) {
  return linux_shell::start_session_clipboard_watcher(events);  // one watcher per process
}

MaybeError create_tray(linux_shell::MainWindow& window) {
  if (tray_icon) return std::nullopt;
  std::vector<GdkPixbuf*> icons;
  GList* list = gtk_window_get_icon_list(window.window());
  for (GList* item = list; item; item = item->next) icons.push_back(GDK_PIXBUF(item->data));
  linux_shell::TrayLook look{kTrayId,        kProductName,   kTrayTooltip,
                             kTrayShowLabel, kTrayQuitLabel, std::move(icons)};
  linux_shell::TrayActions actions{
      [&window](guint32 time) { linux_shell::toggle_main_window(&window, time); },
      // Out of the click's own handler first: quitting takes the icon down under it.
      [] { g_idle_add_once([](gpointer) { quit_from_tray(); }, nullptr); },
  };
  auto created = linux_shell::create_tray_icon(std::move(look), std::move(actions));
  g_list_free(list);
  if (auto* error = std::get_if<std::string>(&created)) return "托盘图标创建失败: " + *error;
  tray_icon = std::get<std::unique_ptr<linux_shell::TrayIcon>>(created).release();
  return std::nullopt;
}

}  // namespace kitbench
