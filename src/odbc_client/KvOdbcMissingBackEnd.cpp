/*
 * Answers ODBC calls for an architecture whose back end is not available, so that a caller gets an
 * ordinary ODBC failure with a readable reason. Environment and connection handles are numbers
 * from one counter, remembered in one map that mutex_ guards. A connect on a known connection
 * stores a message in that handle's entry and returns SQL_ERROR; the wide diagnostic calls then
 * read it back from there. As no connection is ever made, calls that need a statement or a live
 * connection answer with fixed codes and touch no state.
 */
#include "odbc_client/KvOdbcMissingBackEnd.h"

#include <algorithm>
#include <cstring>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

// "Specified driver could not be loaded": the nearest ODBC state for a missing back end.
constexpr char16_t kFailureState[] = u"IM003";

// Gives the number quoted in the message of SQLConnectW. Any value other than Bits32 comes out as
// "64", so a further architecture would need its own case here.
const wchar_t* ArchitectureText(DsnArchitecture architecture) {
  return architecture == DsnArchitecture::Bits32 ? L"32" : L"64";
}

}  // namespace

// The name is set into the connect message after the words "are reached through the", so it must
// read as a phrase in that place.
KvOdbcMissingBackEnd::KvOdbcMissingBackEnd(DsnArchitecture architecture, std::wstring backEndName)
    : architecture_(architecture), backEndName_(std::move(backEndName)) {}

DsnArchitecture KvOdbcMissingBackEnd::GetArchitecture() const { return architecture_; }

// An empty optional means that no limit is stated, whatever the item count: no row ever passes
// through this back end.
std::optional<std::uint64_t> KvOdbcMissingBackEnd::GetMaxPayloadSize(std::uint16_t) const { return std::nullopt; }

// Takes no lock itself, so the caller must hold mutex_. The type is compared because environments
// and connections share one number series: if 5 is an environment and 6 a connection, 5 passed as
// a connection is found in the map but still refused.
bool KvOdbcMissingBackEnd::IsKnown(KvOdbcHandle handle, SQLSMALLINT type) const {
  auto found = handles_.find(handle.Value());
  return found != handles_.end() && found->second.type == type;
}

SQLRETURN KvOdbcMissingBackEnd::SQLAllocEnv(KvOdbcHandle* environment) {
  // The lock covers both taking the number and recording it, so two threads cannot be given the
  // same handle.
  std::lock_guard lock(mutex_);
  *environment = KvOdbcHandle(nextHandle_++);
  // The empty text in a new entry means "no failure yet"; WriteFailure and SQLGetDiagFieldW both
  // test for it.
  handles_[environment->Value()] = HandleState{SQL_HANDLE_ENV, {}, false};
  return SQL_SUCCESS;
}

SQLRETURN KvOdbcMissingBackEnd::SQLAllocConnect(KvOdbcHandle environment, KvOdbcHandle* connection) {
  std::lock_guard lock(mutex_);
  // On an unknown environment the caller's output is left unwritten and no number is used up.
  if (!IsKnown(environment, SQL_HANDLE_ENV)) return SQL_INVALID_HANDLE;
  *connection = KvOdbcHandle(nextHandle_++);
  handles_[connection->Value()] = HandleState{SQL_HANDLE_DBC, {}, false};
  return SQL_SUCCESS;
}

SQLRETURN KvOdbcMissingBackEnd::SQLFreeEnv(KvOdbcHandle environment) {
  std::lock_guard lock(mutex_);
  if (!IsKnown(environment, SQL_HANDLE_ENV)) return SQL_INVALID_HANDLE;
  // Removes this one entry. Connections allocated from the environment keep their own entries
  // until SQLFreeConnect is called for them.
  handles_.erase(environment.Value());
  return SQL_SUCCESS;
}

SQLRETURN KvOdbcMissingBackEnd::SQLFreeConnect(KvOdbcHandle connection) {
  std::lock_guard lock(mutex_);
  if (!IsKnown(connection, SQL_HANDLE_DBC)) return SQL_INVALID_HANDLE;
  // The stored message goes with the entry, so diagnostics have to be read before the connection
  // is freed; afterwards they answer SQL_NO_DATA.
  handles_.erase(connection.Value());
  return SQL_SUCCESS;
}

