#pragma once
// Small RAII helpers over the SQLite C API shared by the schema creator, the repository
// procedures and the seed helpers. Every failure throws SqliteError with SQLite's own message.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace Kelvarin::Testing::Repository {

struct SqliteError : std::runtime_error {
  SqliteError(const std::string& text, int code) : std::runtime_error(text), code(code) {}
  int code;  // SQLite's primary result code
};

// A value bound to a statement parameter or read from a column.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// The identifier between double quotes, inner double quotes doubled.
std::string QuoteIdentifier(std::string_view name);

// "database"."table" (the database "main" when `database` is empty).
std::string QualifiedName(std::string_view database, std::string_view table);

// Runs one or more statements without results.
void ExecuteSql(sqlite3* db, const std::string& sql);

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters are numbered from 1.
  SqliteStatement& Bind(int index, const SqlValue& value);
  SqliteStatement& Bind(int index, const std::optional<std::string>& value);
  SqliteStatement& Bind(int index, const std::optional<std::int64_t>& value);

  // True while a row is available; false when the statement is done.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  // Columns are numbered from 0.
  int ColumnCount() const;
  bool IsNull(int column) const;
  std::int64_t Integer(int column) const;
  std::optional<std::int64_t> OptionalInteger(int column) const;
  std::string Text(int column) const;
  std::optional<std::string> OptionalText(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Runs a group of writes as one unit, inside a transaction of the caller or as a transaction of
// its own: a savepoint, rolled back unless Commit() was called. The first statement of the group
// must be a write, so that the write lock is taken at once and a busy repository is waited for
// (a read first would take a snapshot that a concurrent writer can make stale).
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void Commit();

 private:
  sqlite3* db_;
  bool open_ = true;
};

}  // namespace Kelvarin::Testing::Repository
