/*
 * Gathers the diagnostic records of an ODBC handle and turns them into the text of the layer's
 * exception. The constructors that take an object fetch its records first and pass them to the
 * main constructor, which formats the text and keeps the records.
 */
#include "rdbms/ExceptionBase.h"

#include <algorithm>
#include <limits>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "rdbms/IConnection.h"
#include "rdbms/IEnvironment.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Rdbms {
namespace {

// Counted in characters, including the terminator, so a message of up to 1023 characters is
// returned whole.
constexpr SQLSMALLINT kMessageCapacity = 1024;

}  // namespace

DiagnosticRecords CollectDiagnosticRecords(SQLSMALLINT handleType, KvOdbcHandle handle) {
  DiagnosticRecords records;
  // The counter is an int because an SQLSMALLINT could not pass its own maximum to end the loop.
  for (int number = 1; number <= std::numeric_limits<SQLSMALLINT>::max(); ++number) {
    DiagnosticRecord record;
    SQLWCHAR message[kMessageCapacity];
    SQLSMALLINT textLength = 0;
    // Only a record returned whole counts: 1 (message cut) ends the list like 100 or an error.
    if (Kelvarin::SQLGetDiagRecW(handleType, handle, static_cast<SQLSMALLINT>(number), record.state.data(),
                                 &record.nativeError, message, kMessageCapacity, &textLength) != SQL_SUCCESS) {
      break;
    }
    record.state.back() = 0;
    // The reported length is clamped to 0 through 1023, so the read stays inside the buffer.
    record.message = Platform::FromSqlWide(message, std::clamp<SQLSMALLINT>(textLength, 0, kMessageCapacity - 1));
    records.push_back(std::move(record));
  }
  return records;
}

std::wstring FormatDiagnosticRecord(const DiagnosticRecord& record) {
  return L"[State=" + Platform::FromSqlWide(record.state.data(), 5) +
         L", NativeError=" + std::to_wstring(record.nativeError) + L", Message=" + record.message + L"]";
}

std::wstring FormatDiagnosticRecords(const DiagnosticRecords& records) {
  std::wstring text;
  for (const DiagnosticRecord& record : records) {
    // The line break goes before each record but the first, so the text has no trailing break and
    // no records give an empty text.
    if (!text.empty()) text += L"\n";
    text += FormatDiagnosticRecord(record);
  }
  return text;
}

std::wstring FormatExceptionText(SQLRETURN returnCode, std::wstring_view message, const DiagnosticRecords& records) {
  std::wstring text = L"ReturnCode = " + std::to_wstring(returnCode) + L", Message = " + std::wstring(message);
  if (std::wstring details = FormatDiagnosticRecords(records); !details.empty()) text += L"\n\n" + details;
  return text;
}

// The base class is initialized before records_, so the text is built before the records are moved
// away.
ExceptionBase::ExceptionBase(SQLRETURN returnCode, std::wstring_view message, DiagnosticRecords records)
    : std::runtime_error(Platform::ToUtf8(FormatExceptionText(returnCode, message, records))),
      records_(std::move(records)) {}

// The records are read here, so throw before another ODBC call on the same handle replaces them.
ExceptionBase::ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IConnection& connection)
    : ExceptionBase(returnCode, message, connection.GetDiagnostics()) {}

ExceptionBase::ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IEnvironment& environment)
    : ExceptionBase(returnCode, message, environment.GetDiagnostics()) {}

ExceptionBase::ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IStatement& statement)
    : ExceptionBase(returnCode, message, statement.GetDiagnostics()) {}

}  // namespace Kelvarin::Rdbms
