/*
 * Runs rewritten requests on one in-memory SQLite connection to which the engine's own file and
 * the database files are attached. Execute turns a request into plans, picks the transaction scope
 * around them and hands each to RunPlan, which uses RunStatement for SQL and RunCall for
 * procedures; a user procedure's text comes back through RunPlan. inTransaction_ marks a
 * transaction that outlives its request, and autoCommit_ tells whether Execute opens such a one
 * unasked. SqliteError turns SQLite's failures into errors with an SQLSTATE and a Teradata code.
 */
#include "testing/tdlite/engine/Session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "platform/Text.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/DdlTranslator.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/Tokenizer.h"
#include "testing/tdlite/engine/UserProcedures.h"

namespace Kelvarin::Testing::TdLite {

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// A file name as an SQLite URI, so that the open mode can forbid creating it.
std::string FileUri(const std::filesystem::path& path, bool create) {
  // Bytes outside the listed set are percent-encoded, since "?", "#" and "%" have a meaning in a
  // URI. A blank (0x20) becomes %20: the high half, 2, and the low half, 0, each pick a hex digit.
  // The loop variable is unsigned so that both isalnum and the shift get a value from 0 to 255.
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + (create ? "?mode=rwc" : "?mode=rw");
}

Value ColumnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Value::Of(static_cast<long long>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return Value::Of(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
      return Value::Of(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    case SQLITE_BLOB: {
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      // SQLite gives a null pointer for a blob of length zero, from which a std::string must not
      // be built.
      return Value::OfBlob(std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    default: return Value::Null();
  }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the call. An empty
// blob stays a blob and does not turn into NULL, because data() of a string is not null.
void Bind(sqlite3_stmt* statement, int index, const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null: sqlite3_bind_null(statement, index); break;
    case Value::Kind::Integer: sqlite3_bind_int64(statement, index, value.integer); break;
    case Value::Kind::Real: sqlite3_bind_double(statement, index, value.real); break;
    case Value::Kind::Text:
      sqlite3_bind_text(statement, index, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      break;
    case Value::Kind::Blob:
      sqlite3_bind_blob(statement, index, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      break;
  }
}

// An empty result means that the prefix is absent or that nothing follows it; SqliteError takes
// both as "not this message".
std::string After(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : std::string();
}

}  // namespace

std::vector<DatabaseFile> SessionOptions::ParseDatabases(std::string_view text) {
  std::vector<DatabaseFile> databases;
  std::size_t start = 0;
  // The bound includes text.size(): after a closing ";" the last round finds an empty piece, skips
  // it and leaves the loop. "a=x.db;;b=y.db;" therefore gives two databases.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    std::string piece = Platform::Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty()) {
      // The first "=" divides the piece, so a path may itself contain one.
      std::size_t equals = piece.find('=');
      if (equals == std::string::npos) throw std::invalid_argument("expected name=path in the database list: " + piece);
      DatabaseFile database{Platform::Trim(piece.substr(0, equals)), Platform::Trim(piece.substr(equals + 1))};
      if (database.name.empty() || database.path.empty()) {
        throw std::invalid_argument("expected name=path in the database list: " + piece);
      }
      for (const DatabaseFile& other : databases) {
        if (UpperAscii(other.name) == UpperAscii(database.name)) throw std::invalid_argument("database listed twice: " + database.name);
      }
      databases.push_back(std::move(database));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (databases.size() > kMostDatabases) {
    throw std::invalid_argument("the database list names " + std::to_string(databases.size()) +
                                " databases; a data source holds at most " + std::to_string(kMostDatabases) +
                                ", as SQLite attaches ten files and the engine's own file is one of them");
  }
  return databases;
}

std::filesystem::path SessionOptions::EffectiveSystemFile() const {
  if (!systemFile.empty()) return systemFile;
  if (databases.empty()) return {};
  // The constructor calls this after it has moved the default database to the front, so the file
  // then lies beside the default database, which need not be the first one listed.
  return std::filesystem::absolute(databases.front().path).parent_path() / "tdlite_system.db";
}

Session::Session(SessionOptions options) : options_(std::move(options)) {
  if (options_.databases.empty()) throw EngineError("08001", 0, "The data source names no database.");
  state_.userName = options_.userName;
  state_.ampCount = options_.ampCount;
  state_.defaultDatabase = options_.defaultDatabase.empty() ? options_.databases.front().name : options_.defaultDatabase;
  // Names are compared without regard to ASCII case, here as in the check for duplicates.
  auto isDefault = [&](const DatabaseFile& d) { return UpperAscii(d.name) == UpperAscii(state_.defaultDatabase); };
  auto defaultEntry = std::find_if(options_.databases.begin(), options_.databases.end(), isDefault);
  if (defaultEntry == options_.databases.end()) {
    throw EngineError("08001", ErrorCode::DatabaseDoesNotExist, "Database '" + state_.defaultDatabase + "' does not exist.");
  }
  // The default database is attached first: SQLite looks for unqualified names in attach order.
  std::rotate(options_.databases.begin(), defaultEntry, defaultEntry + 1);

  // SQLITE_OPEN_URI is what lets the later ATTACH statements read the "file:" names and their open
  // mode.
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still leave a handle that has to be closed; its message is copied first,
    // as it belongs to the handle.
    sqlite3_close(db_);
    throw EngineError("08001", 0, "Cannot open a session: " + text);
  }
  try {
    // Set before the first ATTACH, so that the setup of the session also waits for a busy file.
    sqlite3_busy_timeout(db_, options_.busyTimeoutMilliseconds);
    sqlite3_extended_result_codes(db_, 1);
    RegisterSqlFunctions(db_, &state_);
    RegisterTextComparison(db_);
    // The engine's own file is created when missing, whatever createMissingDatabases says about
    // the others.
    Attach(kSystemSchema, options_.EffectiveSystemFile(), true);
    EnsureSystemTables(db_, kSystemSchema);
    // Has to come before the loop that attaches the databases: its BEGIN IMMEDIATE locks each
    // attached file, and a logon would then wait for their writers.
    AllocateSessionNumber();
    for (const DatabaseFile& database : options_.databases) {
      if (UpperAscii(database.name) == UpperAscii(kSystemSchema)) {
        throw EngineError("08001", 0, "The database name " + database.name + " is reserved.");
      }
      Attach(database.name, database.path, options_.createMissingDatabases);
      // The resolved path comes first in the pair and so decides the sort order. Two data sources
      // that reach one file through different relative paths or links still get the same key for
      // it.
      writeLocks_.emplace_back(std::filesystem::weakly_canonical(database.path).string(),
                               WriteLockStatement(database.name));
    }
    // Every session locks the files in one order, whatever their names and order in its data
    // source: two transactions never each hold a file that the other waits for.
    std::sort(writeLocks_.begin(), writeLocks_.end());
  } catch (...) {
    // A constructor that throws has no destructor run for its object, so the connection is closed
    // here.
    sqlite3_close(db_);
    throw;
  }
  std::vector<std::string> names;
  for (const DatabaseFile& database : options_.databases) names.push_back(database.name);
  catalog_ = std::make_unique<Catalog>(db_, names);
  rewriter_ = std::make_unique<Rewriter>(state_.defaultDatabase);
}

Session::~Session() {
  // Work that was not committed is undone. The result is ignored, as a destructor has no way to
  // report it.
  if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
}

void Session::Attach(const std::string& name, const std::filesystem::path& path, bool create) {
  sqlite3_stmt* raw = nullptr;
  // The file name can be bound as a parameter; the schema name cannot, and is quoted into the
  // text.
  std::string sql = "ATTACH DATABASE ? AS " + QuoteName(name);
  sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr);
  StatementPtr statement(raw, sqlite3_finalize);
  std::string uri = FileUri(path, create);
  sqlite3_bind_text(statement.get(), 1, uri.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    throw EngineError("08001", ErrorCode::DatabaseDoesNotExist,
                      "Database '" + name + "' cannot be opened (" + path.string() + "): " + sqlite3_errmsg(db_));
  }
  // WAL lets readers and one writer work at once; the mode stays with the file once set.
  std::string schema = QuoteName(name);
  StatementPtr mode(nullptr, sqlite3_finalize);
  sqlite3_prepare_v2(db_, ("PRAGMA " + schema + ".journal_mode").c_str(), -1, &raw, nullptr);
  mode.reset(raw);
  bool wal = sqlite3_step(mode.get()) == SQLITE_ROW &&
             UpperAscii(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0))) == "WAL";
  // The statement that read the mode has to be finished first: SQLite refuses to switch to WAL
  // while another statement is active on the connection.
  mode.reset();
  if (!wal) Exec("PRAGMA " + schema + ".journal_mode=WAL");
  // Unlike WAL, this setting belongs to the connection and not to the file, so it is made at each
  // attach.
  Exec("PRAGMA " + schema + ".synchronous=NORMAL");
}

std::string Session::WriteLockStatement(const std::string& name) {
  // Setting a header field to the value it holds takes the database's write lock and changes nothing.
  const std::string field = "PRAGMA " + QuoteName(name) + ".user_version";
  // The field is read once, at logon, and the finished text is kept in writeLocks_: a field that
  // holds 7 gives a statement ending in "user_version = 7".
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db_, field.c_str(), -1, &raw, nullptr);
  StatementPtr statement(raw, sqlite3_finalize);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) throw SqliteError(sqlite3_errcode(db_));
  return field + " = " + std::to_string(sqlite3_column_int64(statement.get(), 0));
}

