#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/settings_store.h"
#include "core/snippets/sqlite_connection.h"

namespace kitbench {

// The outcome of opening the snippet database at start-up.
struct StartupDatabase {
  std::unique_ptr<SqliteConnection> connection;  // null when start-up must end
  std::optional<std::string> notice;  // the configured place failed; the default one is used
  std::optional<std::filesystem::path> fallback;  // that default file, in use for this run
  std::optional<std::string> fatal;               // no database could be opened
};

using DatabaseOpener =
    std::function<std::unique_ptr<SqliteConnection>(const std::filesystem::path&)>;

// Opens the database the settings name. When a configured `dbPath` cannot be opened, the default
// place in the configuration folder is used for this run and the settings stay as they are; a
// file that cannot be opened is only read, never repaired, replaced or deleted.
StartupDatabase open_startup_database(const ConfigFolder& config, const Settings& settings,
                                      const DatabaseOpener& open);

}  // namespace kitbench
