#include "platform/linux/webview/gtk_shell_host.h"

#include "core/files/utf8_path.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/system/main_loop.h"
#include "platform/linux/system/opener.h"

namespace kitbench::linux_shell {

void GtkShellHost::close_later() {
  MainWindow* window = &window_;
  run_on_main([window] { window->close(); });
}

void GtkShellHost::pick_folder(const std::string& start_folder,
                               std::function<void(shell::FolderChoice)> done) {
  linux_shell::pick_folder(window_.window(), start_folder,
                           [done = std::move(done)](std::optional<std::string> folder) {
                             // A folder name need not be UTF-8 on Linux; its stray bytes become
                             // U+FFFD, as in every other path the back end answers, instead of
                             // failing the JSON writer.
                             if (folder) folder = path_to_utf8(*folder);
                             done(shell::FolderChoice{std::move(folder), std::nullopt});
                           });
}

void GtkShellHost::reveal_item(const std::string& path, Done done) {
  linux_shell::reveal_item(path, std::move(done));
}

void GtkShellHost::open_url(const std::string& url, Done done) {
  linux_shell::open_url(url, std::move(done));
}

}  // namespace kitbench::linux_shell