void Session::AllocateSessionNumber() {
  // Only the engine's own file is attached yet.
  Exec("BEGIN IMMEDIATE");
  // The transaction holds the write lock from its start, so no other logon can insert between the
  // reading of the highest number and this insert. On an empty table max is NULL, coalesce gives
  // 1000, and the first session gets 1001.
  try {
    std::string schema = QuoteName(kSystemSchema);
    sqlite3_stmt* raw = nullptr;
    std::string sql = "INSERT INTO " + schema + ".session_log (session_no, user_name, process_id, logon_time) "
                      "SELECT coalesce(max(session_no), 1000) + 1, ?, ?, tdlite_current_timestamp(6) FROM " + schema +
                      ".session_log";
    // Execute sets this time for each request, but none has run yet when the number is allocated.
    state_.requestTime = Timestamp::Now();
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) throw SqliteError(SQLITE_ERROR);
    StatementPtr statement(raw, sqlite3_finalize);
    sqlite3_bind_text(statement.get(), 1, options_.userName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement.get(), 2, ::getpid());
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) throw SqliteError(rc);
    state_.sessionNumber = sqlite3_last_insert_rowid(db_);
    Exec("COMMIT");
  } catch (...) {
    // A failure of the ROLLBACK itself is ignored, so that the first error is the one the caller
    // sees.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Session::Exec(const std::string& sql) {
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(rc);
}