// Returns SQL_ERROR for a known connection and SQL_INVALID_HANDLE otherwise. The user and password
// parameters are unnamed, so neither can end up in the message.
SQLRETURN KvOdbcMissingBackEnd::SQLConnectW(KvOdbcHandle connection, const SQLWCHAR* dataSource, const SQLWCHAR*,
                                            const SQLWCHAR*) {
  // The text is built before the lock is taken, so mutex_ is held just for the map update.
  std::wstring message = Platform::Format(
      L"[Kelvarin][ODBC access layer]Cannot connect to the data source [%s]: data sources of architecture \"%s\" "
      L"are reached through the %s, which is not available in this build",
      Platform::FromSqlWide(dataSource, -1), ArchitectureText(architecture_), backEndName_);
  std::lock_guard lock(mutex_);
  if (!IsKnown(connection, SQL_HANDLE_DBC)) return SQL_INVALID_HANDLE;
  // Kept in the SQL wide form, because WriteFailure copies its code units straight into the
  // caller's buffer.
  handles_[connection.Value()].failure = Platform::ToSqlWide(message);
  // A repeated connect replaces the earlier message and makes it readable through SQLErrorW again,
  // even if the previous one had been taken.
  handles_[connection.Value()].failureRead = false;
  return SQL_ERROR;
}

SQLRETURN KvOdbcMissingBackEnd::SQLDisconnect(KvOdbcHandle connection) {
  std::lock_guard lock(mutex_);
  // Never connected: the driver manager's answer to a disconnect without a connection.
  return IsKnown(connection, SQL_HANDLE_DBC) ? SQL_ERROR : SQL_INVALID_HANDLE;
}

// Shared by SQLErrorW and SQLGetDiagRecW. With `consume` the message is marked as taken; without
// it the call is a plain look that can be repeated. Each output pointer may be null and is then
// skipped.
SQLRETURN KvOdbcMissingBackEnd::WriteFailure(KvOdbcHandle connection, bool consume, SQLWCHAR* state,
                                             SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                                             SQLSMALLINT* textLength) {
  std::lock_guard lock(mutex_);
  auto found = handles_.find(connection.Value());
  // An unknown handle, a handle of another type and a connection that has not failed all give
  // SQL_NO_DATA here, not SQL_INVALID_HANDLE. A message already taken counts as absent for a
  // consuming call alone.
  if (found == handles_.end() || found->second.type != SQL_HANDLE_DBC || found->second.failure.empty() ||
      (consume && found->second.failureRead)) {
    return SQL_NO_DATA;
  }
  // The flag is never cleared here, so a look without `consume` does not bring a taken message
  // back for SQLErrorW.
  found->second.failureRead = found->second.failureRead || consume;
  // This reference points into the map entry, so the lock must last until the copy below is done.
  const std::u16string& text = found->second.failure;
  // sizeof includes the terminator: five characters and a NUL make 12 bytes, so the caller's
  // buffer needs room for six SQLWCHAR.
  if (state != nullptr) std::memcpy(state, kFailureState, sizeof kFailureState);
  if (nativeError != nullptr) *nativeError = 0;
  // The full length in characters, without the NUL, even if the buffer is too short. A caller can
  // tell from it how much was cut.
  if (textLength != nullptr) *textLength = static_cast<SQLSMALLINT>(text.size());
  bool truncated = false;
  if (message != nullptr && bufferLength > 0) {
    // One place is kept for the NUL. With a bufferLength of 10 and a longer text, 9 characters are
    // copied, message[9] becomes 0 and the result is SQL_SUCCESS_WITH_INFO. A bufferLength of 1
    // yields just the NUL.
    std::size_t copied = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferLength) - 1);
    std::memcpy(message, text.data(), copied * sizeof(SQLWCHAR));
    message[copied] = 0;
    truncated = copied < text.size();
  }
  // With a null message or a bufferLength of zero or less nothing was copied, and the result is
  // SQL_SUCCESS with the length alone reported.
  return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN KvOdbcMissingBackEnd::SQLErrorW(KvOdbcHandle, KvOdbcHandle connection, KvOdbcHandle, SQLWCHAR* state,
                                          SQLINTEGER* nativeError, SQLWCHAR* message, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* textLength) {
  // Consuming makes the next SQLErrorW answer SQL_NO_DATA, which ends a caller's loop that reads
  // until nothing is left. The environment and statement handles play no part.
  return WriteFailure(connection, true, state, nativeError, message, bufferLength, textLength);
}

SQLRETURN KvOdbcMissingBackEnd::SQLGetDiagRecW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT record,
                                               SQLWCHAR* state, SQLINTEGER* nativeError, SQLWCHAR* message,
                                               SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // A failed connect leaves one record, so record 2 ends an enumeration.
  if (handleType != SQL_HANDLE_DBC || record != 1) return SQL_NO_DATA;
  return WriteFailure(handle, false, state, nativeError, message, bufferLength, textLength);
}

SQLRETURN KvOdbcMissingBackEnd::SQLGetDiagFieldW(SQLSMALLINT handleType, KvOdbcHandle handle, SQLSMALLINT,
                                                 SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT,
                                                 SQLSMALLINT*) {
  // Tested before the handle, so another identifier gives SQL_ERROR even for an unknown handle.
  if (identifier != SQL_DIAG_NUMBER) return SQL_ERROR;
  std::lock_guard lock(mutex_);
  auto found = handles_.find(handle.Value());
  if (found == handles_.end() || found->second.type != handleType) return SQL_INVALID_HANDLE;
  // Counts a stored message whether or not SQLErrorW has taken it: 0 before the first failed
  // connect, 1 after it. An environment's count stays 0, as no call stores a message there.
  if (value != nullptr) *static_cast<SQLINTEGER*>(value) = found->second.failure.empty() ? 0 : 1;
  return SQL_SUCCESS;
}

