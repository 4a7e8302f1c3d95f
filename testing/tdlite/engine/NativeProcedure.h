#pragma once
// A procedure of the test data source written in C++: the repository's own procedures are
// these, called by "CALL db.Name(...)" or "{call db.Name(...)}".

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
