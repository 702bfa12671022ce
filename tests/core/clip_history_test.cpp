/*
 * Tests the clipboard history at two levels: the store functions that write, prune, load and
 * migrate the clip_history table, and the commands the page reaches through the dispatcher, which
 * gate storage on the keep setting, clamp the setting's numbers and report write failures. Two
 * tests run inside a small file system to see how a read-only or full disk is handled, and are
 * reported as unable to run where that mount is unavailable.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/clip_history/clip_history_commands.h"
#include "core/clip_history/clip_history_store.h"
#include "core/snippets/snippet_store.h"
#include "dispatcher_fixture.h"
#include "test_support.h"

namespace kitbench {
namespace {

using json = nlohmann::json;
using testing::TempFolder;

// Times are in milliseconds.
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
// A fixed current time passed as the now argument, so expiry is judged against it and not against
// the clock.
constexpr std::int64_t kNow = 1'800'000'000'000;

// Builds a text entry whose text is derived from its id, so every entry's text differs.
ClipEntry entry(std::int64_t id, std::int64_t time = kNow, bool pinned = false) {
  return {id, time, "text " + std::to_string(id), "text", "文本", pinned};
}

std::vector<std::int64_t> ids(const StoredClipHistory& stored) {
  std::vector<std::int64_t> out;
  for (const ClipEntry& e : stored.entries) out.push_back(e.id);
  return out;
}

class ClipStore : public ::testing::Test {
 protected:
  TempFolder temp;
  // Each test gets a fresh database file in its own temporary folder.
  std::unique_ptr<SqliteConnection> db = open_database(temp / "kitbench.db");
};

TEST_F(ClipStore, EntriesComeBackNewestFirstWithEveryMember) {
  const ClipEntry json_entry{7, kNow - 5, " {\"a\": 1} ", "json", "JSON", true};
  const ClipEntry cjk{9, kNow, "中文\n第二行\t", "sql", "MyBatis SQL", false};
  // Loading returns the newest first, keeps surrounding spaces, line breaks and tabs unchanged,
  // and gives next_id one past the highest id, here 10.
  store_clip_entries(*db, {json_entry, cjk}, {}, kNow);
  const StoredClipHistory stored = load_clip_history(*db);
  EXPECT_EQ(stored.entries, (std::vector<ClipEntry>{cjk, json_entry}));
  EXPECT_EQ(stored.skipped, 0);
  EXPECT_EQ(stored.next_id, 10);
}

TEST_F(ClipStore, StoringAnIdTwiceKeepsTheFirstRow) {
  store_clip_entries(*db, {entry(1)}, {}, kNow);
  ClipEntry again = entry(1);
  again.text = "other";
  // A second store of an existing id does not replace that row; the first text stays.
  store_clip_entries(*db, {again}, {}, kNow);
  ASSERT_EQ(load_clip_history(*db).entries.size(), 1u);
  EXPECT_EQ(load_clip_history(*db).entries[0].text, "text 1");
}

// The limit counts unpinned entries only; the oldest unpinned go first.
TEST_F(ClipStore, TheLimitDropsTheOldestUnpinnedAndKeepsEveryPin) {
  std::vector<ClipEntry> entries;
  for (std::int64_t id = 1; id <= 3; ++id) entries.push_back(entry(id, kNow, true));
  for (std::int64_t id = 4; id <= 210; ++id) entries.push_back(entry(id));
  // {200, 0} means a limit of 200 and no expiry. Ids 4 to 210 are 207 unpinned entries at one
  // time, so the 7 lowest, 4 to 10, go; 200 unpinned and 3 pins remain, 203 in all.
  store_clip_entries(*db, entries, {200, 0}, kNow);
  const auto kept = ids(load_clip_history(*db));
  ASSERT_EQ(kept.size(), 203u);
  EXPECT_EQ(kept.front(), 210);
  EXPECT_EQ(kept[199], 11);  // 210 down to 11: the newest 200 unpinned
  // With equal times the higher id sorts as newer, so the pins, having the lowest ids, come last.
  EXPECT_EQ(std::vector<std::int64_t>(kept.end() - 3, kept.end()),
            (std::vector<std::int64_t>{3, 2, 1}));
}

TEST_F(ClipStore, ExpiryDropsOldUnpinnedEntriesOnly) {
  const struct {
    std::int64_t expiry_days;
    std::vector<std::int64_t> kept;
  } cases[] = {
      {0, {4, 3, 2, 1}},  // never
      {1, {4, 3, 2}},
      {30, {4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    auto database = open_database(folder / "kitbench.db");
    // Entry 1 is three days old, entry 2 forty days old but pinned, entry 3 just under a day old
    // and entry 4 new; a one-day expiry removes only entry 1, while thirty days reaches no
    // unpinned entry.
    store_clip_entries(*database,
                       {entry(1, kNow - 3 * kDay), entry(2, kNow - 40 * kDay, true),
                        entry(3, kNow - kDay + 1000), entry(4, kNow)},
                       {200, c.expiry_days}, kNow);
    EXPECT_EQ(ids(load_clip_history(*database)), c.kept) << "expiry " << c.expiry_days;
  }
}

TEST_F(ClipStore, AnUnpinnedEntryFallsUnderTheLimitAgain) {
  std::vector<ClipEntry> entries{entry(1, kNow, true)};
  for (std::int64_t id = 2; id <= 201; ++id) entries.push_back(entry(id));
  store_clip_entries(*db, entries, {200, 0}, kNow);
  EXPECT_EQ(load_clip_history(*db).entries.size(), 201u);
  // Unpinning does not prune on its own; apply_clip_retention brings the 201 unpinned back to 200
  // and drops id 1, the lowest at the shared time.
  set_clip_pinned(*db, 1, false);
  apply_clip_retention(*db, {200, 0}, kNow);
  const auto kept = ids(load_clip_history(*db));
  EXPECT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.back(), 2);
}

TEST_F(ClipStore, PinDeleteAndClearReachTheFileAndIdsNeverComeBack) {
  store_clip_entries(*db, {entry(1), entry(2), entry(3)}, {}, kNow);
  set_clip_pinned(*db, 2, true);
  delete_clip_entry(*db, 3);
  // Reopening the file shows that the pin and the delete were written to disk.
  db.reset();
  db = open_database(temp / "kitbench.db");
  const StoredClipHistory stored = load_clip_history(*db);
  EXPECT_EQ(ids(stored), (std::vector<std::int64_t>{2, 1}));
  EXPECT_TRUE(stored.entries[0].pinned);
  EXPECT_EQ(stored.next_id, 4);  // 3 was deleted, yet is not handed out again
  clear_clip_history(*db);
  EXPECT_TRUE(load_clip_history(*db).entries.empty());
  // Clearing the table does not rewind the ids either.
  EXPECT_EQ(next_clip_id(*db), 4);
}

TEST_F(ClipStore, ATextOverTheBoundIsNotStored) {
  ClipEntry big = entry(2);
  big.text.assign(kMaxStoredClipBytes + 1, 'x');
  ClipEntry edge = entry(3);
  edge.text.assign(kMaxStoredClipBytes, 'y');
  // One byte over kMaxStoredClipBytes is left out while exactly the bound is kept, and the other
  // entries of the same call are still stored.
  store_clip_entries(*db, {entry(1), big, edge}, {}, kNow);
  EXPECT_EQ(ids(load_clip_history(*db)), (std::vector<std::int64_t>{3, 1}));
}

// Rows an outside tool or a damaged file left behind: each is skipped and counted, the rest read.
TEST_F(ClipStore, DamagedRowsAreSkippedAndCounted) {
  store_clip_entries(*db, {entry(1), entry(9)}, {}, kNow);
  // Rows inserted directly: a text time, a blob text, text that is not valid UTF-8, an unknown
  // kind and a text pinned flag; each adds one to skipped.
  db->execute_batch(
      "INSERT INTO clip_history VALUES (2, 'yesterday', 't', 'text', '文本', 0);"
      "INSERT INTO clip_history VALUES (3, 1, x'41', 'text', '文本', 0);"
      "INSERT INTO clip_history VALUES (4, 1, CAST(x'ff41' AS TEXT), 'text', '文本', 0);"
      "INSERT INTO clip_history VALUES (5, 1, 't', 'image', '图片', 0);"
      "INSERT INTO clip_history VALUES (6, 1, 't', 'text', '文本', 'yes');");
  const StoredClipHistory stored = load_clip_history(*db);
  EXPECT_EQ(ids(stored), (std::vector<std::int64_t>{9, 1}));
  EXPECT_EQ(stored.skipped, 5);
}

// A file as the build before the clipboard table writes it, with one snippet.
constexpr const char* kOlderSchemaWithASnippet = R"sql(
CREATE TABLE snippets (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    title     TEXT NOT NULL,
    sql       TEXT NOT NULL,
    note      TEXT NOT NULL DEFAULT '',
    tags      TEXT NOT NULL DEFAULT '',
    pinned    INTEGER NOT NULL DEFAULT 0,
    use_count INTEGER NOT NULL DEFAULT 0,
    last_used INTEGER,
    created   INTEGER NOT NULL,
    updated   INTEGER
);
CREATE INDEX idx_snippets_order
    ON snippets (pinned DESC, COALESCE(last_used, created) DESC);
INSERT INTO snippets (title, sql, created) VALUES ('旧的', 'select 1', 1);
)sql";

// Such a file: its snippets stay, the table is added.
TEST(ClipSchema, AnOlderDatabaseGainsTheTableAndKeepsItsSnippets) {
  TempFolder temp;
  const auto path = temp / "kitbench.db";
  {
    // The plain connection writes the older schema as it stands, and the scope closes it before
    // open_database upgrades the file.
    auto old = SqliteConnection::open(path);
    old->execute_batch(kOlderSchemaWithASnippet);
  }
  auto db = open_database(path);
  ASSERT_EQ(list_snippets(*db).size(), 1u);
  EXPECT_EQ(list_snippets(*db)[0].title, "旧的");
  store_clip_entries(*db, {entry(1)}, {}, kNow);
  db.reset();
  db = open_database(path);  // the step again changes nothing
  EXPECT_EQ(load_clip_history(*db).entries.size(), 1u);
  EXPECT_EQ(list_snippets(*db).size(), 1u);
}

// Such a file on a read-only file system: the schema step cannot run, yet the app opens it,
// serves its snippets and finds no stored history; keeping one fails with the reason.
TEST(ClipSchema, AnOlderDatabaseThatCannotBeWrittenStillOpens) {
  TempFolder temp;
  const auto folder = temp / "small";
  std::filesystem::create_directories(folder);
  // The body returns a status code instead of asserting, and the code is checked outside;
  // kNoPrivateMount marks a remount that could not be made.
  const int status = testing::run_in_small_file_system(folder, 1024 * 1024, [&] {
    const auto path = folder / "kitbench.db";
    SqliteConnection::open(path)->execute_batch(kOlderSchemaWithASnippet);
    if (!testing::remount_read_only(folder)) return testing::kNoPrivateMount;
    try {
      auto db = open_database(path);
      // Each nonzero code names the step that went wrong: 1 the snippets or the table, 2 the
      // loaded history, 3 a write that went through, 4 the open itself.
      if (list_snippets(*db).size() != 1 || has_clip_history_table(*db)) return 1;
      const StoredClipHistory stored = load_clip_history(*db);
      if (!stored.entries.empty() || stored.next_id != 1) return 2;
      try {
        prepare_clip_history_table(*db);
        return 3;  // written on a read-only file system
      } catch (const DatabaseError& error) {
        std::fprintf(stderr, "keeping a history there fails with: %s\n", error.what());
      }
    } catch (const DatabaseError& error) {
      std::fprintf(stderr, "the older file did not open: %s\n", error.what());
      return 4;
    }
    return 0;
  });
  if (status == testing::kNoPrivateMount) {
    KITBENCH_CANNOT_RUN_HERE("cannot mount a small file system here");
  }
  EXPECT_EQ(status, 0);
}

TEST(ClipSchema, AFullDiskFailsTheWholeStoreAndKeepsWhatWasThere) {
  TempFolder temp;
  const auto folder = temp / "small";
  std::filesystem::create_directories(folder);
  const int status = testing::run_in_small_file_system(folder, 96 * 1024, [&] {
    auto db = open_database(folder / "kitbench.db");
    store_clip_entries(*db, {entry(1)}, {}, kNow);
    std::vector<ClipEntry> many;
    for (std::int64_t id = 2; id <= 40; ++id) {
      ClipEntry e = entry(id);
      e.text.assign(8 * 1024, 'z');
      many.push_back(e);
    }
    try {
      // Thirty-nine 8 KiB texts cannot fit on 96 KiB, and the limit of 10000 prunes nothing; the
      // error must mention full, and the store must be all or nothing, so only entry 1 remains.
      store_clip_entries(*db, many, {10000, 0}, kNow);
      std::fprintf(stderr, "storing 320 KB on a 96 KB file system succeeded\n");
      return 1;
    } catch (const DatabaseError& error) {
      if (std::string(error.what()).find("full") == std::string::npos) {
        std::fprintf(stderr, "failed with %s\n", error.what());
        return 1;
      }
    }
    const auto kept = ids(load_clip_history(*db));
    return kept == std::vector<std::int64_t>{1} ? 0 : 2;
  });
  if (status == testing::kNoPrivateMount) {
    KITBENCH_CANNOT_RUN_HERE("cannot mount a small file system here");
  }
  EXPECT_EQ(status, 0);
}

// The commands, through the dispatcher the page calls.
class ClipCommands : public testing::DispatcherTest {
 protected:
  // Builds the clip_history_store arguments: one unpinned text entry at kNow for each id.
  static std::string entries_json(std::initializer_list<std::int64_t> list) {
    json entries = json::array();
    for (std::int64_t id : list) {
      entries.push_back({{"id", id},
                         {"time", kNow},
                         {"text", "copy " + std::to_string(id)},
                         {"kind", "text"},
                         {"label", "文本"},
                         {"pinned", false}});
    }
    return json{{"entries", entries}}.dump();
  }
  // Sends set_clip_history with the keep flag, limit, expiry days and whether to delete what is
  // already stored.
  void keep(bool on, bool drop = false, int limit = 200, int expiry = 0) {
    ok("set_clip_history",
       json{{"keep", on}, {"limit", limit}, {"expiryDays", expiry}, {"dropStored", drop}}.dump());
  }
  // Counts rows straight through the fixture's locked connection, bypassing the commands, so a
  // test sees what reached the table.
  std::size_t rows() {
    auto connection = db.connection.lock();
    auto query = (*connection)->prepare("SELECT count(*) FROM clip_history");
    query.step();
    return static_cast<std::size_t>(query.integer(0));
  }
};

TEST_F(ClipCommands, NothingIsWrittenWhileTheHistoryIsNotKept) {
  // With keep off, the store command answers null yet writes nothing, and no settings file is
  // created.
  EXPECT_TRUE(ok("clip_history_store", entries_json({1, 2})).is_null());
  EXPECT_EQ(rows(), 0u);
  const json loaded = ok("clip_history_load");
  EXPECT_EQ(loaded["keep"], false);
  EXPECT_EQ(loaded["entries"], json::array());
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));
}

TEST_F(ClipCommands, KeptEntriesSurviveARestartOfTheStateAndIdsGoOn) {
  keep(true);
  ok("clip_history_store", entries_json({1, 2, 3}));
  ok("clip_history_pin", R"({"id":2,"pinned":true})");
  // A new run: settings and database read again from the files.
  AppState again{config, load_settings(config)};
  DbState reopened{open_database(config.db_path(load_settings(config)))};
  const json loaded = json::parse(clip_history_load(again, reopened).body);
  EXPECT_EQ(loaded["keep"], true);
  EXPECT_EQ(loaded["nextId"], 4);
  ASSERT_EQ(loaded["entries"].size(), 3u);
  EXPECT_EQ(loaded["entries"][0]["text"], "copy 3");
  EXPECT_EQ(loaded["entries"][1]["pinned"], true);
  EXPECT_EQ(loaded["storeError"], nullptr);
}

TEST_F(ClipCommands, TurningOffDeletesOnlyWhenAskedTo) {
  keep(true);
  ok("clip_history_store", entries_json({1, 2}));
  // Turning off with dropStored false leaves the rows; with true it deletes them, yet nextId stays
  // at 3, past the deleted ids.
  keep(false, false);
  EXPECT_EQ(rows(), 2u);
  keep(true);
  keep(false, true);
  EXPECT_EQ(rows(), 0u);
  EXPECT_EQ(ok("clip_history_load")["nextId"], 3);
}

TEST_F(ClipCommands, ClearEmptiesTheTable) {
  keep(true);
  ok("clip_history_store", entries_json({1, 2}));
  ok("clip_history_delete", R"({"id":1})");
  EXPECT_EQ(rows(), 1u);
  ok("clip_history_clear");
  EXPECT_EQ(rows(), 0u);
}

TEST_F(ClipCommands, TheSettingIsSavedWithItsNumbersInRange) {
  // Out-of-range numbers are clamped, not refused: limit 5 becomes 200 and expiry 999 becomes 365,
  // later 20000 becomes 10000 and -3 becomes 0; the reply, the file and get_settings agree, and
  // dropStored is not saved.
  const json saved =
      ok("set_clip_history", R"({"keep":true,"limit":5,"expiryDays":999,"dropStored":false})");
  EXPECT_EQ(saved, json::parse(R"({"keep":true,"limit":200,"expiryDays":365})"));
  EXPECT_EQ(load_settings(config).clip_history, (ClipHistorySetting{true, 200, 365}));
  EXPECT_EQ(ok("get_settings")["clipHistory"], saved);
  ok("set_clip_history", R"({"keep":true,"limit":20000,"expiryDays":-3,"dropStored":false})");
  EXPECT_EQ(load_settings(config).clip_history, (ClipHistorySetting{true, 10000, 0}));
}

TEST_F(ClipCommands, BadEntriesAreRefusedWithTheReason) {
  keep(true);
  // A single bad entry refuses the whole call, naming the argument and the reason, and no row is
  // written.
  EXPECT_EQ(
      failure(
          "clip_history_store",
          R"({"entries":[{"id":1,"time":1,"text":"t","kind":"image","label":"x","pinned":false}]})"),
      "invalid args `entries` for command `clip_history_store`: unknown kind `image`");
  EXPECT_EQ(rows(), 0u);
}

// A database that cannot be written: the stored history is still read, and the reason is given.
TEST_F(ClipCommands, AReadOnlyDatabaseIsReadAndSaysWhyItCannotBeWritten) {
  keep(true);
  ok("clip_history_store", entries_json({1}));
  (*db.connection.lock())->execute_batch("PRAGMA query_only = 1");
  const json loaded = ok("clip_history_load");
  EXPECT_EQ(loaded["entries"].size(), 1u);
  EXPECT_TRUE(loaded["storeError"].is_string());
  const std::string message = failure("clip_history_store", entries_json({2}));
  EXPECT_TRUE(message.starts_with("剪贴板历史写入失败：")) << message;
  EXPECT_TRUE(ok("list_snippets").is_array());  // the rest of the app goes on
}

TEST_F(ClipCommands, TheTableMovesWithTheDatabase) {
  keep(true);
  ok("clip_history_store", entries_json({1, 2}));
  const auto target = temp / "moved";
  std::filesystem::create_directories(target);
  // After migrate_db the history is read from and written to the file in the new folder, which
  // already holds the earlier rows.
  ok("migrate_db", json{{"newDir", path_to_utf8(target)}}.dump());
  ok("clip_history_store", entries_json({3}));
  const auto stored = load_clip_history(*open_database(target / "kitbench.db"));
  EXPECT_EQ(ids(stored), (std::vector<std::int64_t>{3, 2, 1}));
}

TEST_F(ClipCommands, PausingIsToldToThePageAndReadBackAtStart) {
  // The pause is answered with its new value, kept in app state, reported by clip_history_load and
  // sent as a clipboard-paused event on each change.
  EXPECT_EQ(ok("set_clipboard_paused", R"({"paused":true})"), true);
  EXPECT_TRUE(app.clipboard_paused);
  EXPECT_EQ(ok("clip_history_load")["paused"], true);
  EXPECT_EQ(ok("set_clipboard_paused", R"({"paused":false})"), false);
  EXPECT_EQ(ok("clip_history_load")["paused"], false);
  using Event = std::pair<std::string, std::string>;
  EXPECT_EQ(events.events(),
            (std::vector<Event>{{"clipboard-paused", "true"}, {"clipboard-paused", "false"}}));
  EXPECT_FALSE(std::filesystem::exists(config.settings_path()));  // a pause is not saved
}

}  // namespace
}  // namespace kitbench
