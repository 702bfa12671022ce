#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/snippets/sqlite_connection.h"

namespace kitbench {

struct Snippet {
  std::int64_t id = 0;
  std::string title;
  std::string sql;
  std::string note;
  std::string tags;
  bool pinned = false;
  std::int64_t use_count = 0;
  std::optional<std::int64_t> last_used;
  std::int64_t created = 0;
  std::optional<std::int64_t> updated;

  bool operator==(const Snippet&) const = default;
};

// Wall-clock milliseconds since 1970-01-01 UTC, sub-millisecond part cut off; 0 before 1970.
std::int64_t now_ms();

// Creates the parent folders, opens the connection and runs the schema batch.
// Throws DatabaseError (or std::filesystem::filesystem_error for the folders).
std::unique_ptr<SqliteConnection> open_database(const std::filesystem::path& path);

// The ten-member JSON object of a snippet, compact.
std::string snippet_json(const Snippet& snippet);
void append_snippet_json(std::string& out, const Snippet& snippet);

// The snippet commands; each throws DatabaseError with SQLite's text on failure.
std::vector<Snippet> list_snippets(SqliteConnection& db);
Snippet save_snippet(SqliteConnection& db, const Snippet& snippet);
void delete_snippet(SqliteConnection& db, std::int64_t id);
// Puts a deleted snippet back as it was: its id, times, use count and pin. A snippet with that id
// still there (restored twice) stays as it is. Answers the stored row.
Snippet restore_snippet(SqliteConnection& db, const Snippet& snippet);
void mark_snippet_used(SqliteConnection& db, std::int64_t id);

}  // namespace kitbench