void Session::BeginWrite() {
  // Each database of the data source is locked before the transaction reads anything, so that it
  // waits for another writer instead of failing on a write after its reads; the engine's own file
  // is left to be locked when written, so that a logon (its session number) or a procedure's
  // definition never waits for a session's transaction, as a Teradata logon waits for no lock.
  Exec("BEGIN");
  try {
    // BEGIN alone takes no lock; each of these statements takes one, in the sorted order of the
    // paths. If one fails, the rollback releases those already held.
    for (const auto& [file, lock] : writeLocks_) Exec(lock);
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::vector<StatementResult> Session::Execute(std::string_view request) {
  std::vector<Parameter> none;
  return Execute(request, none);
}

// Gives one result for each statement of the request, in order. If one fails, the exception
// replaces all of them, including the results of statements that had succeeded.
std::vector<StatementResult> Session::Execute(std::string_view request, std::vector<Parameter>& parameters) {
  std::vector<StatementPlan> plans = rewriter_->Rewrite(request);
  // Taken once, so that all statements of the request share one time.
  state_.requestTime = Timestamp::Now();
  if (plans.size() == 1 && plans[0].kind == StatementKind::Transaction) return {RunTransactionStatement(plans[0])};
  bool writes = false;
  // The whole request is looked through before anything runs, so a misplaced transaction verb
  // leaves no work behind.
  for (const StatementPlan& plan : plans) {
    if (plan.kind == StatementKind::Transaction) throw SyntaxError("BT, ET and ROLLBACK must each be a request of its own");
    writes = writes || plan.writes;
  }
  // A native procedure called alone may keep its own transactions.
  bool nativeCallAlone = plans.size() == 1 && plans[0].kind == StatementKind::Call &&
                         options_.procedures.count(UpperAscii(plans[0].procedureName)) > 0;
  enum class Scope { None, Own, Savepoint } scope = Scope::None;
  // With autocommit off, the first request opens a transaction that stays open after it, until
  // Commit, Rollback or a change of the mode. The request still gets a savepoint inside it.
  if (!autoCommit_ && !inTransaction_) {
    BeginWrite();
    inTransaction_ = true;
  }
  // One SQLite statement is a transaction of its own: it takes the write lock of the database it
  // writes before it reads anything, and locks no other database. Several need one around them.
  const bool oneStatement = plans.size() == 1 && plans[0].kind != StatementKind::Call &&
                            plans[0].statements.size() == 1;
  if (inTransaction_) {
    // A failure then undoes this request alone and keeps the earlier work of the open transaction.
    Exec("SAVEPOINT tdlite_request");
    scope = Scope::Savepoint;
  } else if (writes && !nativeCallAlone && !oneStatement) {
    BeginWrite();
    scope = Scope::Own;
  } else if (plans.size() > 1) {
    // Nothing is written here, so no write lock is needed; the transaction keeps the view of a
    // file steady from one statement's reads to the next.
    Exec("BEGIN");
    scope = Scope::Own;
  }
  std::vector<StatementResult> results;
  try {
    for (const StatementPlan& plan : plans) results.push_back(RunPlan(plan, parameters));
    if (scope == Scope::Own) Exec("COMMIT");
    if (scope == Scope::Savepoint) Exec("RELEASE tdlite_request");
  } catch (...) {
    if (scope == Scope::Own) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (scope == Scope::Savepoint) {
      // ROLLBACK TO undoes the changes but leaves the savepoint in place; the RELEASE removes it,
      // so that savepoints do not pile up over failed requests.
      sqlite3_exec(db_, "ROLLBACK TO tdlite_request", nullptr, nullptr, nullptr);
      sqlite3_exec(db_, "RELEASE tdlite_request", nullptr, nullptr, nullptr);
    }
    throw;
  }
  return results;
}

// Compiles a lone query without stepping it, so that an unknown table or column is reported before
// execution. Other kinds of request are passed over, and one that the rewriter refuses returns
// quietly here and raises its error in Execute.
void Session::Prepare(std::string_view request) {
  std::vector<StatementPlan> plans;
  try {
    plans = rewriter_->Rewrite(request);
  } catch (const EngineError&) {
    return;
  }
  if (plans.size() != 1 || plans[0].kind != StatementKind::Query || plans[0].statements.size() != 1) return;
  // The views have to be prepared before the query that names them is compiled.
  for (const std::string& view : plans[0].catalogViews) catalog_->Materialize(view, options_.userName, state_.defaultDatabase);
  const std::string& sql = plans[0].statements.front().text;
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  StatementPtr statement(raw, sqlite3_finalize);
  if (rc != SQLITE_OK) throw SqliteError(rc);
}

StatementResult Session::RunTransactionStatement(const StatementPlan& plan) {
  StatementResult result;
  result.kind = StatementKind::Transaction;
  result.rowCount = 0;
  switch (plan.transaction) {
    case TransactionVerb::Begin:
      // A second BT within a transaction changes nothing: there is no nesting count, and the first
      // ET ends the transaction.
      if (!inTransaction_) {
        BeginWrite();
        inTransaction_ = true;
      }
      break;
    case TransactionVerb::Commit: Commit(); break;
    case TransactionVerb::Rollback: Rollback(); break;
    case TransactionVerb::None: break;
  }
  return result;
}

void Session::SetAutoCommit(bool on) {
  // Switching on commits what is open. If that fails, the exception leaves autoCommit_ off. When
  // the mode was on already, a transaction begun with BT stays open.
  if (on && !autoCommit_) Commit();
  autoCommit_ = on;
}

void Session::Commit() {
  if (!inTransaction_) return;
  Exec("COMMIT");
  // Cleared only after COMMIT has succeeded: after a failure the session still counts as in a
  // transaction, which can be committed again or rolled back.
  inTransaction_ = false;
}

void Session::Rollback() {
  if (!inTransaction_) return;
  Exec("ROLLBACK");
  inTransaction_ = false;
}

std::vector<CatalogTable> Session::Tables() const { return catalog_->Tables(); }

std::vector<CatalogColumn> Session::Columns(const CatalogTable& table) const { return catalog_->Columns(table); }

StatementResult Session::RunPlan(const StatementPlan& plan, std::vector<Parameter>& parameters) {
  StatementResult result;
  result.kind = plan.kind;
  for (const std::string& view : plan.catalogViews) catalog_->Materialize(view, options_.userName, state_.defaultDatabase);
  switch (plan.kind) {
    case StatementKind::Query:
      result.resultSet.emplace();
      RunStatement(plan.statements.front().text, parameters, &*result.resultSet);
      break;
    case StatementKind::Call:
      RunCall(plan, parameters);
      result.rowCount = 0;
      break;
    default: {
      long long rows = 0;
      for (const PlannedSql& sql : plan.statements) {
        RunStatement(sql.text, parameters, nullptr);
        // SQLite keeps the count of the latest data change only, so it is read right after its
        // statement. Two counted statements that touch 3 and 2 rows give 5; the uncounted ones are
        // left out.
        if (sql.countsRows) rows += sqlite3_changes64(db_);
      }
      result.rowCount = rows;
      break;
    }
  }
  return result;
}

// Runs one statement to its end. With rows given, it also fills in the columns and the rows;
// without, any rows are stepped over and only the effect remains.
void Session::RunStatement(const std::string& sql, std::vector<Parameter>& parameters, ResultSet* rows) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  if (rc != SQLITE_OK) throw SqliteError(rc);
  StatementPtr statement(raw, sqlite3_finalize);
  // A text of nothing but blanks or comments compiles to no statement.
  if (!statement) return;
  // SQLite compiles up to a NUL: the text after it (to the request's length) counts as well.
  if (tail && std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                      .find_first_not_of(" \t\r\n") != std::string_view::npos) {
    throw SyntaxError("one statement expected");
  }
  // The count is the highest index in use, not the number of markers: a statement whose one marker
  // is "?3" reports 3, and indices 1 and 2 have no name and are skipped. The name "?3" without its
  // first character gives 3, which takes parameters[2].
  for (int index = 1; index <= sqlite3_bind_parameter_count(raw); ++index) {
    const char* name = sqlite3_bind_parameter_name(raw, index);
    if (!name) continue;
    std::size_t number = static_cast<std::size_t>(std::atoi(name + 1));
    if (number < 1 || number > parameters.size()) {
      throw EngineError("07002", 3939, "There is a mismatch between the number of parameters specified and required.");
    }
    Bind(raw, index, parameters[number - 1].value);
  }
  int columns = sqlite3_column_count(raw);
  if (rows) {
    for (int c = 0; c < columns; ++c) {
      ColumnInfo column;
      column.name = sqlite3_column_name(raw, c);
      const char* declared = sqlite3_column_decltype(raw, c);
      column.declaredType = declared ? declared : "";
      const char* database = sqlite3_column_database_name(raw, c);
      const char* table = sqlite3_column_table_name(raw, c);
      const char* origin = sqlite3_column_origin_name(raw, c);
      // An expression has no origin, so these names stay empty for it and its nullability is not
      // looked up.
      if (database && table && origin) {
        column.databaseName = database;
        column.tableName = table;
        column.baseColumnName = origin;
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        const char* type = nullptr;
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db_, database, table, origin, &type, &collation, &notNull, &primaryKey,
                                          &autoIncrement) == SQLITE_OK) {
          // An INTEGER primary key is the rowid and cannot hold NULL even when it is not declared
          // NOT NULL. SQLite does allow NULL in other primary keys, so for those the declaration
          // decides.
          column.nullable = notNull == 0 && !(primaryKey && type && UpperAscii(type) == "INTEGER");
        }
      }
      rows->columns.push_back(std::move(column));
    }
  }
  while (true) {
    rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw SqliteError(rc);
    if (!rows) continue;
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(raw, c));
    rows->rows.push_back(std::move(row));
  }
  if (rows) {
    // Done after the rows are read, because a column with no declared type, or one whose
    // declaration is not recognized, gets its type from the values.
    for (std::size_t c = 0; c < rows->columns.size(); ++c) {
      bool known = false;
      ColumnInfo& column = rows->columns[c];
      if (!column.declaredType.empty()) column.type = TypeFromDeclaration(column.declaredType, &known);
      if (!known) column.type = TypeFromValues(rows->rows, c);
    }
  }
}

