#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kitbench {

// A failed SQLite call; what() is the text SQLite reports for the connection.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Statement;

// One open SQLite connection: read-write, created when missing, extended result codes, and a
// 5000 ms wait for locks held by other connections.
class SqliteConnection {
 public:
  // Throws DatabaseError when the file cannot be opened.
  static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void execute_batch(const char* sql);
  Statement prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  [[noreturn]] void fail() const;

 private:
  explicit SqliteConnection(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_;
};

// A prepared statement with numbered parameters; columns are read by position.
class Statement {
 public:
  Statement(SqliteConnection& connection, sqlite3_stmt* statement)
      : connection_(connection), statement_(statement) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view value);
  // NULL when `value` is empty.
  Statement& bind(int index, std::optional<std::int64_t> value);
  // Advances to the next row; false once the statement is done.
  bool step();
  void run() {
    while (step()) {
    }
  }

  std::int64_t integer(int column) const;
  std::optional<std::int64_t> optional_integer(int column) const;
  std::string text(int column) const;

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* statement_;
};

}  // namespace kitbench
