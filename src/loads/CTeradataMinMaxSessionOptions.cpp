/*
 * Asks a Teradata system for its number of AMPs and turns the answer into session limits, given as
 * text. The constructor does all the database work: it binds, runs and fetches one query and keeps
 * the result, with anything below 1 meaning no usable count. OfTarget wraps that in a lease, and
 * GetMaxSessions later works from the stored number alone.
 */
#include "loads/CTeradataMinMaxSessionOptions.h"

#include "metacom/TargetOperations.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/OdbcTypes.h"
#include "platform/Text.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin::Teradata {
namespace {

// hashamp() without an argument gives the highest AMP number, and AMPs are numbered from 0: a
// system of 4 AMPs answers 3, so the query yields 4.
constexpr wchar_t kCountAmps[] = L"select hashamp()+1";
// Up to this many AMPs a TPT operator gets the smaller maximum of sessions.
constexpr std::int32_t kFewAmps = 20;

}  // namespace

CTeradataMinMaxSessionOptions::CTeradataMinMaxSessionOptions(KvOdbcHandle connection, KvOdbcHandle environment,
                                                             KvOdbcHandle statement, std::wstring* errorText,
                                                             std::wstring* statementText)
    : connection_(connection),
      environment_(environment),
      statement_(statement),
      errorText_(errorText),
      statementText_(statementText) {
  if (statement_.IsNull()) {
    ampCount_ = -1;
    return;
  }
  SQLINTEGER count = 0;
  SQLLEN indicator = 0;
  SQLBindCol(statement_, 1, SQL_C_LONG, &count, sizeof(count), &indicator);
  if (!Succeeded(ExecuteText(statement_, kCountAmps))) {
    // Read before SQLFreeStmt, since a further ODBC call on the statement discards its
    // diagnostics.
    const OdbcDiagnostic failure = ReadFirstDiagnostic(environment_, connection_, statement_);
    SQLFreeStmt(statement_, SQL_CLOSE);
    ampCount_ = -1;
    ReportFailedCount(failure.message);
    return;
  }
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement_);
    if (fetched == SQL_NO_DATA) break;
    if (!Succeeded(fetched)) {
      const OdbcDiagnostic failure = ReadFirstDiagnostic(environment_, connection_, statement_);
      SQLFreeStmt(statement_, SQL_CLOSE);
      ampCount_ = -1;
      ReportFailedCount(failure.message);
      return;
    }
    // The indicator decides, because a NULL leaves count unwritten. Without a row ampCount_ keeps
    // its initial 0, so the check after the loop reports both cases.
    ampCount_ = indicator == SQL_NULL_DATA ? 0 : count;
  }
  // The callers stop without a number of AMPs; they must be able to say why.
  if (ampCount_ < 1) ReportFailedCount(Platform::Format(L"%s gave no number of AMPs.", kCountAmps));
}

void CTeradataMinMaxSessionOptions::ReportFailedCount(const std::wstring& reason) {
  // Either pointer may be null; that text is then dropped.
  if (errorText_ != nullptr) *errorText_ = L"Attempt to count AMPS has failed!\n" + reason;
  if (statementText_ != nullptr) *statementText_ = kCountAmps;
}

bool CTeradataMinMaxSessionOptions::GetMinSessions(std::wstring& sessions) {
  sessions = Platform::Format(L"%d", minSessions_);
  return true;
}

std::optional<CTptMinMaxSessionOptions> CTptMinMaxSessionOptions::OfTarget(TargetAccess::ITargetOperations& target,
                                                                          std::int32_t connectionKey,
                                                                          std::wstring* errorText,
                                                                          std::wstring* statementText) {
  int slot = 0;
  KvOdbcHandle environment, connection, statement;
  if (!target.AcquireTargetConnection(connectionKey, slot, environment, connection, statement)) return std::nullopt;
  CTptMinMaxSessionOptions sessions(connection, environment, statement, errorText, statementText);
  // Must come after the constructor, which runs the query on the leased statement; the handles
  // kept in the object are not used again.
  target.ReleaseTargetConnection(slot);
  return sessions;
}

bool CTptMinMaxSessionOptions::GetMaxSessions(std::wstring& sessions) {
  if (GetAmpCount() < 1) return false;
  sessions = GetAmpCount() <= kFewAmps ? L"4" : L"20";
  return true;
}

}  // namespace Kelvarin::Teradata