// Collects the arguments, runs the procedure and then hands the outputs back. Arguments that are
// expressions are computed together in one SELECT, and evaluated records which argument each of
// its columns belongs to: for (?, 1 + 2, 'x') the text is "SELECT 1 + 2, 'x'" and evaluated holds
// 1 and 2.
void Session::RunCall(const StatementPlan& plan, std::vector<Parameter>& parameters) {
  std::vector<ProcedureArgument> arguments(plan.arguments.size());
  std::string select;
  std::vector<std::size_t> evaluated;
  for (std::size_t i = 0; i < plan.arguments.size(); ++i) {
    const CallArgument& argument = plan.arguments[i];
    if (argument.marker) {
      std::size_t number = static_cast<std::size_t>(*argument.marker);
      if (number < 1 || number > parameters.size()) {
        throw EngineError("07002", 3939, "There is a mismatch between the number of parameters specified and required.");
      }
      const Parameter& parameter = parameters[number - 1];
      arguments[i].isOutput = parameter.isOutput;
      // A parameter that is output only leaves the argument without a value.
      if (parameter.isInput) arguments[i].value = parameter.value.AsText();
    } else {
      select += (select.empty() ? "SELECT " : ", ") + argument.expression;
      evaluated.push_back(i);
    }
  }
  if (!select.empty()) {
    ResultSet values;
    RunStatement(select, parameters, &values);
    for (std::size_t e = 0; e < evaluated.size(); ++e) arguments[evaluated[e]].value = values.rows.front()[e].AsText();
  }

  // Native procedures are found by name alone, whatever the database, and come before a user
  // procedure of the same name.
  auto native = options_.procedures.find(UpperAscii(plan.procedureName));
  if (native != options_.procedures.end()) {
    ProcedureContext context{db_, plan.procedureDatabase, state_.sessionNumber, options_.userName};
    try {
      native->second(context, arguments);
    } catch (const ProcedureError& error) {
      // The sign of the native code is dropped, so -5 and 5 are reported alike.
      throw EngineError(error.sqlState, std::abs(error.nativeError), error.what());
    } catch (const EngineError&) {
      throw;
    } catch (const std::exception& error) {
      throw EngineError("HY000", 0, "Procedure " + plan.procedureName + " failed: " + error.what());
    }
  } else if (auto user = FindUserProcedure(db_, plan.procedureDatabase, plan.procedureName)) {
    RunUserProcedure(*user, arguments);
  } else {
    throw ObjectDoesNotExist(plan.procedureDatabase + "." + plan.procedureName);
  }

  for (std::size_t i = 0; i < plan.arguments.size(); ++i) {
    // Outputs go back only through markers; one that belongs to an expression has no parameter to
    // receive it. A procedure that throws does not get this far, so the parameters keep their
    // outputs unchanged.
    if (plan.arguments[i].marker && arguments[i].isOutput) {
      parameters[static_cast<std::size_t>(*plan.arguments[i].marker) - 1].output = arguments[i].value;
    }
  }
}

