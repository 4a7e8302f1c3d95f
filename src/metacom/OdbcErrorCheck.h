#pragma once
// How a return code of an ODBC call on a repository or target statement is judged and what is
// done about a failure.

#include "odbc_client/OdbcTypes.h"

namespace Kelvarin {

struct OdbcErrorCheck {
  bool appendDiagnostic = false;      // the failure text gets a blank and the driver's message
  bool informationIsSuccess = true;   // SQL_SUCCESS_WITH_INFO is no failure
  bool releaseOnError = false;        // give the statement slot back on a failure
  bool native100IsSuccess = false;    // a diagnostic with native error 100 is no failure (below)
  bool enabled = true;                // false: nothing is a failure
};

// Whether a return code that is a failure by the check is taken back by its diagnostic's native
// error: 100 is "no rows" of a statement that ran, never of a call that failed outright (a fetch
// that failed has delivered nothing, and its row is not there to read).
inline bool IsAcceptedNoData(const OdbcErrorCheck& check, SQLRETURN returnCode, SQLINTEGER nativeError) {
  return check.native100IsSuccess && nativeError == 100 && returnCode != SQL_ERROR &&
         returnCode != SQL_INVALID_HANDLE;
}

// The usual judgements: of the repository readers (no diagnostic appended, the slot given back),
// of the readers whose failure text carries the driver's reason (a lookup whose callers pass that
// text on), of the pool's connects (diagnostic appended, the slot kept), of the log writers and of
// the target operations' own statements.
inline constexpr OdbcErrorCheck kReaderCheck{false, true, true, false, true};
inline constexpr OdbcErrorCheck kReasonedReaderCheck{true, true, true, false, true};
inline constexpr OdbcErrorCheck kConnectCheck{true, true, false, false, true};
inline constexpr OdbcErrorCheck kWriterCheck{false, true, true, false, true};
// Of the statements the target operations run on their own leases: every option set.
inline constexpr OdbcErrorCheck kStatementCheck{true, true, true, true, true};

}  // namespace Kelvarin
