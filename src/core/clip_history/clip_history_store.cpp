/*
 * Keeps the clipboard history in one SQLite table whose ids are chosen by the page, not by the
 * database. Reads skip damaged rows rather than failing. next_clip_id takes the larger of the
 * autoincrement counter and the largest stored id, so the page never reuses a number. A batch
 * store runs in a Transaction that commits only after both the inserts and the retention step
 * succeed; the other writes are single statements.
 */
#include "core/clip_history/clip_history_store.h"

#include "core/text/json_text.h"
#include "core/text/utf8.h"

namespace kitbench {

namespace {

// Milliseconds in one day; it turns expiry_days into a time cutoff.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// AUTOINCREMENT keeps the highest id ever used in sqlite_sequence, so ids handed out after a
// restart never repeat one that was cleared or deleted.
constexpr const char* kClipSchema = R"sql(
CREATE TABLE IF NOT EXISTS clip_history (
    id     INTEGER PRIMARY KEY AUTOINCREMENT,
    time   INTEGER NOT NULL,
    text   TEXT NOT NULL,
    kind   TEXT NOT NULL,
    label  TEXT NOT NULL,
    pinned INTEGER NOT NULL DEFAULT 0
);
)sql";

// Commits on success; rolls back when left by an exception.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes SQLite's write lock at the start, so a busy database fails the store
  // before any insert rather than partway through.
  explicit Transaction(SqliteConnection& db) : db_(db) { db_.execute_batch("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!committed_) {
      try {
        db_.execute_batch("ROLLBACK");
      } catch (const DatabaseError&) {
        // SQLite has already rolled back (a full disk does so itself).
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // committed_ is set only after COMMIT returns; if COMMIT throws, the destructor still attempts a
  // rollback.
  void commit() {
    db_.execute_batch("COMMIT");
    committed_ = true;
  }

 private:
  SqliteConnection& db_;
  bool committed_ = false;
};

bool read_entry(const Statement& row, ClipEntry& entry) {
  try {
    entry.id = row.integer(0);
    entry.time = row.integer(1);
    entry.text = row.text(2);
    entry.kind = row.text(3);
    entry.label = row.text(4);
    entry.pinned = row.integer(5) != 0;
  } catch (const DatabaseError&) {
    return false;
  }
  // A row whose columns read cleanly still counts as damaged when its text or label is not UTF-8
  // or its kind is not one of the five keys.
  return is_valid_utf8(entry.text) && is_valid_utf8(entry.label) && is_clip_kind(entry.kind);
}

}  // namespace

bool is_clip_kind(std::string_view kind) {
  return kind == "text" || kind == "json" || kind == "sql" || kind == "error" || kind == "url";
}

void prepare_clip_history_table(SqliteConnection& db) {
  db.execute_batch(kClipSchema);
}

bool has_clip_history_table(SqliteConnection& db) {
  Statement query =
      db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'clip_history'");
  return query.step();
}

std::int64_t next_clip_id(SqliteConnection& db) {
  // Without the table no id was ever stored in this file, so the page starts at 1.
  if (!has_clip_history_table(db)) return 1;
  Statement query = db.prepare(
      "SELECT max(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'clip_history'), 0), "
      "COALESCE((SELECT max(id) FROM clip_history), 0))");
  query.step();
  return query.integer(0) + 1;
}

void apply_clip_retention(SqliteConnection& db, const ClipRetention& retention,
                          std::int64_t now_ms) {
  // Expiry runs first. With expiry_days 7 at time T, unpinned rows older than T − 604800000 ms are
  // deleted.
  if (retention.expiry_days > 0) {
    db.prepare("DELETE FROM clip_history WHERE pinned = 0 AND time < ?1")
        .bind(1, now_ms - retention.expiry_days * kDayMs)
        .run();
  }
  // Then the limit: all but the `limit` highest unpinned ids go, and pinned rows neither count nor
  // fall. With limit 200, 250 unpinned and 10 pinned rows, 200 unpinned and the 10 pinned remain.
  // "Newest" here means highest id, not latest time.
  db.prepare(
        "DELETE FROM clip_history WHERE pinned = 0 AND id NOT IN "
        "(SELECT id FROM clip_history WHERE pinned = 0 ORDER BY id DESC LIMIT ?1)")
      .bind(1, retention.limit)
      .run();
}

StoredClipHistory load_clip_history(SqliteConnection& db) {
  StoredClipHistory stored;
  if (!has_clip_history_table(db)) return stored;
  Statement query =
      db.prepare("SELECT id, time, text, kind, label, pinned FROM clip_history ORDER BY id DESC");
  // A damaged row only raises `skipped`; the loop reads on.
  while (query.step()) {
    ClipEntry entry;
    if (read_entry(query, entry)) {
      stored.entries.push_back(std::move(entry));
    } else {
      ++stored.skipped;
    }
  }
  stored.next_id = next_clip_id(db);
  return stored;
}

void store_clip_entries(SqliteConnection& db, const std::vector<ClipEntry>& entries,
                        const ClipRetention& retention, std::int64_t now_ms) {
  Transaction transaction(db);
  for (const ClipEntry& entry : entries) {
    // An oversized text is skipped without error, and the rest of the batch is still stored.
    if (entry.text.size() > kMaxStoredClipBytes) continue;
    // OR IGNORE keeps the row already stored under an id, so re-sending entries changes nothing
    // about them, their pinned state included.
    db.prepare(
          "INSERT OR IGNORE INTO clip_history (id, time, text, kind, label, pinned) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, entry.id)
        .bind(2, entry.time)
        .bind(3, entry.text)
        .bind(4, entry.kind)
        .bind(5, entry.label)
        .bind(6, std::int64_t{entry.pinned ? 1 : 0})
        .run();
  }
  // Retention runs inside the same transaction, so if it fails the inserts are undone as well.
  apply_clip_retention(db, retention, now_ms);
  transaction.commit();
}

void set_clip_pinned(SqliteConnection& db, std::int64_t id, bool pinned) {
  db.prepare("UPDATE clip_history SET pinned = ?1 WHERE id = ?2")
      .bind(1, std::int64_t{pinned ? 1 : 0})
      .bind(2, id)
      .run();
}

void delete_clip_entry(SqliteConnection& db, std::int64_t id) {
  db.prepare("DELETE FROM clip_history WHERE id = ?1").bind(1, id).run();
}

void clear_clip_history(SqliteConnection& db) {
  // Deleting the rows leaves sqlite_sequence as it was, so ids after a clear continue above the
  // old ones.
  db.execute_batch("DELETE FROM clip_history");
}

void append_clip_entry_json(std::string& out, const ClipEntry& entry) {
  out += "{\"id\":";
  append_json_integer(out, entry.id);
  out += ",\"time\":";
  append_json_integer(out, entry.time);
  out += ",\"text\":";
  append_json_string(out, entry.text);
  out += ",\"kind\":";
  append_json_string(out, entry.kind);
  out += ",\"label\":";
  append_json_string(out, entry.label);
  out += entry.pinned ? ",\"pinned\":true}" : ",\"pinned\":false}";
}

}  // namespace kitbench
