/*
 * Exercises migrate_db, which copies the database file into a chosen folder, switches the
 * connection to the copy and stores the new path in the settings. Every test starts from one saved
 * snippet titled "before" and an existing target folder. The tests then check the reply, the
 * settings in memory and on disk, and the contents of both database files. Failures at each step
 * are checked to leave the old database in use: an invalid folder, a copy onto itself, a full
 * disk, a poisoned lock, an unwritable settings file and a copy that cannot be opened. The last
 * tests cover a start-up fallback and non-ASCII folder names.
 */
#include "core/relocation/database_relocation.h"

#include <fstream>

#include "dispatcher_fixture.h"

namespace kitbench {
namespace {

using json = nlohmann::json;
using testing::read_file;

class Relocation : public testing::DispatcherTest {
 protected:
  void SetUp() override {
    // One known snippet, so a test can tell which database file answers.
    ok("save_snippet", R"({"snippet":{"id":0,"title":"before","sql":"s","note":"","tags":"",)"
                       R"("pinned":false,"useCount":0,"created":0}})");
    // The target is created up front, because migrate_db refuses folders that do not exist.
    std::filesystem::create_directories(target);
  }
  json save(const std::string& title) {
    return ok("save_snippet", R"({"snippet":{"id":0,"title":")" + title +
                                  R"(","sql":"s","note":"","tags":"","pinned":false,)"
                                  R"("useCount":0,"created":0}})");
  }
  std::string migrate(const std::filesystem::path& dir) {
    // The folder is encoded as a JSON string, so spaces and non-ASCII names are escaped.
    return R"({"newDir":)" + json(path_to_utf8(dir)).dump() + "}";
  }
  // A folder name with spaces in it.
  std::filesystem::path target = temp / "moved here";
  // Where the fixture's database lives before any move: inside the config folder.
  std::filesystem::path old_file = temp / "config" / "kitbench.db";
};

TEST_F(Relocation, MovesTheDatabaseAndSwitchesEverythingToTheCopy) {
  const json answer = ok("migrate_db", migrate(target));
  const std::filesystem::path new_file = target / "kitbench.db";
  EXPECT_EQ(answer, path_to_utf8(new_file));
  EXPECT_EQ(ok("list_snippets")[0]["title"], "before");
  const std::string old_bytes = read_file(old_file);
  save("after");
  // After the move, writes reach only the copy, so the old file's bytes stay as they were.
  EXPECT_EQ(read_file(old_file), old_bytes);  // the old file is never written again
  EXPECT_EQ(ok("list_snippets").size(), 2u);
  const json info = ok("get_settings");
  EXPECT_EQ(info["dbPath"], path_to_utf8(new_file));
  // load_settings reads the file again, showing that the new path was written out.
  EXPECT_EQ(load_settings(config).db_path, path_to_utf8(new_file));  // a restart keeps the place
  // The old file still opens and holds only the snippet saved before the move.
  EXPECT_EQ(list_snippets(*open_database(old_file)).size(), 1u);
}

TEST_F(Relocation, ReplacesAnExistingFileWithoutAsking) {
  // A file already at the target name is overwritten with the current database's bytes.
  testing::write_file(target / "kitbench.db", "an older copy");
  ok("migrate_db", migrate(target));
  EXPECT_EQ(read_file(target / "kitbench.db"), read_file(old_file));
}

TEST_F(Relocation, NonFoldersFailWithTheTextAsSentAndChangeNothing) {
  testing::write_file(temp / "a file", "x");
  for (const std::string& dir :
       {std::string(""), path_to_utf8(temp / "a file"), path_to_utf8(temp / "missing"),
        path_to_utf8(target) + std::string("\0", 1)}) {
    EXPECT_EQ(failure("migrate_db", R"({"newDir":)" + json(dir).dump() + "}"),
              "不是有效目录：" + dir);
  }
  // A missing folder is refused, not created.
  EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));
}

