#include "core/relocation/database_relocation.h"

#include "dispatcher_fixture.h"

namespace kitbench {
namespace {

using json = nlohmann::json;
using testing::read_file;

class Relocation : public testing::DispatcherTest {
 protected:
  void SetUp() override {
    ok("save_snippet", R"({"snippet":{"id":0,"title":"before","sql":"s","note":"","tags":"",)"
                       R"("pinned":false,"useCount":0,"created":0}})");
    std::filesystem::create_directories(target);
  }
  json save(const std::string& title) {
    return ok("save_snippet", R"({"snippet":{"id":0,"title":")" + title +
                                  R"(","sql":"s","note":"","tags":"","pinned":false,)"
                                  R"("useCount":0,"created":0}})");
  }
  std::string migrate(const std::filesystem::path& dir) {
    return R"({"newDir":)" + json(dir.string()).dump() + "}";
  }
  std::filesystem::path target = temp / "moved here";
  std::filesystem::path old_file = temp / "config" / "kitbench.db";
};

TEST_F(Relocation, MovesTheDatabaseAndSwitchesEverythingToTheCopy) {
  const json answer = ok("migrate_db", migrate(target));
  const std::filesystem::path new_file = target / "kitbench.db";
  EXPECT_EQ(answer, new_file.string());
  EXPECT_EQ(ok("list_snippets")[0]["title"], "before");
  const std::string old_bytes = read_file(old_file);
  save("after");
  EXPECT_EQ(read_file(old_file), old_bytes);  // the old file is never written again
  EXPECT_EQ(ok("list_snippets").size(), 2u);
  const json info = ok("get_settings");
  EXPECT_EQ(info["dbPath"], new_file.string());
  EXPECT_EQ(load_settings(config).db_path, new_file.string());  // a restart keeps the place
  EXPECT_EQ(list_snippets(*open_database(old_file)).size(), 1u);
}

TEST_F(Relocation, ReplacesAnExistingFileWithoutAsking) {
  testing::write_file(target / "kitbench.db", "an older copy");
  ok("migrate_db", migrate(target));
  EXPECT_EQ(read_file(target / "kitbench.db"), read_file(old_file));
}

TEST_F(Relocation, NonFoldersFailWithTheTextAsSentAndChangeNothing) {
  testing::write_file(temp / "a file", "x");
  for (const std::string& dir :
       {std::string(""), (temp / "a file").string(), (temp / "missing").string(),
        target.string() + std::string("\0", 1)}) {
    EXPECT_EQ(failure("migrate_db", R"({"newDir":)" + json(dir).dump() + "}"),
              "不是有效目录：" + dir);
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));
}

TEST_F(Relocation, MovingOntoTheCurrentFileFailsAsACopyErrorAndKeepsTheData) {
  const std::string message = failure("migrate_db", migrate(temp / "config"));
  EXPECT_TRUE(message.starts_with("复制数据库失败：")) << message;
  EXPECT_EQ(ok("list_snippets").size(), 1u);
  EXPECT_EQ(list_snippets(*open_database(old_file)).size(), 1u);
}

TEST_F(Relocation, AFullDiskFailsWithTheRealCauseAndChangesNothing) {
  save(std::string(256 * 1024, 'x'));  // a database larger than the file system below
  const int status = testing::run_in_small_file_system(target, 64 * 1024, [&] {
    const Reply reply = *dispatcher.dispatch("migrate_db", migrate(target));
    const Reply info = *dispatcher.dispatch("get_settings", "{}");
    const bool unchanged = json::parse(info.body)["dbPath"] == old_file.string() &&
                           !std::filesystem::exists(config.settings_path());
    if (!reply.ok && reply.body == "复制数据库失败：No space left on device (os error 28)" &&
        unchanged) {
      return 0;
    }
    std::fprintf(stderr, "migrate_db answered %s\n", reply.body.c_str());
    return 1;
  });
  if (status == testing::kNoPrivateMount) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(status, 0);
}

TEST_F(Relocation, APoisonedDatabaseLockLeavesTheSettingsUsable) {
  try {
    auto connection = db.connection.lock();
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(failure("migrate_db", migrate(target)), "poisoned lock: another task failed inside");
  EXPECT_EQ(ok("get_settings")["dbPath"], old_file.string());
  EXPECT_TRUE(ok("set_tool_order", R"({"order":["json"]})").is_null());
  EXPECT_FALSE(std::filesystem::exists(target / "kitbench.db"));
}

TEST_F(Relocation, FailedSettingsWriteRestoresThePreviousPlace) {
  std::filesystem::create_directories(config.folder.value());
  testing::write_file(config.settings_path(), "{}");
  std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
  std::filesystem::permissions(config.folder.value(), std::filesystem::perms::all);
  std::filesystem::permissions(target, std::filesystem::perms::all);
  std::filesystem::permissions(old_file, std::filesystem::perms::all);
  std::filesystem::permissions(config.settings_path(), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::others_read);
  const int status = testing::run_without_root([&] {
    const Reply reply = *dispatcher.dispatch("migrate_db", migrate(target));
    const Reply info = *dispatcher.dispatch("get_settings", "{}");
    const bool failed = !reply.ok && reply.body == "Permission denied (os error 13)";
    const bool restored =
        json::parse(info.body)["dbPath"] == (config.folder.value() / "kitbench.db").string();
    return failed && restored ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(config.settings_path()), "{}");
}

TEST_F(Relocation, AStartUpFallbackIsReportedAndMovedInsteadOfTheUnopenableFile) {
  // Start-up could not open the configured file and runs on the default one instead.
  app.settings.lock()->db_path = (temp / "unplugged" / "kitbench.db").string();
  app.database_fallback = old_file;
  EXPECT_EQ(ok("get_settings")["dbPath"], old_file.string());

  ok("migrate_db", migrate(target));
  EXPECT_EQ(list_snippets(*open_database(target / "kitbench.db")).at(0).title, "before");
  EXPECT_EQ(app.database_fallback, std::nullopt);
  EXPECT_EQ(ok("get_settings")["dbPath"], (target / "kitbench.db").string());
}

}  // namespace
}  // namespace kitbench
