/*
 * Keeps snippets in a SQLite table and turns them into JSON. open_database creates the table and
 * its ordering index, then the clipboard history's table. Every query selects the same ten columns
 * through with_columns, so read_snippet can read them by position. Saves and restores answer the
 * row as stored by reading it back with read_one, so the defaults and times the database filled in
 * are included.
 */
#include "core/snippets/snippet_store.h"

#include <chrono>

#include "core/clip_history/clip_history_store.h"
#include "core/text/json_text.h"

namespace kitbench {

namespace {

// IF NOT EXISTS lets the batch run on every open. AUTOINCREMENT keeps a deleted snippet's id from
// going to a new snippet, so restore_snippet can put it back under that id, and the index matches
// the list order.
constexpr const char* kSchemaBatch = R"sql(
CREATE TABLE IF NOT EXISTS snippets (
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
CREATE INDEX IF NOT EXISTS idx_snippets_order
    ON snippets (pinned DESC, COALESCE(last_used, created) DESC);
)sql";

// The order matters: read_snippet reads columns 0 to 9 in exactly this sequence.
constexpr const char* kSnippetColumns =
    "id, title, sql, note, tags, pinned, use_count, last_used, created, updated";

// Only the first "{}" in the template is replaced.
std::string with_columns(std::string_view template_text) {
  std::string sql(template_text);
  sql.replace(sql.find("{}"), 2, kSnippetColumns);
  return sql;
}

Snippet read_snippet(const Statement& row) {
  Snippet snippet;
  snippet.id = row.integer(0);
  snippet.title = row.text(1);
  snippet.sql = row.text(2);
  snippet.note = row.text(3);
  snippet.tags = row.text(4);
  snippet.pinned = row.integer(5) != 0;
  snippet.use_count = row.integer(6);
  snippet.last_used = row.optional_integer(7);
  snippet.created = row.integer(8);
  snippet.updated = row.optional_integer(9);
  return snippet;
}

// Throws when the id has no row, so a caller gets either a snippet or an exception.
Snippet read_one(SqliteConnection& db, std::int64_t id) {
  Statement query = db.prepare(with_columns("SELECT {} FROM snippets WHERE id = ?1"));
  query.bind(1, id);
  if (!query.step()) throw DatabaseError("Query returned no rows");
  return read_snippet(query);
}

}  // namespace

std::int64_t now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : ms;
}

std::unique_ptr<SqliteConnection> open_database(const std::filesystem::path& path) {
  // A bare file name has no parent, so no folder is created and the file is opened relative to the
  // working folder.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  auto connection = SqliteConnection::open(path);
  connection->execute_batch(kSchemaBatch);
  try {
    // Only DatabaseError is swallowed; any other exception still leaves open_database.
    prepare_clip_history_table(*connection);
  } catch (const DatabaseError&) {
    // An older file that cannot be written still serves its snippets; the clipboard history
    // reports its own failure when it is used.
  }
  return connection;
}

void append_snippet_json(std::string& out, const Snippet& snippet) {
  out += "{\"id\":";
  append_json_integer(out, snippet.id);
  out += ",\"title\":";
  append_json_string(out, snippet.title);
  out += ",\"sql\":";
  append_json_string(out, snippet.sql);
  out += ",\"note\":";
  append_json_string(out, snippet.note);
  out += ",\"tags\":";
  append_json_string(out, snippet.tags);
  out += snippet.pinned ? ",\"pinned\":true,\"useCount\":" : ",\"pinned\":false,\"useCount\":";
  append_json_integer(out, snippet.use_count);
  out += ",\"lastUsed\":";
  append_json_integer(out, snippet.last_used);
  out += ",\"created\":";
  append_json_integer(out, snippet.created);
  out += ",\"updated\":";
  append_json_integer(out, snippet.updated);
  out += '}';
}

std::string snippet_json(const Snippet& snippet) {
  std::string out;
  append_snippet_json(out, snippet);
  return out;
}

std::vector<Snippet> list_snippets(SqliteConnection& db) {
  Statement query = db.prepare(with_columns(
      "SELECT {} FROM snippets ORDER BY pinned DESC, COALESCE(last_used, created) DESC, id DESC"));
  std::vector<Snippet> snippets;
  while (query.step()) snippets.push_back(read_snippet(query));
  return snippets;
}

Snippet save_snippet(SqliteConnection& db, const Snippet& snippet) {
  const std::int64_t t = now_ms();
  std::int64_t key = snippet.id;
  // A positive id updates that row and leaves use_count, last_used and created as stored; an id
  // with no row changes nothing, and read_one then throws. Zero or a negative id inserts a new
  // row.
  if (snippet.id > 0) {
    db.prepare(
          "UPDATE snippets SET title = ?1, sql = ?2, note = ?3, tags = ?4, pinned = ?5, "
          "updated = ?6\n    WHERE id = ?7")
        .bind(1, snippet.title)
        .bind(2, snippet.sql)
        .bind(3, snippet.note)
        .bind(4, snippet.tags)
        .bind(5, std::int64_t{snippet.pinned ? 1 : 0})
        .bind(6, t)
        .bind(7, snippet.id)
        .run();
  } else {
    // Counts, times and the pin of a new snippet come from the column defaults, never from the
    // caller.
    db.prepare("INSERT INTO snippets (title, sql, note, tags, created) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, snippet.title)
        .bind(2, snippet.sql)
        .bind(3, snippet.note)
        .bind(4, snippet.tags)
        .bind(5, t)
        .run();
    // The key of the row just inserted on this connection, read before another insert could
    // replace it.
    key = db.last_insert_rowid();
  }
  return read_one(db, key);
}

Snippet restore_snippet(SqliteConnection& db, const Snippet& snippet) {
  if (snippet.id <= 0) throw DatabaseError("恢复失败：无效的 id " + std::to_string(snippet.id));
  // When a row with that id already exists nothing is written, and the read-back answers that row
  // rather than the caller's values.
  db.prepare(
        "INSERT OR IGNORE INTO snippets (id, title, sql, note, tags, pinned, use_count, "
        "last_used, created, updated) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .bind(1, snippet.id)
      .bind(2, snippet.title)
      .bind(3, snippet.sql)
      .bind(4, snippet.note)
      .bind(5, snippet.tags)
      .bind(6, std::int64_t{snippet.pinned ? 1 : 0})
      .bind(7, snippet.use_count)
      .bind(8, snippet.last_used)
      .bind(9, snippet.created)
      .bind(10, snippet.updated)
      .run();
  return read_one(db, snippet.id);
}

void delete_snippet(SqliteConnection& db, std::int64_t id) {
  // Deleting an id that has no row is not an error.
  db.prepare("DELETE FROM snippets WHERE id = ?1").bind(1, id).run();
}

void mark_snippet_used(SqliteConnection& db, std::int64_t id) {
  const std::int64_t t = now_ms();
  // The count goes up inside SQL, so no read is needed first; an unknown id changes nothing.
  db.prepare("UPDATE snippets SET use_count = use_count + 1, last_used = ?1 WHERE id = ?2")
      .bind(1, t)
      .bind(2, id)
      .run();
}

}  // namespace kitbench
