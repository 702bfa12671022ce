#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/settings/settings_store.h"
#include "core/snippets/sqlite_connection.h"
#include "core/state/guarded.h"

namespace kitbench {

// The settings record every command reads, and where it is stored.
struct AppState {
  AppState(ConfigFolder config_folder, Settings initial)
      : config(std::move(config_folder)), settings(std::move(initial)) {}

  // The database file this run uses: the one the settings name, unless start-up had to fall
  // back to another place for this run only.
  std::filesystem::path database_in_use(const Settings& record) const {
    return database_fallback ? *database_fallback : config.db_path(record);
  }

  const ConfigFolder config;
  Guarded<Settings> settings;
  // Recording of the clipboard is paused (from the tray or the page) until resumed; not saved.
  std::atomic<bool> clipboard_paused{false};
  // Set when the configured database could not be opened at start-up and the default one is in
  // use instead; the settings keep naming the configured one. Read and written only while the
  // settings lock is held.
  std::optional<std::filesystem::path> database_fallback;
};

// The one open connection to the snippet database.
struct DbState {
  explicit DbState(std::unique_ptr<SqliteConnection> initial) : connection(std::move(initial)) {}

  Guarded<std::unique_ptr<SqliteConnection>> connection;
};

}  // namespace kitbench