// Options wait for a connect that will fail with the message above, so they are accepted.
SQLRETURN KvOdbcMissingBackEnd::SQLSetConnectOptionW(KvOdbcHandle, SQLUSMALLINT, SQLULEN) { return SQL_SUCCESS; }

// Accepted like the options above, with no check of the handle; the value is not kept.
SQLRETURN KvOdbcMissingBackEnd::SQLSetConnectAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return SQL_SUCCESS;
}

// No connection ever succeeds, so no statement exists and every statement handle is unknown.
SQLRETURN KvOdbcMissingBackEnd::SQLAllocStmt(KvOdbcHandle, KvOdbcHandle*) { return SQL_ERROR; }
SQLRETURN KvOdbcMissingBackEnd::SQLFreeStmt(KvOdbcHandle, SQLUSMALLINT) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLFetch(KvOdbcHandle) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLRowCount(KvOdbcHandle, SQLLEN*) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLMoreResults(KvOdbcHandle) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLCancel(KvOdbcHandle) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLNumResultCols(KvOdbcHandle, SQLSMALLINT*) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLExecDirectA(KvOdbcHandle, const SQLCHAR*, SQLINTEGER) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLExecDirectW(KvOdbcHandle, const SQLWCHAR*, SQLINTEGER) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLBindCol(KvOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLBindParameter(KvOdbcHandle, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT,
                                                 SQLULEN, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLColumnsW(KvOdbcHandle, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT,
                                            const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLColumnsA(KvOdbcHandle, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                            const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLDescribeParam(KvOdbcHandle, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*,
                                                 SQLSMALLINT*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLPrepareW(KvOdbcHandle, const SQLWCHAR*, SQLINTEGER) { return SQL_INVALID_HANDLE; }
SQLRETURN KvOdbcMissingBackEnd::SQLColAttributesW(KvOdbcHandle, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT,
                                                  SQLSMALLINT*, SQLLEN*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLDescribeColA(KvOdbcHandle, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                                SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLDescribeColW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                                SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLTablesW(KvOdbcHandle, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT,
                                           const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR*, SQLSMALLINT) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLSetStmtAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return SQL_INVALID_HANDLE;
}
SQLRETURN KvOdbcMissingBackEnd::SQLNumParams(KvOdbcHandle, SQLSMALLINT*) { return SQL_INVALID_HANDLE; }

// What a connection that never connected answers.
SQLRETURN KvOdbcMissingBackEnd::SQLGetInfoA(KvOdbcHandle, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_ERROR;
}
SQLRETURN KvOdbcMissingBackEnd::SQLGetInfoW(KvOdbcHandle, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_ERROR;
}
SQLRETURN KvOdbcMissingBackEnd::SQLGetConnectAttrW(KvOdbcHandle, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*) {
  return SQL_ERROR;
}
// There is no transaction to end, so commit and rollback both fail, whatever the handle type.
SQLRETURN KvOdbcMissingBackEnd::SQLEndTran(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT) { return SQL_ERROR; }

// The narrow forms and the catalogue calls are reached by no caller.
SQLRETURN KvOdbcMissingBackEnd::SQLErrorA(KvOdbcHandle, KvOdbcHandle, KvOdbcHandle, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                                          SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}
SQLRETURN KvOdbcMissingBackEnd::SQLGetDiagRecA(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                                               SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}
// Unlike the wide form, this one does not answer SQL_DIAG_NUMBER either.
SQLRETURN KvOdbcMissingBackEnd::SQLGetDiagFieldA(SQLSMALLINT, KvOdbcHandle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                                                 SQLSMALLINT, SQLSMALLINT*) {
  return SQL_ERROR;
}
// SQL_NO_DATA on the first call makes an enumeration loop see an empty list, not an error.
SQLRETURN KvOdbcMissingBackEnd::SQLDataSourcesW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                                SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}
SQLRETURN KvOdbcMissingBackEnd::SQLDriversW(KvOdbcHandle, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                            SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}
// 0 is FALSE, the installer's failure result; SQLInstallerErrorW below has no record to explain
// it.
BOOL KvOdbcMissingBackEnd::SQLConfigDataSourceW(HWND, WORD, LPCWSTR, LPCWSTR) { return 0; }
SQLRETURN KvOdbcMissingBackEnd::SQLInstallerErrorW(WORD, DWORD*, LPWSTR, WORD, WORD*) { return SQL_NO_DATA; }

}  // namespace Kelvarin
