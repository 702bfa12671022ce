#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dispatch/reply.h"
#include "core/files/utf8_path.h"

namespace kitbench {

inline constexpr const char* kDefaultShortcut = "alt+shift+s";
inline constexpr const char* kSettingsFileName = "settings.json";
inline constexpr const char* kDatabaseFileName = "kitbench.db";

// What closing the main window does: end the process, or hide the window while the tray icon,
// the shortcut and the clipboard history go on.
enum class CloseAction { kQuit, kHideToTray };

// The settings file's name of a close action, and back; nullopt for a name it does not have.
std::string_view close_action_name(CloseAction action);
std::optional<CloseAction> close_action_named(std::string_view name);

// The page's colours: the desktop's light or dark preference, or one of them always.
enum class Theme { kSystem, kLight, kDark };

// The settings file's name of a theme, and back; nullopt for a name it does not have.
std::string_view theme_name(Theme theme);
std::optional<Theme> theme_named(std::string_view name);
// The language the page and the host's own texts are shown in; Chinese unless chosen.
enum class Language { kChinese, kEnglish };

// The settings file's name of a language ("zh", "en"), and back; nullopt for a name it lacks.
std::string_view language_name(Language language);
std::optional<Language> language_named(std::string_view name);

// Whether the clipboard history is kept in the database, and how much of it.
struct ClipHistorySetting {
  static constexpr std::int64_t kMinLimit = 200;
  static constexpr std::int64_t kMaxLimit = 10000;
  static constexpr std::int64_t kMaxExpiryDays = 365;

  bool keep = false;
  std::int64_t limit = kMinLimit;
  std::int64_t expiry_days = 0;  // 0: entries never expire

  // The same setting with the numbers brought into their ranges.
  ClipHistorySetting clamped() const;
  bool operator==(const ClipHistorySetting&) const = default;
};

// The user's persisted preferences.
struct Settings {
  std::string shortcut = kDefaultShortcut;
  std::optional<std::string> db_path;  // UTF-8, as the settings file holds it
  std::optional<std::vector<std::string>> tool_order;
  CloseAction close_action = CloseAction::kQuit;
  Theme theme = Theme::kSystem;
  Language language = Language::kChinese;
  ClipHistorySetting clip_history;
  // Folders (UTF-8 paths) that folder scans leave out; written only when there are any.
  std::vector<std::string> excluded_folders;

  bool operator==(const Settings&) const = default;
};

// Where the configuration lives: the per-user application folder, or none when the platform
// could not determine it (then bare relative file names are used).
struct ConfigFolder {
  std::optional<std::filesystem::path> folder;

  std::filesystem::path settings_path() const;
  // The database file the settings name, or the default one in the configuration folder.
  std::filesystem::path db_path(const Settings& settings) const;
};

// The exact bytes of the settings file for a record.
std::string serialize_settings(const Settings& settings);
// The record a settings file's bytes describe, or nullopt when they are not a valid file.
std::optional<Settings> parse_settings(std::string_view bytes);

// Reads the settings file; any problem gives the default record, silently.
Settings load_settings(const ConfigFolder& config);
// Writes the whole record; the OS error text on failure. The file never holds a torn record:
// the bytes are written to a sibling file and renamed over the old one. Only a regular file is
// written, through a link only when it leads to one of our own (replace_file has the rule).
MaybeError save_settings(const ConfigFolder& config, const Settings& settings);

// The answer of get_settings as compact JSON; `database` is the file whose path and size it
// reports.
std::string settings_info_json(const ConfigFolder& config, const Settings& settings,
                               const std::filesystem::path& database);

}  // namespace kitbench
