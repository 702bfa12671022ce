/*
 * Carries out DesktopActions' window, dialog and opener requests by passing them to MainWindow and
 * the host's dialog and opener helpers. Dialog results come back through callbacks, and any chosen
 * path is turned into UTF-8 before the bridge sees it.
 */
#include "platform/linux/window/host_actions.h"

#include "core/files/utf8_path.h"
#include "platform/linux/system/dialogs.h"
#include "platform/linux/system/main_thread.h"
#include "platform/linux/system/opener.h"

namespace kitbench::host {

bridge::WindowControls DesktopActions::window_controls() const {
  // On a tiling compositor the minimise and maximise requests go unheeded, so both are reported as
  // not carried out; the third flag says whether the compositor frames the window now.
  const bool carried_out = !window_.on_tiling_compositor();
  return bridge::WindowControls{carried_out, carried_out, window_.framed_by_desktop()};
}

void DesktopActions::close_later() {
  MainWindow* window = &window_;
  // The close is queued with run_on_main, not done now; the lambda holds only the window's
  // address, so that MainWindow must still exist when it runs.
  run_on_main([window] { window->close(); });
}

void DesktopActions::pick_folder(const std::string& start_folder,
                                 std::function<void(bridge::FolderChoice)> done) {
  host::pick_folder(window_.window(), start_folder,
                    [done = std::move(done)](std::optional<std::string> folder) {
                      // A folder name need not be UTF-8 on Linux; its stray bytes become
                      // U+FFFD, as in every other path the back end answers, instead of
                      // failing the JSON writer.
                      if (folder) folder = path_to_utf8(*folder);
                      done(bridge::FolderChoice{std::move(folder), std::nullopt});
                    });
}

void DesktopActions::save_file(const std::string& suggested_name,
                               std::function<void(bridge::FileChoice)> done) {
  host::save_file(window_.window(), suggested_name,
                  [done = std::move(done)](std::optional<std::string> path) {
                    // A cancelled dialog's empty optional passes through untouched; the error slot
                    // is left empty either way.
                    if (path) path = path_to_utf8(*path);
                    done(bridge::FileChoice{std::move(path), std::nullopt});
                  });
}

void DesktopActions::reveal_item(const std::string& path, Done done) {
  // Forwarded unchanged; the helper decides when and how `done` is called.
  host::reveal_item(path, std::move(done));
}

void DesktopActions::open_url(const std::string& url, Done done) {
  host::open_url(url, std::move(done));
}

}  // namespace kitbench::host
