/*
 * Keeps scripted procedures as rows of a SQLite table, one per database and procedure name.
 * Defining one opens the system file on a connection of its own, creates missing tables and writes
 * the row; finding one reads through a session's connection, where the same file must already be
 * attached under kSystemSchema. Fixed output values are folded into a SELECT when the row is
 * written, so a procedure read back carries outputsSql and an empty outputs list. SQLite failures
 * during setup and writing are raised as EngineError.
 */
#include "testing/tdlite/engine/UserProcedures.h"

#include <memory>

#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Tokenizer.h"

namespace Kelvarin::Testing::TdLite {

namespace {

void ExecuteSetup(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before it is freed, because SQLite allocated it and the throw would
    // otherwise leak it.
    std::string text = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw EngineError("HY000", 0, "The system tables of the data source could not be prepared: " + text);
  }
}

std::string OutputsQuery(const UserProcedure& procedure) {
  // An explicit query wins over listed values, and with neither the result is empty.
  if (!procedure.outputsSql.empty() || procedure.outputs.empty()) return procedure.outputsSql;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < procedure.outputs.size(); ++i) {
    if (i) sql += ", ";
    // Values become string literals with their quotes doubled: the outputs O'Neil and nullopt give
    // SELECT 'O''Neil', NULL.
    sql += procedure.outputs[i] ? Token::MakeString(*procedure.outputs[i]).text : "NULL";
  }
  return sql;
}

std::string Column(sqlite3_stmt* statement, int column) {
  // SQLite owns this buffer and may reuse it on the next step, so the text is copied out. NULL and
  // empty text both come back as "".
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

void EnsureSystemTables(sqlite3* db, const std::string& schema) {
  std::string s = QuoteName(schema);
  ExecuteSetup(db, "CREATE TABLE IF NOT EXISTS " + s +
                  ".session_log (session_no INTEGER PRIMARY KEY, user_name TEXT, process_id INTEGER, logon_time TEXT)");
  // DefineUserProcedure inserts by position, so the column order here must match its bindings.
  // NOCASE on both key columns makes lookups and replacement ignore ASCII case.
  ExecuteSetup(db, "CREATE TABLE IF NOT EXISTS " + s +
                  ".user_procedure (database_name VARCHAR(128) COLLATE NOCASE NOT NULL, "
                  "procedure_name VARCHAR(128) COLLATE NOCASE NOT NULL, sql_text VARCHAR(64000), "
                  "outputs_sql VARCHAR(64000), error_sqlstate CHAR(5), error_code INTEGER, error_text VARCHAR(1024), "
                  "PRIMARY KEY (database_name, procedure_name))");
  // COMMENT ON texts; an empty column name stands for the object itself.
  ExecuteSetup(db, "CREATE TABLE IF NOT EXISTS " + s +
                  ".object_comment (database_name VARCHAR(128) COLLATE NOCASE NOT NULL, "
                  "object_name VARCHAR(128) COLLATE NOCASE NOT NULL, column_name VARCHAR(128) COLLATE NOCASE NOT NULL, "
                  "comment_text VARCHAR(255), PRIMARY KEY (database_name, object_name, column_name))");
}

void DefineUserProcedure(const std::filesystem::path& systemFile, const UserProcedure& procedure) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(systemFile.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Wrapped before the result is checked, because SQLite usually hands out a connection even when
  // opening fails, and it still has to be closed.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) throw EngineError("HY000", 0, "Cannot open the system file " + systemFile.string());
  // Waits up to a minute for another connection's lock. It is set before the journal change and
  // table creation, which may need that lock themselves.
  sqlite3_busy_timeout(db.get(), 60000);
  ExecuteSetup(db.get(), "PRAGMA journal_mode=WAL");
  // The file is opened directly here, so its schema is main and not the attached name that
  // sessions use.
  EnsureSystemTables(db.get(), "main");
  sqlite3_stmt* raw_statement = nullptr;
  sqlite3_prepare_v2(db.get(),
                     "INSERT OR REPLACE INTO main.user_procedure VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &raw_statement, nullptr);
  // Declared after db so that it is finalized first; sqlite3_close refuses to close a connection
  // that still has open statements.
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement, sqlite3_finalize);
  std::string outputs = OutputsQuery(procedure);
  // SQLITE_TRANSIENT makes SQLite take its own copy, and -1 means the text runs to its terminating
  // null.
  sqlite3_bind_text(statement.get(), 1, procedure.database.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, procedure.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 3, procedure.sql.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 4, outputs.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 5, procedure.errorSqlState.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(statement.get(), 6, procedure.errorCode);
  sqlite3_bind_text(statement.get(), 7, procedure.errorText.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    throw EngineError("HY000", 0, std::string("Cannot define the user procedure: ") + sqlite3_errmsg(db.get()));
  }
}

std::optional<UserProcedure> FindUserProcedure(sqlite3* db, const std::string& database, const std::string& name) {
  sqlite3_stmt* raw = nullptr;
  std::string sql = "SELECT sql_text, outputs_sql, error_sqlstate, error_code, error_text FROM " +
                    QuoteName(kSystemSchema) + ".user_procedure WHERE database_name = ? AND procedure_name = ?";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw EngineError("HY000", 0, std::string("Cannot read the user procedures: ") + sqlite3_errmsg(db));
  }
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
  sqlite3_bind_text(statement.get(), 1, database.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  UserProcedure procedure;
  // These keep the caller's spelling, which may differ in case from the stored row.
  procedure.database = database;
  procedure.name = name;
  procedure.sql = Column(statement.get(), 0);
  procedure.outputsSql = Column(statement.get(), 1);
  procedure.errorSqlState = Column(statement.get(), 2);
  // A NULL code reads as 0, which stands for no error.
  procedure.errorCode = sqlite3_column_int(statement.get(), 3);
  procedure.errorText = Column(statement.get(), 4);
  return procedure;
}

}  // namespace Kelvarin::Testing::TdLite
