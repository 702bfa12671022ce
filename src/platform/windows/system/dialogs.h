#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kitbench::host {

// The native folder picker (IFileOpenDialog with FOS_PICKFOLDERS), modal to `owner`. It opens in
// `start_folder` when that names an existing folder, else where the system remembers this
// program's last choice, at first the user's Documents folder. The chosen folder as UTF-8,
// nullopt when cancelled; the reason when it could not be shown.
struct FolderChoice {
  std::optional<std::string> folder;
  std::optional<std::string> error;
};
FolderChoice pick_folder(HWND owner, const std::string& start_folder);

// The native save dialog (IFileSaveDialog), modal to `owner`, offering `suggested_name` and
// asking before it replaces a file. The chosen path as UTF-8 in `folder`, nullopt when cancelled;
// the reason when it could not be shown.
FolderChoice save_file(HWND owner, const std::string& suggested_name);

// A modal message box with an OK button.
void show_message(HWND owner, const std::string& title, const std::string& text, UINT icon);

}  // namespace kitbench::host
