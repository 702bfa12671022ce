#pragma once

#include <memory>

#include "core/settings/settings_store.h"
#include "core/snippets/sqlite_connection.h"
#include "core/state/guarded.h"

namespace kitbench {

// The settings record every command reads, and where it is stored.
struct AppState {
  AppState(ConfigFolder config_folder, Settings initial)
      : config(std::move(config_folder)), settings(std::move(initial)) {}

  const ConfigFolder config;
  Guarded<Settings> settings;
};

// The one open connection to the snippet database.
struct DbState {
  explicit DbState(std::unique_ptr<SqliteConnection> initial) : connection(std::move(initial)) {}

  Guarded<std::unique_ptr<SqliteConnection>> connection;
};

}  // namespace kitbench