TEST_F(Relocation, MovingOntoTheCurrentFileFailsAsACopyErrorAndKeepsTheData) {
  // The config folder already holds kitbench.db, so the copy would land on the open file itself.
  const std::string message = failure("migrate_db", migrate(temp / "config"));
  EXPECT_TRUE(message.starts_with("复制数据库失败：")) << message;
  EXPECT_EQ(ok("list_snippets").size(), 1u);
  EXPECT_EQ(list_snippets(*open_database(old_file)).size(), 1u);
}

TEST_F(Relocation, AFullDiskFailsWithTheRealCauseAndChangesNothing) {
  // 256 KiB of title makes the database larger than the 64 KiB file system that is put at the
  // target.
  save(std::string(256 * 1024, 'x'));  // a database larger than the file system below
  // The small file system covers `target` only while the lambda runs; the status kNoPrivateMount
  // means it could not be mounted.
  const int status = testing::run_in_small_file_system(target, 64 * 1024, [&] {
    const Reply reply = *dispatcher.dispatch("migrate_db", migrate(target));
    const Reply info = *dispatcher.dispatch("get_settings", "{}");
    const bool unchanged = json::parse(info.body)["dbPath"] == path_to_utf8(old_file) &&
                           !std::filesystem::exists(config.settings_path());
    // The reply carries the operating system's own error text after the fixed copy-failure prefix.
    if (!reply.ok && reply.body == "复制数据库失败：No space left on device (os error 28)" &&
        unchanged) {
      return 0;
    }
    std::fprintf(stderr, "migrate_db answered %s\n", reply.body.c_str());
    return 1;
  });
  if (status == testing::kNoPrivateMount) {
    // Where no mount is possible, the test is reported as unable to run instead of failing.
    KITBENCH_CANNOT_RUN_HERE("cannot mount a small file system here");
  }
  EXPECT_EQ(status, 0);
}

