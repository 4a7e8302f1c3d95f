#pragma once
// The diagnostic records of one handle, as SQLGetDiagRec, SQLGetDiagField and SQLError read them.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace Kelvarin::Testing::TdLite {
struct EngineError;
}

namespace Kelvarin::Testing::TdLite::Driver {

struct DiagnosticRecord {
  std::string sqlState;
  SQLINTEGER nativeError = 0;
  std::string message;
};

class Diagnostics {
 public:
  // Every entry point but the diagnostic ones starts by clearing its handle's records.
  void Clear();
  // Adds a record and returns SQL_ERROR, so that callers can write `return diag.Error(...)`.
  SQLRETURN Error(const std::string& sqlState, const std::string& message, SQLINTEGER nativeError = 0);
  // A failure of the engine: its SQLSTATE, its Teradata code as a negative native error (as
  // Teradata's own driver reports it) and its text.
  SQLRETURN Error(const EngineError& error);
  void Warning(const std::string& sqlState, const std::string& message);
  // A record exactly as given (a scripted answer speaks for another kind of database).
  void Add(DiagnosticRecord record) { records_.push_back(std::move(record)); }
  bool HasWarnings() const { return !records_.empty(); }

  // Records are numbered from 1.
  const DiagnosticRecord* Record(SQLSMALLINT number) const;
  SQLSMALLINT Count() const { return static_cast<SQLSMALLINT>(records_.size()); }
  // SQLError takes records one by one and forgets them.
  bool TakeFirst(DiagnosticRecord& record);

  SQLRETURN lastReturn = SQL_SUCCESS;

 private:
  std::vector<DiagnosticRecord> records_;
};

// The text every message of this driver begins with.
constexpr const char* kMessagePrefix = "[tdlite][Teradata Database] ";

}  // namespace Kelvarin::Testing::TdLite::Driver
