/*
 * Carries the page's folder, save, reveal and URL requests to the host helpers, with the main
 * window owning any dialog; each callback runs before its method returns, with the helper's result
 * moved into the bridge's type.
 */
#include "platform/windows/window/host_actions.h"

#include "platform/windows/system/dialogs.h"
#include "platform/windows/system/opener.h"

namespace kitbench::host {

void DesktopActions::pick_folder(const std::string& start_folder,
                                 std::function<void(bridge::FolderChoice)> done) {
  FolderChoice choice = host::pick_folder(window_.hwnd(), start_folder);
  done(bridge::FolderChoice{std::move(choice.folder), std::move(choice.error)});
}

void DesktopActions::save_file(const std::string& suggested_name,
                               std::function<void(bridge::FileChoice)> done) {
  // The save helper also returns a FolderChoice; its folder field, the chosen path, fills the
  // FileChoice.
  FolderChoice choice = host::save_file(window_.hwnd(), suggested_name);
  done(bridge::FileChoice{std::move(choice.folder), std::move(choice.error)});
}

void DesktopActions::reveal_item(const std::string& path, Done done) {
  done(host::reveal_item(path));
}

void DesktopActions::open_url(const std::string& url, Done done) {
  done(host::open_url(url));
}

}  // namespace kitbench::host
