#pragma once
// A session of the test data source: one SQLite connection with every database of the data
// source attached under its name (WAL mode, a busy timeout, so that several processes work on one
// repository at once), a session number unique across processes, and the execution of
// Teradata-dialect requests with their results, row counts, procedure outputs and errors.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/tdlite/engine/Catalog.h"
#include "testing/tdlite/engine/EngineError.h"
#include "testing/tdlite/engine/NativeProcedure.h"
#include "testing/tdlite/engine/Rewriter.h"
#include "testing/tdlite/engine/SqlFunctions.h"
#include "testing/tdlite/engine/UserProcedures.h"
#include "testing/tdlite/engine/Value.h"

namespace Kelvarin::Testing::TdLite {

// The most databases a data source holds: SQLite attaches at most ten files to a connection, and the
// engine's own file (session numbers, user procedures) is one of them.
inline constexpr std::size_t kMostDatabases = 9;

struct DatabaseFile {
  std::string name;  // the database name that SQL uses ("kvrepo")
  std::filesystem::path path;
};

struct SessionOptions {
  std::vector<DatabaseFile> databases;
  std::string defaultDatabase;            // empty: the first database
  std::filesystem::path systemFile;       // empty: "tdlite_system.db" beside the first database's file
  std::string userName;
  bool createMissingDatabases = false;    // else a missing database file fails the logon
  NativeProcedureTable procedures;
  int busyTimeoutMilliseconds = 120000;   // how long a write waits for another writer
  int ampCount = 1;                       // the AMPs the system counts (HASHAMP)

  // "name=path;name=path" (blanks around the parts are ignored), at most kMostDatabases of them.
  // Throws std::invalid_argument.
  static std::vector<DatabaseFile> ParseDatabases(std::string_view text);
  // The system file these options lead to.
  std::filesystem::path EffectiveSystemFile() const;
};

class Session {
 public:
  // Throws EngineError: 08001 when a database cannot be opened.
  explicit Session(SessionOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  long long SessionNumber() const { return state_.sessionNumber; }
  const std::string& UserName() const { return options_.userName; }
  const std::string& DefaultDatabase() const { return state_.defaultDatabase; }
  const std::vector<DatabaseFile>& Databases() const { return options_.databases; }
  sqlite3* Handle() const { return db_; }

  // Runs a request of one or more statements; throws EngineError. A request runs as one
  // transaction: all its statements take effect or none. A request that is one statement locks
  // only the databases it touches. Output parameters of a CALL receive
  // their values in `parameters`.
  std::vector<StatementResult> Execute(std::string_view request, std::vector<Parameter>& parameters);
  std::vector<StatementResult> Execute(std::string_view request);
  // Checks a request that is one select as its execute would compile it, running nothing: a table or
  // a column it names that is not there throws EngineError, as a Teradata prepare fails. Any other
  // request, or one the engine cannot read, is left to its execute.
  void Prepare(std::string_view request);

  // With auto-commit off, requests add up to one transaction until Commit or Rollback.
  void SetAutoCommit(bool on);
  bool AutoCommit() const { return autoCommit_; }
  // An explicit transaction (auto-commit off, or BT) holds work that is not committed yet.
  bool InTransaction() const { return inTransaction_; }
  void Commit();
  void Rollback();

  std::vector<CatalogTable> Tables() const;
  std::vector<CatalogColumn> Columns(const CatalogTable& table) const;

 private:
  StatementResult RunPlan(const StatementPlan& plan, std::vector<Parameter>& parameters);
  void RunStatement(const std::string& sql, std::vector<Parameter>& parameters, ResultSet* rows);
  void RunCall(const StatementPlan& plan, std::vector<Parameter>& parameters);
  void RunUserProcedure(const UserProcedure& procedure, std::vector<ProcedureArgument>& arguments);
  StatementResult RunTransactionStatement(const StatementPlan& plan);
  void Exec(const std::string& sql);
  // BEGIN and the write lock of every database of the data source.
  void BeginWrite();
  // The statement that takes the write lock of the attached database `name`.
  std::string WriteLockStatement(const std::string& name);
  EngineError SqliteError(int rc) const;
  void Attach(const std::string& name, const std::filesystem::path& path, bool create);
  void AllocateSessionNumber();

  SessionOptions options_;
  sqlite3* db_ = nullptr;
  FunctionState state_;
  std::unique_ptr<Rewriter> rewriter_;
  std::unique_ptr<Catalog> catalog_;
  bool autoCommit_ = true;
  bool inTransaction_ = false;  // an explicit transaction (auto-commit off, or BT) is open
  // Each database file of the data source and its WriteLockStatement, in the order of the files.
  std::vector<std::pair<std::string, std::string>> writeLocks_;
};

}  // namespace Kelvarin::Testing::TdLite
