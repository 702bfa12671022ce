#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/snippets/sqlite_connection.h"

namespace kitbench {

// One recorded clipboard text as the page keeps it; `id` is the page's own number for it.
struct ClipEntry {
  std::int64_t id = 0;
  std::int64_t time = 0;  // ms since the Unix epoch
  std::string text;
  std::string kind;   // the classification's key: "text", "json", "sql", "error" or "url"
  std::string label;  // its label as shown
  bool pinned = false;

  bool operator==(const ClipEntry&) const = default;
};

// What is kept of unpinned entries: the newest `limit`, none older than `expiry_days` (0: no
// expiry). Pinned entries stay until they are unpinned or deleted.
struct ClipRetention {
  std::int64_t limit = 200;
  std::int64_t expiry_days = 0;
};

// A text longer than this stays in the page's memory only: a copied log of many megabytes would
// otherwise make every start read it back.
inline constexpr std::size_t kMaxStoredClipBytes = 1024 * 1024;

// What start-up reads back.
struct StoredClipHistory {
  std::vector<ClipEntry> entries;  // newest first
  std::int64_t next_id = 1;        // above every id ever stored, deleted ones included
  std::int64_t skipped = 0;        // damaged rows left out
};

// The table's schema step; running it again changes nothing, and older files keep their data.
void prepare_clip_history_table(SqliteConnection& db);

// Whether the file has the table: an older file that could not be written has not.
bool has_clip_history_table(SqliteConnection& db);

// Reads the stored entries. A damaged row (a value of the wrong kind, a text that is not UTF-8,
// an unknown kind) is counted and left out; it never ends the read. Writes nothing, so a file
// that cannot be written is still read; without the table there is nothing stored.
StoredClipHistory load_clip_history(SqliteConnection& db);
// The number above every id the table ever held, without reading the rows.
std::int64_t next_clip_id(SqliteConnection& db);

// Stores entries (an id already stored keeps its row; a text over kMaxStoredClipBytes is left
// out), then applies `retention`. All or nothing.
void store_clip_entries(SqliteConnection& db, const std::vector<ClipEntry>& entries,
                        const ClipRetention& retention, std::int64_t now_ms);
void set_clip_pinned(SqliteConnection& db, std::int64_t id, bool pinned);
void delete_clip_entry(SqliteConnection& db, std::int64_t id);
void clear_clip_history(SqliteConnection& db);
// Drops the unpinned entries `retention` no longer keeps, as of `now_ms`.
void apply_clip_retention(SqliteConnection& db, const ClipRetention& retention,
                          std::int64_t now_ms);

// True for the five classification keys.
bool is_clip_kind(std::string_view kind);

// {"id":…,"time":…,"text":…,"kind":…,"label":…,"pinned":…}
void append_clip_entry_json(std::string& out, const ClipEntry& entry);

}  // namespace kitbench
