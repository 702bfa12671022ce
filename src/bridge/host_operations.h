#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_router.h"
#include "core/clipboard/clipboard_change_detector.h"
#include "core/dispatch/reply.h"

namespace kitbench::bridge {

// The identity app.info reports.
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// Which of the window's title-bar controls the desktop carries out; a compositor may ignore
// some (sway minimises and maximises nothing). `framed_by_desktop`: the compositor draws the
// window's title bar now (sway does for the windows it tiles), so the page leaves its own out.
struct WindowControls {
  bool minimize = true;
  bool maximize = true;
  bool framed_by_desktop = false;
};

// The event a host sends when the compositor starts or stops drawing the window's title bar,
// with the payload {"framedByDesktop": bool}.
inline constexpr std::string_view kWindowFrameEvent = "window-frame";

// The folder picker's outcome: the chosen folder as UTF-8, nullopt when cancelled; or the reason
// it could not be shown.
struct FolderChoice {
  std::optional<std::string> folder;
  MaybeError error;
};

// The save dialog's outcome: the chosen file's path as UTF-8, nullopt when cancelled; or the
// reason it could not be shown.
struct FileChoice {
  std::optional<std::string> path;
  MaybeError error;
};

// What a host does for its own operations; called on the main thread.
class HostActions {
 public:
  using Done = std::function<void(MaybeError)>;

  virtual ~HostActions() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void start_dragging() = 0;
  // Closes the window on a later turn of the main loop, so the call is answered first.
  virtual void close_later() = 0;
  // Opens the native picker in `start_folder` when that is an existing folder.
  virtual void pick_folder(const std::string& start_folder,
                           std::function<void(FolderChoice)> done) = 0;
  // Opens the native save dialog offering `suggested_name` (a file name, UTF-8); replacing an
  // existing file is confirmed in the dialog. Hosts without one answer that they have none.
  virtual void save_file(const std::string& suggested_name, std::function<void(FileChoice)> done) {
    (void)suggested_name;
    done(FileChoice{std::nullopt, std::string("no save dialog here")});
  }
  virtual void reveal_item(const std::string& path, Done done) = 0;
  // Opens an http, https, mailto or tel address with the user's handler; refuses others.
  virtual void open_url(const std::string& url, Done done) = 0;
  // The global shortcuts the app holds now.
  virtual std::vector<std::string> registered_shortcuts() const = 0;
  virtual WindowControls window_controls() const = 0;
  // While the page records a shortcut, keys reach the page rather than whoever holds them.
  virtual MaybeError hold_keyboard() = 0;
  virtual void release_keyboard() = 0;
  // Whether the app starts at login, read from where the system keeps it (not from a copy).
  virtual bool starts_at_login() const = 0;
  // Makes the app start at login (hidden in the tray) or not; the system's error text on failure.
  virtual MaybeError set_start_at_login(bool enabled) = 0;
  // What the clipboard watcher found at its latest read, secret copies left unread; hosts
  // without a watcher answer unread.
  virtual ClipboardReading current_clipboard() const { return {}; }
};

// The host's own bridge operations (window, dialog, opener, app information, and for the
// settings view the global shortcuts held, the keyboard, the tray and starting at login): reads
// their arguments, has the host carry them out and answers. `tray_shown` tells whether a tray
// shows the app's icon now.
class HostOperations final : public HostOperationRunner {
 public:
  HostOperations(HostActions& host, AppInfo info, std::function<bool()> tray_shown = {})
      : host_(host), info_(std::move(info)), tray_shown_(std::move(tray_shown)) {}

  void run(const std::string& operation, const std::string& args_json,
           AnswerCallback done) override;

 private:
  HostActions& host_;
  AppInfo info_;
  std::function<bool()> tray_shown_;
};

}  // namespace kitbench::bridge
