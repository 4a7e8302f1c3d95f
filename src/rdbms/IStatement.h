#pragma once
// A statement of the Rdbms layer: executes SQL text, binds value holders and fetches. Every
// failed ODBC call throws ExceptionBase with the statement's diagnostic records.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rdbms/ColumnBinding.h"
#include "rdbms/ExceptionBase.h"

namespace Kelvarin::Rdbms {

class IConnection;
class IDataType;

enum class StatementResult : std::int32_t {
  Success = 0,
  SuccessWithInfo = 1,
  NoData = 2,
};

// The next diagnostic record of a statement as SQLErrorW gives it, with the call's return code.
struct ErrorRecord {
  SQLRETURN returnCode = SQL_SUCCESS;
  std::array<SQLWCHAR, 6> state{};  // five characters and a terminator
  SQLINTEGER nativeError = 0;
  std::wstring message;
};

// One parameter to bind; a list binds parameters 1, 2, ... in list order.
struct ParameterBinding {
  SQLUSMALLINT ioType = SQL_PARAM_INPUT;
  std::optional<std::int32_t> sqlType;  // else derived from the holder's C type
  IDataType* value = nullptr;           // not owned
  std::uint64_t itemCount = 1;
  SQLUSMALLINT decimalDigits = 0;
};

using TraceCallback = std::function<void(const std::wstring& sql)>;

class IStatement {
 public:
  virtual ~IStatement() = default;

  virtual StatementResult Execute(const std::wstring& sql) = 0;
  virtual SQLSMALLINT NumResultCols() = 0;
  virtual StatementResult Fetch() = 0;
  virtual void CloseCursor() = 0;
  virtual DiagnosticRecords GetDiagnostics() const = 0;
  virtual ErrorRecord GetLastError() const = 0;
  // No value when the driver cannot tell; throws when the count cannot be read.
  virtual std::optional<std::int32_t> RowCount() = 0;
  virtual std::shared_ptr<IConnection> GetConnection() const = 0;
  // Unbinds every column, then binds the holders of the list as columns 1, 2, ...
  virtual void BindColumns(const std::vector<ColumnBinding>& columns) = 0;
  virtual void BindParameters(const std::vector<ParameterBinding>& parameters) = 0;
  // Called with the text of every statement before it runs.
  virtual void SetTraceCallback(TraceCallback callback) = 0;
};

}  // namespace Kelvarin::Rdbms
