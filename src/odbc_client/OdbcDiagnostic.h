#pragma once
// The first diagnostic record of a failed call, as every layer above the access layer reads it.

#include <cstdint>
#include <string>

#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin {

struct OdbcDiagnostic {
  bool found = false;
  std::wstring state;
  std::int32_t nativeError = 0;
  std::wstring message;
};

// The first diagnostic record of the statement, else the connection, else the environment
// (SQLErrorW, a message buffer of 255 characters).
OdbcDiagnostic ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement);

// What a failed call's diagnostic says of the request the source was given, by its SQLSTATE as
// ODBC 3 or ODBC 2 names it. A database answers a name it lacks with an error of its own choice, so
// only these two kinds are known:
enum class DiagnosticVerdict {
  // The source could not answer at all, whatever the request: no diagnostic; its link lost (class
  // 08); a timeout (HYT00, HYT01, S1T00); no memory (HY001, S1001, HY013); the call cancelled (HY008,
  // S1008); a deadlock, a lock or a transaction it could not serialize (40001), or one whose end is
  // unknown (40003).
  Unanswered,
  // The request names what the source does not hold or is a text it cannot read: class 42 (a syntax
  // error or an access rule, a table or a column not there), and ODBC 2's 37000, S0002 and S0022.
  Refused,
  // Any other, a general error (HY000) among them: the diagnostic alone does not tell.
  Untold,
};
DiagnosticVerdict VerdictOf(const OdbcDiagnostic& diagnostic);

}  // namespace Kelvarin