// Runs the body, then the query for the outputs, which therefore sees the body's changes, and last
// raises the procedure's stored error, if it has one. It opens no transaction or savepoint, so
// undoing a failed call is left to the scope that Execute chose.
void Session::RunUserProcedure(const UserProcedure& procedure, std::vector<ProcedureArgument>& arguments) {
  std::vector<Parameter> values;
  for (const ProcedureArgument& argument : arguments) {
    Parameter parameter;
    // The arguments become the numbered parameters of the procedure's own text, as text or NULL.
    parameter.value = argument.value ? Value::Of(*argument.value) : Value::Null();
    values.push_back(std::move(parameter));
  }
  if (!procedure.sql.empty()) {
    for (const StatementPlan& plan : rewriter_->Rewrite(procedure.sql)) {
      // Tested plan by plan, so those before the refused verb have already run.
      if (plan.kind == StatementKind::Transaction) throw SyntaxError("a user procedure cannot end its caller's transaction");
      RunPlan(plan, values);
    }
  }
  if (!procedure.outputsSql.empty()) {
    std::vector<StatementPlan> plans = rewriter_->Rewrite(procedure.outputsSql);
    if (plans.size() != 1 || plans[0].kind != StatementKind::Query) {
      throw SyntaxError("the outputs of procedure " + procedure.name + " must come from one query");
    }
    StatementResult outputs = RunPlan(plans[0], values);
    if (!outputs.resultSet->rows.empty()) {
      const std::vector<Value>& row = outputs.resultSet->rows.front();
      // Columns are dealt out to the output arguments in order, past the input ones: for (in, out,
      // out) and a row of 7 and 8, the second argument gets 7 and the third 8. Outputs beyond the
      // width of the row, or all of them when there is no row, keep their values.
      std::size_t next = 0;
      for (ProcedureArgument& argument : arguments) {
        if (argument.isOutput && next < row.size()) argument.value = row[next++].AsText();
      }
    }
  }
  if (procedure.errorCode != 0) {
    throw EngineError(procedure.errorSqlState.empty() ? "HY000" : procedure.errorSqlState, procedure.errorCode,
                      procedure.errorText);
  }
}

