#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace kitbench::host {

// Shows the page's alert and confirm as native boxes. The boxes do not block the main loop; a
// confirm answers when the user closes its box (true for OK).
void use_native_script_dialogs(WebKitWebView* view);

// The native folder picker, showing `start_folder` (UTF-8) when that is an absolute path of an
// existing folder, else the home folder; `done` receives the chosen folder, or nullopt when
// cancelled.
void pick_folder(GtkWindow* parent, const std::string& start_folder,
                 std::function<void(std::optional<std::string>)> done);

// The native save dialog in the home folder offering `suggested_name` (UTF-8), asking before it
// replaces a file; `done` receives the chosen path (in the file name encoding), or nullopt when
// cancelled.
void save_file(GtkWindow* parent, const std::string& suggested_name,
               std::function<void(std::optional<std::string>)> done);

// A message box that leaves the window usable.
void show_notice(GtkWindow* parent, const std::string& title, const std::string& text);

// A message box that returns when the user has closed it.
void show_error_and_wait(GtkWindow* parent, const std::string& title, const std::string& text);

}  // namespace kitbench::host
