/*
 * Reads one diagnostic record of a failed ODBC call into a plain struct, then sorts it by SQLSTATE
 * alone: the native error and the message play no part in the verdict.
 */
#include "odbc_client/OdbcDiagnostic.h"

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {

OdbcDiagnostic ReadFirstDiagnostic(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement) {
  OdbcDiagnostic diagnostic;
  SQLWCHAR state[6] = {};
  SQLINTEGER nativeError = 0;
  SQLWCHAR message[256] = {};
  SQLSMALLINT length = 0;
  // A message cut to fit (success with information) still counts as read; with no record to give,
  // `found` stays false, which VerdictOf takes as Unanswered.
  if (!Succeeded(SQLErrorW(environment, connection, statement, state, &nativeError, message, 255, &length))) {
    return diagnostic;
  }
  diagnostic.found = true;
  diagnostic.state = Platform::FromSqlWide(state, -1);
  diagnostic.nativeError = nativeError;
  diagnostic.message = Platform::FromSqlWide(message, -1);
  return diagnostic;
}

DiagnosticVerdict VerdictOf(const OdbcDiagnostic& diagnostic) {
  if (!diagnostic.found) return DiagnosticVerdict::Unanswered;
  const std::wstring& state = diagnostic.state;
  for (const wchar_t* unanswered :
       {L"HYT00", L"HYT01", L"S1T00", L"HY001", L"S1001", L"HY013", L"HY008", L"S1008", L"40001", L"40003"}) {
    if (state == unanswered) return DiagnosticVerdict::Unanswered;
  }
  if (state.starts_with(L"08")) return DiagnosticVerdict::Unanswered;
  // 42S02 matches by its class, but the ODBC 2 states must match whole: S0001 falls through to
  // Untold.
  if (state.starts_with(L"42") || state == L"37000" || state == L"S0002" || state == L"S0022") {
    return DiagnosticVerdict::Refused;
  }
  return DiagnosticVerdict::Untold;
}

}  // namespace Kelvarin
