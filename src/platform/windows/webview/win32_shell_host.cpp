/*
 * Carries the shell's folder, reveal and URL requests to the windows_shell helpers; each callback
 * runs before its method returns.
 */
#include "platform/windows/webview/win32_shell_host.h"

#include "platform/windows/system/dialogs.h"
#include "platform/windows/system/opener.h"

namespace kitbench::windows_shell {

void Win32ShellHost::pick_folder(const std::string& start_folder,
                                 std::function<void(shell::FolderChoice)> done) {
  // The main window owns the dialog; the helper's result is moved field by field into the shell's
  // own type.
  FolderChoice choice = windows_shell::pick_folder(window_.hwnd(), start_folder);
  done(shell::FolderChoice{std::move(choice.folder), std::move(choice.error)});
}

void Win32ShellHost::reveal_item(const std::string& path, Done done) {
  done(windows_shell::reveal_item(path));
}

void Win32ShellHost::open_url(const std::string& url, Done done) {
  done(windows_shell::open_url(url));
}

}  // namespace kitbench::windows_shell
