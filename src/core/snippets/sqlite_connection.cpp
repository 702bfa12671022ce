/*
 * Wraps one SQLite connection and its prepared statements so that every failed call becomes a
 * DatabaseError carrying SQLite's own message. open() creates the connection, prepare() hands out
 * Statement objects that keep a reference to it, and those statements report their failures
 * through the connection's fail(), which reads the connection's latest error text. Reads by column
 * check the stored type first, so a wrong or missing value throws instead of being converted.
 */
#include "core/snippets/sqlite_connection.h"

#include <sqlite3.h>

#include <limits>

#include "core/files/utf8_path.h"

namespace kitbench {

namespace {

// How long SQLite keeps retrying a locked database before the call gives up with a busy error.
constexpr int kBusyTimeoutMs = 5000;

// Builds the message for a strict read, e.g. a NULL in column 2 named "title" read as text gives
// "Invalid column type at index 2 (title): found NULL, expected a text".
DatabaseError column_type_error(sqlite3_stmt* statement, int column, int type,
                                const char* expected) {
  const char* found = type == SQLITE_NULL ? "NULL" : "a value of another type";
  return DatabaseError("Invalid column type at index " + std::to_string(column) + " (" +
                       sqlite3_column_name(statement, column) + "): found " + found +
                       ", expected " + expected);
}

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // SQLite takes the name as UTF-8 on every system.
  const std::string name = path_for_utf8_api(path);
  const int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle that holds the detailed message; without one only
    // the generic text for the code is left. Closing a null handle does nothing.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    throw DatabaseError(message);
  }
  // The handle is wrapped before the two settings below, so the destructor owns it from here on.
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(handle));
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  return connection;
}

SqliteConnection::~SqliteConnection() {
  sqlite3_close_v2(handle_);
}

// sqlite3_errmsg describes the most recent failed call on this connection, so this must run right
// after the failing call, before another one replaces the text.
void SqliteConnection::fail() const {
  throw DatabaseError(sqlite3_errmsg(handle_));
}

void SqliteConnection::execute_batch(const char* sql) {
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

Statement SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // sqlite3_prepare_v2 takes the byte count as an int, so longer text cannot be passed at all;
  // with the explicit length the text need not end in a NUL.
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw DatabaseError("statement too long");
  }
  // With no tail pointer only the first statement in `sql` is compiled and the rest of the text is
  // ignored; use execute_batch for several statements.
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    fail();
  }
  return Statement(*this, statement);
}

std::int64_t SqliteConnection::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(handle_);
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_) {
  // Nulling the moved-from pointer leaves one finalize per statement; finalizing a null statement
  // is a no-op.
  other.statement_ = nullptr;
}

Statement& Statement::bind(int index, std::int64_t value) {
  // Parameter indices start at 1, unlike column indices, which start at 0.
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) connection_.fail();
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` need not outlive this call.
  if (sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    connection_.fail();
  }
  return *this;
}

Statement& Statement::bind(int index, std::optional<std::int64_t> value) {
  if (value) return bind(index, *value);
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) connection_.fail();
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // fail() never returns, so no value is needed after it.
  connection_.fail();
}

// Reading is strict: a NULL or a value of another storage class is a conversion error rather
// than a silent 0 or empty text, so a damaged row fails the call instead of showing wrong data.
std::int64_t Statement::integer(int column) const {
  const int type = sqlite3_column_type(statement_, column);
  if (type != SQLITE_INTEGER) throw column_type_error(statement_, column, type, "an integer");
  return sqlite3_column_int64(statement_, column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
  // The NULL test comes first; integer() then checks the type again, so a text value still throws.
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
  return integer(column);
}

std::string Statement::text(int column) const {
  const int type = sqlite3_column_type(statement_, column);
  if (type != SQLITE_TEXT) throw column_type_error(statement_, column, type, "a text");
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The length is read after sqlite3_column_text so it counts the text form, and passing it keeps
  // any NUL bytes inside the value.
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

}  // namespace kitbench
