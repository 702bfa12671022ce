#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kitbench::windows_shell {

// The native folder picker (IFileOpenDialog with FOS_PICKFOLDERS), modal to `owner`, starting in
// the user's Documents folder (the system remembers the last choice per program after that).
// The chosen folder as UTF-8, nullopt when cancelled; the reason when it could not be shown.
struct FolderChoice {
  std::optional<std::string> folder;
  std::optional<std::string> error;
};
FolderChoice pick_folder(HWND owner);

// A modal message box with an OK button.
void show_message(HWND owner, const std::string& title, const std::string& text, UINT icon);

}  // namespace kitbench::windows_shell
