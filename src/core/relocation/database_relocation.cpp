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

// Puts the previous database place back in memory. The settings file still names it: a save
// that fails leaves the file as it was.
void restore_place(AppState& app, const DatabasePlace& previous) {
  auto settings = app.settings.lock();
  settings->db_path = previous.db_path;
  app.database_fallback = previous.fallback;
}

}  // namespace

// The order keeps the settings, the file they name and the connection in use in agreement at
// every step: the copy is made and opened first, so that a copy that cannot be opened changes
// nothing; only then do the settings name it, and only once they are saved does the app write to
// it. A failure at any step leaves everything on the old database.
Reply migrate_db(AppState& app, DbState& db, const std::string& new_dir) {
  if (!is_existing_folder(new_dir)) return Reply::failure("不是有效目录：" + new_dir);
  const fs::path new_path = path_from_utf8(new_dir) / kDatabaseFileName;

  DatabasePlace previous;
  Settings updated;
  std::unique_ptr<SqliteConnection> copy;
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
    try {
      copy = SqliteConnection::open(new_path);                // its schema came with it
      copy->prepare("SELECT count(*) FROM snippets").step();  // reads it, so damage shows now
    } catch (const DatabaseError& error) {
      return Reply::failure(std::string("打开新数据库失败：") + error.what());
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
  try {
    *db.connection.lock() = std::move(copy);  // the old connection closes here
  } catch (const PoisonedLockError& error) {
    return Reply::failure(error.what());
  }
  return Reply::success(nlohmann::json(path_to_utf8(new_path)).dump());
}

}  // namespace kitbench
