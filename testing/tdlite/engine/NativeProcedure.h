#pragma once
// A procedure of the test data source written in C++: the repository's own procedures are
// these, called by "CALL db.Name(...)" or "{call db.Name(...)}".
//
// Transactions: a CALL that is a request of its own in a session with auto-commit runs outside
// any transaction, so the procedure may group its writes itself (BEGIN IMMEDIATE ... COMMIT, so
// that it waits for other writers instead of failing). Inside a transaction (a multi-statement
// request, auto-commit off, BT) it must neither begin nor end one: sqlite3_get_autocommit(db)
// returns 0 then, and an error it raises undoes the whole request.

#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvarin::Testing::TdLite {

struct ProcedureArgument {
  std::optional<std::string> value;  // UTF-8 text of an input value; nullopt is NULL
  bool isOutput = false;             // a "?" marker bound for output: the procedure sets `value`
};

struct ProcedureContext {
  sqlite3* db = nullptr;      // the session's connection, every database attached under its name
  std::string database;       // the database named in the call ("kvrepo" in "CALL kvrepo.KvWrkAudit(...)")
  long long sessionNumber = 0;
  std::string userName;
};

// Raised by a procedure; the caller's statement fails with this SQLSTATE, code and text.
// `nativeError` is the Teradata error code (3807, or a code of the procedure's own); the ODBC
// driver reports it as a negative native error, as Teradata's own driver does.
struct ProcedureError : std::runtime_error {
  ProcedureError(std::string sqlState, int nativeError, const std::string& text)
      : std::runtime_error(text), sqlState(std::move(sqlState)), nativeError(nativeError) {}
  std::string sqlState;
  int nativeError;
};

using NativeProcedure = std::function<void(const ProcedureContext&, std::vector<ProcedureArgument>&)>;

// Keyed by the upper-cased procedure name.
using NativeProcedureTable = std::map<std::string, NativeProcedure>;

}  // namespace Kelvarin::Testing::TdLite