// Reads the message and code that the connection last recorded, so it has to be called before
// anything else runs on db_. rc serves when the connection has no error on record.
EngineError Session::SqliteError(int rc) const {
  std::string message = sqlite3_errmsg(db_);
  int code = sqlite3_extended_errcode(db_);
  if (code == SQLITE_OK) code = rc;
  std::string sqlState, text;
  int teradataCode = 0;
  // Tried before the SQLite codes, as a message that can be decoded brings its own SQLSTATE and
  // code.
  if (DecodeFunctionError(message, sqlState, teradataCode, text)) return EngineError(sqlState, teradataCode, text);
  // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
  // 2067 & 0xFF is 19, SQLITE_CONSTRAINT. The cases inside then compare the full code.
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EngineError("40001", ErrorCode::Deadlock, "Transaction ABORTed due to deadlock (" + message + ").");
    case SQLITE_CONSTRAINT:
      if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        std::string columns = After(message, "UNIQUE constraint failed: ");
        // The message lists the columns with their table: "t.a, t.b" is cut at the first dot and
        // leaves "t".
        std::string table = columns.substr(0, columns.find('.'));
        return EngineError("23000", ErrorCode::DuplicateUniquePrimeKey, "Duplicate unique prime key error in " + table + ".");
      }
      if (code == SQLITE_CONSTRAINT_NOTNULL) {
        return EngineError("23000", ErrorCode::NullInNotNullField,
                           "Cannot place a null value in a NOT NULL field (" + After(message, "NOT NULL constraint failed: ") + ").");
      }
      return EngineError("23000", 5317, "Check constraint violation: " + message + ".");
    // SQLite has one code for all of these, so the text of the message tells them apart; what fits
    // no pattern is reported as a syntax error.
    case SQLITE_ERROR: {
      if (auto name = After(message, "no such table: "); !name.empty()) return ObjectDoesNotExist(name);
      if (auto name = After(message, "no such view: "); !name.empty()) return ObjectDoesNotExist(name);
      if (auto name = After(message, "no such index: "); !name.empty()) {
        // find is used because a schema name may stand before the prefix. What follows the prefix
        // is reported as the missing object, in place of the index name.
        if (std::size_t hash = name.find(kHashIndexPrefix); hash != std::string::npos) {
          return ObjectDoesNotExist(name.substr(hash + std::string_view(kHashIndexPrefix).size()));
        }
        return EngineError("42S12", ErrorCode::IndexDoesNotExist, "The specified index does not exist.");
      }
      if (auto name = After(message, "unknown database "); !name.empty()) {
        return EngineError("42S02", ErrorCode::DatabaseDoesNotExist, "Database '" + name + "' does not exist.");
      }
      if (auto name = After(message, "no such column: "); !name.empty()) {
        return EngineError("42S22", ErrorCode::ColumnDoesNotExist, "Column/Parameter '" + name + "' does not exist.");
      }
      if (auto name = After(message, "ambiguous column name: "); !name.empty()) {
        return EngineError("42000", 3809, "Column '" + name + "' is ambiguous.");
      }
      if (message.find("already exists") != std::string::npos) {
        return EngineError("42S01", ErrorCode::TableAlreadyExists, "Table or view already exists: " + message + ".");
      }
      return SyntaxError(message);
    }
    default:
      return EngineError("HY000", 0, message);
  }
}

}  // namespace Kelvarin::Testing::TdLite
