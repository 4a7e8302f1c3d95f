/*
 * Wraps the SQLite C calls that prepare, bind, step and read statements, and groups writes under a
 * savepoint. A statement is compiled on construction, takes its parameters through Bind and
 * advances with Step; the column readers then see the row that the latest Step delivered. Errors
 * surface as exceptions through Fail or ExecuteSql, except in destructors.
 */
#include "testing/repository/SqliteStatement.h"

namespace Kelvarin::Testing::Repository {

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  // The low byte of an extended result code is its primary code: 2067 (a unique constraint) & 0xff
  // gives 19, SQLITE_CONSTRAINT.
  throw SqliteError(what + ": " + sqlite3_errmsg(db), sqlite3_errcode(db) & 0xff);
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string QualifiedName(std::string_view database, std::string_view table) {
  return QuoteIdentifier(database.empty() ? "main" : database) + "." + QuoteIdentifier(table);
}

void ExecuteSql(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message); rc != SQLITE_OK) {
    // Copied before the free below, because SQLite allocated the message; without one, the
    // connection's last error text serves.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw SqliteError(text + " [" + sql.substr(0, 200) + "]", rc & 0xff);
  }
}

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  // Only the first statement in the text is compiled, since no tail pointer is passed. On failure
  // SQLite leaves statement_ null, so nothing leaks although the destructor does not run.
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
    Fail(db_, "Cannot prepare [" + sql.substr(0, 200) + "]");
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(value)) {
    rc = sqlite3_bind_null(statement_, index);
  } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(statement_, index, *number);
  } else {
    const auto& text = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text at once; the optional overloads pass temporaries
    // that are gone before Step.
    rc = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) Fail(db_, "Cannot bind parameter " + std::to_string(index));
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<std::string>& value) {
  return value ? Bind(index, SqlValue{*value}) : Bind(index, SqlValue{nullptr});
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<std::int64_t>& value) {
  return value ? Bind(index, SqlValue{*value}) : Bind(index, SqlValue{nullptr});
}

bool SqliteStatement::Step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "Statement failed");
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(statement_); }

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<std::int64_t> SqliteStatement::OptionalInteger(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Integer(column);
}

std::string SqliteStatement::Text(int column) const {
  // The text is fetched before its byte count, so that the count refers to the converted UTF-8
  // form. NULL reads as an empty string here; OptionalText keeps the two apart.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

std::optional<std::string> SqliteStatement::OptionalText(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Text(column);
}

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) { ExecuteSql(db_, "SAVEPOINT kv_repository_write"); }

// ROLLBACK TO undoes the writes but leaves the savepoint on the stack, so RELEASE must follow to
// remove it.
WriteTransaction::~WriteTransaction() {
  if (!open_) return;
  // Nothing may escape a destructor; a failed rollback leaves the cleanup to the connection.
  sqlite3_exec(db_, "ROLLBACK TO kv_repository_write; RELEASE kv_repository_write", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  // If this throws, open_ stays true and the destructor still rolls back.
  ExecuteSql(db_, "RELEASE kv_repository_write");
  open_ = false;
}

}  // namespace Kelvarin::Testing::Repository
