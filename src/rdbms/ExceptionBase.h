#pragma once
// The one exception of the Rdbms layer for failed ODBC calls. Its what() text names the return
// code, the layer's message and every diagnostic record of the handle concerned:
//   ReturnCode = -1, Message = <message>
//
//   [State=42000, NativeError=1, Message=<driver's text>]
//   [State=..., ...]

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "odbc_client/KvOdbcHandle.h"
#include "odbc_client/OdbcTypes.h"

namespace Kelvarin::Rdbms {

class IConnection;
class IEnvironment;
class IStatement;

struct DiagnosticRecord {
  std::array<SQLWCHAR, 6> state{};  // five characters and a terminator
  SQLINTEGER nativeError = 0;
  std::wstring message;
};
using DiagnosticRecords = std::vector<DiagnosticRecord>;

// Records 1, 2, ... of a handle, up to the first that the driver does not return whole.
DiagnosticRecords CollectDiagnosticRecords(SQLSMALLINT handleType, KvOdbcHandle handle);
std::wstring FormatDiagnosticRecord(const DiagnosticRecord& record);
std::wstring FormatDiagnosticRecords(const DiagnosticRecords& records);
std::wstring FormatExceptionText(SQLRETURN returnCode, std::wstring_view message, const DiagnosticRecords& records);

class ExceptionBase : public std::runtime_error {
 public:
  ExceptionBase(SQLRETURN returnCode, std::wstring_view message, DiagnosticRecords records);
  // The records of the object's handle.
  ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IConnection& connection);
  ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IEnvironment& environment);
  ExceptionBase(SQLRETURN returnCode, std::wstring_view message, const IStatement& statement);

  const DiagnosticRecords& GetRecords() const { return records_; }

 private:
  DiagnosticRecords records_;
};

}  // namespace Kelvarin::Rdbms
