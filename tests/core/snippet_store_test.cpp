/*
 * Tests the snippet store on a real SQLite file inside a temporary folder: inserts and updates
 * through save_snippet, list order, use counts, deletes and restores, the JSON form, and how
 * open_database fails. The fixture opens the database in nested folders that do not exist yet. Its
 * helpers insert a snippet by title, read titles in list order, and overwrite times directly in
 * SQL, so ordering can be tested without waiting on the clock.
 */
#include "core/snippets/snippet_store.h"

#include <sqlite3.h>

#include "test_support.h"

namespace kitbench {
namespace {

using testing::TempFolder;

class SnippetStore : public ::testing::Test {
 protected:
  // A default Snippet has no id of its own, so save_snippet inserts a new row and returns it with
  // the id it was given.
  std::int64_t insert(const std::string& title) {
    Snippet snippet;
    snippet.title = title;
    snippet.sql = "select 1";
    return save_snippet(*db, snippet).id;
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const Snippet& s : list_snippets(*db)) out.push_back(s.title);
    return out;
  }
  // Sets a snippet's times as a save and a use at those moments would have.
  void set_times(std::int64_t id, std::int64_t created, std::optional<std::int64_t> last_used) {
    // Writes the time columns directly, because save_snippet ignores times from the caller; a
    // last_used of nullopt is how these tests model a snippet that was never used.
    db->prepare("UPDATE snippets SET created = ?1, last_used = ?2 WHERE id = ?3")
        .bind(1, created)
        .bind(2, last_used)
        .bind(3, id)
        .run();
  }

