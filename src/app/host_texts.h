#pragma once

#include "app/app_identity.h"
#include "core/settings/settings_store.h"

namespace kitbench::app {

// The texts the hosts show themselves (window, tray, dialogs, the text field menu), one table
// per language; the page has its own tables. The missing-runtime box is not among them: it is
// shown before any setting can be read.
struct HostTexts {
  const char* window_title;
  TrayText tray;
  const char* pick_folder_title;
  const char* export_scan_title;
  const char* save_button;
  const char* cancel_button;
  const char* cut;
  const char* copy;
  const char* paste;
  const char* select_all;
  const char* shortcut_description;  // what the desktop's shortcut settings list the shortcut as
  const char* database_notice_title;
  const char* tray_failed;  // followed by ": " and the reason
};

const HostTexts& host_texts(Language language);

// The texts in the language chosen now: set once the settings are read and again when the user
// chooses another language; Chinese before that. Safe to read from any thread.
const HostTexts& host_texts();
Language host_language();
void use_host_language(Language language);

}  // namespace kitbench::app
