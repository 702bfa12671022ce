#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch/reply.h"
#include "core/files/utf8_path.h"

namespace kitbench {

inline constexpr const char* kDefaultShortcut = "alt+shift+s";
inline constexpr const char* kSettingsFileName = "settings.json";
inline constexpr const char* kDatabaseFileName = "kitbench.db";

// The user's persisted preferences.
struct Settings {
  std::string shortcut = kDefaultShortcut;
  std::optional<std::string> db_path;  // UTF-8, as the settings file holds it
  std::optional<std::vector<std::string>> tool_order;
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
