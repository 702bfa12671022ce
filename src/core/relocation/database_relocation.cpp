#include "core/relocation/database_relocation.h"

#include <nlohmann/json.hpp>

#include "core/files/utf8_path.h"
#include "core/os/existing_folder.h"
#include "core/os/file_copy.h"
#include "core/os/os_error.h"

namespace kitbench {

namespace {

namespace fs = std::filesystem;

// Where the database was before a move: the place the settings named and the start-up
// fallback in use, if any.
struct DatabasePlace {
  std::optional<std::string> db_path;
  std::optional<fs::path> fallback;
};

// Puts the previous database place back in memory and in the file, so that the settings keep
// naming the file whose connection stays in use.
void restore_place(AppState& app, const DatabasePlace& previous) {
  auto settings = app.settings.lock();
  settings->db_path = previous.db_path;
  app.database_fallback = previous.fallback;
  (void)save_settings(app.config, *settings);
}

// Opens the copy (its schema is already in place) and closes the old connection; on failure the
// old connection stays in use.
MaybeError switch_connection(DbState& db, const fs::path& new_path) {
  auto connection = db.connection.lock();
  try {
    *connection = SqliteConnection::open(new_path);
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace

Reply migrate_db(AppState& app, DbState& db, const std::string& new_dir) {
  if (!is_existing_folder(new_dir)) return Reply::failure("不是有效目录：" + new_dir);
  const fs::path new_path = path_from_utf8(new_dir) / kDatabaseFileName;

  DatabasePlace previous;
  Settings updated;
  {
    auto settings = app.settings.lock();
    const fs::path old_path = app.database_in_use(*settings);
    try {
      // Held around the copy so that no write reaches the old file while it is being copied.
      auto connection = db.connection.lock();
      const std::error_code error = copy_regular_file(old_path, new_path);
      if (error) return Reply::failure("复制数据库失败：" + os_error_text(error));
    } catch (const PoisonedLockError& error) {
      // Answered here, so the settings lock is left normally: a failure behind the database
      // lock must not make the settings unusable too.
      return Reply::failure(error.what());
    }
    previous = {settings->db_path, app.database_fallback};
    settings->db_path = path_to_utf8(new_path);
    app.database_fallback.reset();
    updated = *settings;
  }

  if (MaybeError error = save_settings(app.config, updated)) {
    restore_place(app, previous);
    return Reply::failure(*error);
  }

  if (MaybeError error = switch_connection(db, new_path)) {
    restore_place(app, previous);
    return Reply::failure("打开新数据库失败：" + *error);
  }
  return Reply::success(nlohmann::json(path_to_utf8(new_path)).dump());
}

}  // namespace kitbench