TEST_F(Relocation, APoisonedDatabaseLockLeavesTheSettingsUsable) {
  try {
    // Holding the connection guard while an exception unwinds poisons the database lock.
    auto connection = db.connection.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  // The move fails on the database lock, while the settings lock stays usable afterwards.
  EXPECT_EQ(failure("migrate_db", migrate(target)), "poisoned lock: another task failed inside");
  EXPECT_EQ(ok("get_settings")["dbPath"], path_to_utf8(old_file));
  EXPECT_TRUE(ok("set_tool_order", R"({"order":["json"]})").is_null());
  // No copy was made at the target.
  EXPECT_FALSE(std::filesystem::exists(target / "kitbench.db"));
}

TEST_F(Relocation, FailedSettingsWriteRestoresThePreviousPlace) {
  std::filesystem::create_directories(config.folder.value());
  testing::write_file(config.settings_path(), "{}");
  // Every folder and the old file are opened to all users, so the read-only settings file is the
  // only thing that refuses the unprivileged user.
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  std::filesystem::permissions(config.folder.value(), std::filesystem::perms::all);
  std::filesystem::permissions(target, std::filesystem::perms::all);
  std::filesystem::permissions(old_file, std::filesystem::perms::all);
  std::filesystem::permissions(config.settings_path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::others_read);
  const int status = testing::run_without_root([&] {
    const Reply reply = *dispatcher.dispatch("migrate_db", migrate(target));
    const Reply info = *dispatcher.dispatch("get_settings", "{}");
    const bool failed =
        !reply.ok && reply.body == testing::os_failure_text(testing::OsFailure::access_denied);
    const bool restored =
        json::parse(info.body)["dbPath"] == path_to_utf8(config.folder.value() / "kitbench.db");
    return failed && restored ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(config.settings_path()), "{}");
}

// A copy that cannot be opened (here: the old file's header was damaged on the disk under the
// open connection) fails the move before the settings name it: the settings file, the settings
// in memory and the connection all stay with the old database.
TEST_F(Relocation, ACopyThatCannotBeOpenedChangesNoSetting) {
  std::filesystem::create_directories(config.folder.value());
  testing::write_file(config.settings_path(), "{}");
  {
    // The first 16 bytes of the live file are overwritten with NULs while the connection stays
    // open.
    std::fstream file(old_file, std::ios::in | std::ios::out | std::ios::binary);
    file.write(std::string(16, '\0').data(), 16);  // "SQLite format 3" no more
  }
  const std::string answer = failure("migrate_db", migrate(target));
  // The move fails when the copy is opened, which happens before the settings are changed.
  EXPECT_TRUE(answer.starts_with("打开新数据库失败：")) << answer;
  EXPECT_EQ(read_file(config.settings_path()), "{}") << "the settings file was written";
  EXPECT_EQ(ok("get_settings")["dbPath"], path_to_utf8(old_file));
}

TEST_F(Relocation, AStartUpFallbackIsReportedAndMovedInsteadOfTheUnopenableFile) {
  // Start-up could not open the configured file and runs on the default one instead.
  app.settings.lock()->db_path = path_to_utf8(temp / "unplugged" / "kitbench.db");
  // database_fallback names the file start-up actually opened, and get_settings reports it instead
  // of the configured path.
  app.database_fallback = old_file;
  EXPECT_EQ(ok("get_settings")["dbPath"], path_to_utf8(old_file));

  ok("migrate_db", migrate(target));
  // The fallback file, which is the one in use, is the file that gets copied.
  EXPECT_EQ(list_snippets(*open_database(target / "kitbench.db")).at(0).title, "before");
  // Once a real path is stored, the fallback is cleared.
  EXPECT_EQ(app.database_fallback, std::nullopt);
  EXPECT_EQ(ok("get_settings")["dbPath"], path_to_utf8(target / "kitbench.db"));
}

TEST_F(Relocation, AFolderNamedInChineseRoundTripsThroughSettingsRelocationAndAScan) {
  const std::filesystem::path outer = temp / path_from_utf8("数据库");
  const std::filesystem::path folder = outer / path_from_utf8("工具箱");
  std::filesystem::create_directories(folder);
  const std::filesystem::path new_file = folder / "kitbench.db";

  const json answer = ok("migrate_db", migrate(folder));
  EXPECT_EQ(answer, path_to_utf8(new_file));
  EXPECT_NE(answer.get<std::string>().find("数据库"), std::string::npos) << answer;
  EXPECT_TRUE(std::filesystem::is_regular_file(new_file));

  // The settings file holds the path as UTF-8 text, and reads back to the same file.
  EXPECT_NE(read_file(config.settings_path()).find("\"dbPath\": " + answer.dump()),
            std::string::npos);
  const Settings reloaded = load_settings(config);
  EXPECT_EQ(reloaded.db_path, answer.get<std::string>());
  // config.db_path turns the stored text back into the very same path.
  EXPECT_EQ(config.db_path(reloaded), new_file);
  EXPECT_EQ(list_snippets(*open_database(config.db_path(reloaded))).at(0).title, "before");

  const json info = ok("get_settings");
  EXPECT_EQ(info["dbPath"], answer);
  // dbSize is the size of the new file.
  EXPECT_EQ(info["dbSize"], std::filesystem::file_size(new_file));

  const json root = ok("scan_directory", R"({"path":)" + json(path_to_utf8(outer)).dump() + "}");
  EXPECT_EQ(root["name"], "数据库");
  ASSERT_EQ(root["children"].size(), 1u);
  EXPECT_EQ(root["children"][0]["name"], "工具箱");
  EXPECT_EQ(root["children"][0]["children"][0]["name"], "kitbench.db");
  // The database is the only file under `outer`, so the root's size equals its size.
  EXPECT_EQ(root["size"], std::filesystem::file_size(new_file));
}

}  // namespace
}  // namespace kitbench