  TempFolder temp;
  // Members are built in declaration order, so temp exists before the database is opened;
  // open_database creates the missing "nested/dir" folders itself.
  std::unique_ptr<SqliteConnection> db = open_database(temp / "nested" / "dir" / "kitbench.db");
};

TEST_F(SnippetStore, CreatesTheFileAndSchemaAndStartsEmpty) {
  EXPECT_TRUE(std::filesystem::exists(temp / "nested" / "dir" / "kitbench.db"));
  EXPECT_TRUE(list_snippets(*db).empty());
  // Running the schema batch again on an existing file changes nothing.
  insert("a");
  // Closes the connection before the same file is opened again, so the second open finds a schema
  // that is already there.
  db.reset();
  db = open_database(temp / "nested" / "dir" / "kitbench.db");
  EXPECT_EQ(titles(), std::vector<std::string>{"a"});
}

TEST_F(SnippetStore, InsertIgnoresPinCountsAndTimesFromTheCaller) {
  Snippet given;
  given.title = "t";
  given.sql = "select 1";
  given.pinned = true;
  given.use_count = 7;
  given.created = 0;
  given.last_used = 5;
  given.updated = 6;
  // created must fall between this reading and one taken after the save, so it comes from the
  // clock and not from the caller's 0.
  const std::int64_t before = now_ms();
  const Snippet stored = save_snippet(*db, given);
  EXPECT_GT(stored.id, 0);
  EXPECT_FALSE(stored.pinned);
  EXPECT_EQ(stored.use_count, 0);
  EXPECT_EQ(stored.last_used, std::nullopt);
  EXPECT_EQ(stored.updated, std::nullopt);
  EXPECT_GE(stored.created, before);
  EXPECT_LE(stored.created, now_ms());
}

TEST_F(SnippetStore, UpdateSetsPinAndUpdatedAndKeepsCreatedAndCount) {
  Snippet stored = save_snippet(*db, Snippet{.title = "t", .sql = "s"});
  mark_snippet_used(*db, stored.id);
  // Backdates both times to 1000, so the updated time checked below must be later than the
  // creation time.
  set_times(stored.id, 1000, 1000);  // made long before the edit below
  stored = list_snippets(*db).front();
  Snippet edit = stored;
  edit.title = "t2";
  edit.pinned = true;
  edit.use_count = 99;
  edit.created = 1;
  // The edit's use_count of 99 and created of 1 are ignored; the row keeps the count of 1 from the
  // use above and the created time of 1000.
  const Snippet updated = save_snippet(*db, edit);
  EXPECT_EQ(updated.id, stored.id);
  EXPECT_EQ(updated.title, "t2");
  EXPECT_TRUE(updated.pinned);
  EXPECT_EQ(updated.use_count, 1);
  EXPECT_EQ(updated.created, 1000);
  ASSERT_TRUE(updated.updated);
  EXPECT_GT(*updated.updated, stored.created);
}

TEST_F(SnippetStore, UpdateOfAMissingRowFailsAndInsertsNothing) {
  Snippet ghost{.id = 999, .title = "t", .sql = "s"};
  try {
    save_snippet(*db, ghost);
    FAIL() << "expected a failure";
  } catch (const DatabaseError& error) {
    // An id with no row makes the update fail with this text, and the save does not fall back to
    // inserting a new row.
    EXPECT_STREQ(error.what(), "Query returned no rows");
  }
  EXPECT_TRUE(list_snippets(*db).empty());
}

// Ordering traced: created 1000 vs 2000 puts "new" first. Giving "old" a last use at 3000 outranks
// creation 2000. "newest", created at 4000, then leads. Pinning "new" puts it ahead of all, even
// though its own time is only 2000.
TEST_F(SnippetStore, ListOrderPinnedFirstThenLatestUseOrCreation) {
  const auto old_one = insert("old");
  const auto new_one = insert("new");
  set_times(old_one, 1000, std::nullopt);
  set_times(new_one, 2000, std::nullopt);
  EXPECT_EQ(titles(), (std::vector<std::string>{"new", "old"}));
  set_times(old_one, 1000, 3000);  // its last use now outranks the newer creation
  EXPECT_EQ(titles(), (std::vector<std::string>{"old", "new"}));
  set_times(insert("newest"), 4000, std::nullopt);
  EXPECT_EQ(titles(), (std::vector<std::string>{"newest", "old", "new"}));
  save_snippet(*db, Snippet{.id = new_one, .title = "new", .sql = "s", .pinned = true});
  EXPECT_EQ(titles(), (std::vector<std::string>{"new", "newest", "old"}));
}

TEST_F(SnippetStore, SnippetsOfTheSameMomentListTheNewerFirst) {
  // Two saves in one millisecond: the later id comes first, whichever way the rows are stored.
  const auto first = insert("first");
  const auto second = insert("second");
  const auto third = insert("third");
  for (const auto id : {first, second, third}) set_times(id, 5000, std::nullopt);
  EXPECT_EQ(titles(), (std::vector<std::string>{"third", "second", "first"}));
  // A last use at 5000 only ties with the others' creation at 5000; the tie is broken by id, so
  // "first" stays last.
  set_times(first, 1000, 5000);  // used at the moment the others were made
  EXPECT_EQ(titles(), (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(SnippetStore, UseCountsAndDeletesOfMissingIdsAreNotErrors) {
  const auto id = insert("a");
  mark_snippet_used(*db, id);
  mark_snippet_used(*db, id);
  // Marking or deleting an id that has no row, such as 12345, does not throw.
  mark_snippet_used(*db, 12345);
  delete_snippet(*db, 12345);
  const Snippet s = list_snippets(*db).at(0);
  EXPECT_EQ(s.use_count, 2);
  EXPECT_TRUE(s.last_used);
  delete_snippet(*db, id);
  EXPECT_TRUE(list_snippets(*db).empty());
}

TEST_F(SnippetStore, ARestoredSnippetComesBackAsItWasAndOnlyOnce) {
  insert("other");
  Snippet deleted;
  deleted.id = insert("按月统计");
  deleted = list_snippets(*db).front();
  mark_snippet_used(*db, deleted.id);
  Snippet pinned = list_snippets(*db).front();
  pinned.pinned = true;
  deleted = save_snippet(*db, pinned);
  ASSERT_TRUE(deleted.last_used && deleted.updated);
  const auto before = list_snippets(*db);
  delete_snippet(*db, deleted.id);

  // The restore brings back the same id, pin, count and times, and returns the row exactly as it
  // was before the delete.
  EXPECT_EQ(restore_snippet(*db, deleted), deleted);
  EXPECT_EQ(list_snippets(*db), before) << "the list, order included, is as before the delete";
  // Restored twice (an undo pressed twice): the row stays as it is, however the copy differs.
  Snippet changed = deleted;
  changed.title = "changed";
  EXPECT_EQ(restore_snippet(*db, changed), deleted);
  // A new snippet takes a new id, never the restored one.
  EXPECT_GT(insert("new"), deleted.id);
  Snippet invalid = deleted;
  invalid.id = 0;
  // A copy whose id is 0 cannot be restored and throws a DatabaseError.
  EXPECT_THROW(restore_snippet(*db, invalid), DatabaseError);
}

TEST_F(SnippetStore, IdsAreNeverReused) {
  insert("a");
  const auto second = insert("b");
  delete_snippet(*db, second);
  EXPECT_GT(insert("c"), second);
}

TEST_F(SnippetStore, ADamagedRowFailsTheWholeList) {
  insert("good");
  // Text in the numeric created column makes the whole listing throw instead of skipping the bad
  // row.
  db->execute_batch(
      "INSERT INTO snippets (title, sql, created) VALUES ('bad', 'x', 'not a number')");
  EXPECT_THROW(list_snippets(*db), DatabaseError);
}

TEST(SnippetJson, HasTenMembersInOrderWithNulls) {
  const Snippet snippet{.id = 3,
                        .title = "标题 \"q\"",
                        .sql = "select\n1",
                        .pinned = true,
                        .use_count = 2,
                        .created = 10,
                        .updated = 11};
  // Ten members in a fixed order: note and tags come out as empty strings, the missing last_used
  // as null, the quotes in the title are escaped, and the newline in the SQL is written as \n.
  EXPECT_EQ(snippet_json(snippet),
            R"({"id":3,"title":"标题 \"q\"","sql":"select\n1","note":"","tags":"","pinned":true,)"
            R"("useCount":2,"lastUsed":null,"created":10,"updated":11})");
}

TEST(OpenDatabase, ADamagedFileIsReportedAndLeftUntouched) {
  TempFolder temp;
  const std::string garbage(4096, 'Z');
  testing::write_file(temp / "kitbench.db", garbage);
  // A file that is not a database makes open_database throw, and every one of its 4096 bytes is
  // still there afterwards.
  EXPECT_THROW(open_database(temp / "kitbench.db"), DatabaseError);
  EXPECT_EQ(testing::read_file(temp / "kitbench.db"), garbage);
}

TEST(OpenDatabase, AFolderThatCannotBeCreatedIsReported) {
  TempFolder temp;
  testing::write_file(temp / "file", "x");
  // The folder cannot be made because "file" is a regular file, and this is reported as
  // filesystem_error, not as DatabaseError.
  EXPECT_THROW(open_database(temp / "file" / "sub" / "kitbench.db"),
               std::filesystem::filesystem_error);
}

TEST(NowMs, IsWallClockMilliseconds) {
  const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // now_ms must lie within one second of system_clock's milliseconds since the epoch.
  EXPECT_NEAR(static_cast<double>(now_ms()), static_cast<double>(expected), 1000.0);
}

}  // namespace
}  // namespace kitbench
