/*
 * Runs SQL on one ODBC statement handle and turns failing return codes into exceptions that carry
 * the handle's diagnostics. A caller binds holders with BindParameters and BindColumns, calls
 * Execute, then Fetch until it answers NoData; each row lands in the bound column holders.
 * BindColumns remembers its list, because Fetch and ReadCutValues share it with columnsUnbound_ to
 * undo and restore the bindings between rows.
 */
#include "rdbms/Statement.h"

#include <algorithm>
#include <stdexcept>

#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "rdbms/CTypeToSqlType.h"
#include "rdbms/Connection.h"
#include "rdbms/Environment.h"
#include "rdbms/IDataType.h"

namespace Kelvarin::Rdbms {
namespace {

// Execute and fetch: 0, 1 and 100 are results, anything else a failure.
std::optional<StatementResult> ToStatementResult(SQLRETURN result) {
  // An empty result leaves the throwing to the caller, which knows the handle and the message:
  // SQL_ERROR (-1) gives nullopt, and Execute or Fetch then throws.
  switch (result) {
    case SQL_SUCCESS: return StatementResult::Success;
    case SQL_SUCCESS_WITH_INFO: return StatementResult::SuccessWithInfo;
    case SQL_NO_DATA: return StatementResult::NoData;
    default: return std::nullopt;
  }
}

}  // namespace

Statement::Statement(std::shared_ptr<IConnection> connection, KvOdbcHandle handle)
    : connection_(std::move(connection)), handle_(handle) {}

std::shared_ptr<Statement> Statement::Create(std::shared_ptr<IConnection> connection) {
  // The raw pointer stays valid after the move below, since the new statement then holds the
  // connection.
  auto* odbcConnection = dynamic_cast<Connection*>(connection.get());
  if (odbcConnection == nullptr) throw std::runtime_error("Invalid connection object passed to Statement constructor");
  KvOdbcHandle handle;
  SQLRETURN result = Kelvarin::SQLAllocStmt(odbcConnection->GetHandle(), &handle);
  // No statement handle exists yet, so the diagnostics come from the connection.
  if (!Succeeded(result)) throw ExceptionBase(result, L"Failed to allocate a new SQL Statement handle", *odbcConnection);
  return std::shared_ptr<Statement>(new Statement(std::move(connection), handle));
}

// Results are ignored because a destructor must not throw. The connection_ member is released only
// after this body, so the connection is still held while the handle is dropped.
Statement::~Statement() {
  Kelvarin::SQLFreeStmt(handle_, SQL_CLOSE);
  Kelvarin::SQLFreeStmt(handle_, SQL_UNBIND);
  Kelvarin::SQLFreeStmt(handle_, SQL_DROP);
}

StatementResult Statement::Execute(const std::wstring& sql) {
  // Traced before the call, so the text of a failing statement is traced too.
  if (trace_) trace_(sql);
  // A cursor left open by an earlier query would make the driver refuse the new one. SQL_CLOSE
  // succeeds when none is open and leaves column and parameter bindings in place.
  SQLRETURN result = Kelvarin::SQLFreeStmt(handle_, SQL_CLOSE);
  if (!Succeeded(result)) {
    throw ExceptionBase(result, L"Failed to close the associated cursor for a statement handle", *this);
  }
  const std::u16string wide = Platform::ToSqlWide(sql);
  result = Kelvarin::SQLExecDirectW(handle_, AsSqlWChar(wide), SqlTextLength(wide));
  if (auto outcome = ToStatementResult(result)) return *outcome;
  throw ExceptionBase(result, L"Execution of a SQL statement returned an error", *this);
}

SQLSMALLINT Statement::NumResultCols() {
  SQLSMALLINT count = 0;
  SQLRETURN result = Kelvarin::SQLNumResultCols(handle_, &count);
  if (!Succeeded(result)) throw ExceptionBase(result, L"Error executing SQLNumResultCols", *this);
  return count;
}

StatementResult Statement::Fetch() {
  // Passes a copy, because BindColumns clears columns_ before it walks its argument; columns_
  // itself would arrive empty and nothing would be bound.
  if (columnsUnbound_) BindColumns(std::vector<ColumnBinding>(columns_));
  SQLRETURN result = Kelvarin::SQLFetch(handle_);
  // Skipped on NoData, when the holders have no new row to complete.
  if (Succeeded(result)) ReadCutValues();
  if (auto outcome = ToStatementResult(result)) return *outcome;
  throw ExceptionBase(result, L"Fetching results from the Server returned an error", *this);
}

void Statement::ReadCutValues() {
  std::vector<SQLUSMALLINT> cut;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // ODBC numbers columns from 1: cuts at indexes 1 and 4 give 2 and 5, already in ascending
    // order.
    if (columns_[i].value->IsCut()) cut.push_back(static_cast<SQLUSMALLINT>(i + 1));
  }
  // A row without cuts keeps its bindings and costs no extra driver calls.
  if (cut.empty()) return;
  // SQLGetData reads unbound columns only, in their order; the bindings return for the next row.
  SQLRETURN result = Kelvarin::SQLFreeStmt(handle_, SQL_UNBIND);
  if (!Succeeded(result)) {
    throw ExceptionBase(result, L"Failed to unbind the column buffers for a statement handle", *this);
  }
  // Set before the reads, so that the next Fetch binds again even if one of them throws.
  columnsUnbound_ = true;
  for (SQLUSMALLINT number : cut) {
    result = columns_[number - 1].value->ReadWhole(handle_, number);
    if (!Succeeded(result)) {
      throw ExceptionBase(result,
                          L"Reading the whole value of the column [" + columns_[number - 1].name + L"][" +
                              std::to_wstring(number) + L"] returned an error",
                          *this);
    }
  }
}

void Statement::CloseCursor() {
  SQLRETURN result = Kelvarin::SQLFreeStmt(handle_, SQL_CLOSE);
  if (!Succeeded(result)) throw ExceptionBase(result, L"Closing a cursor returned an error", *this);
}

DiagnosticRecords Statement::GetDiagnostics() const { return CollectDiagnosticRecords(SQL_HANDLE_STMT, handle_); }

// SQLErrorW takes all three handles, so an empty record comes back when the connection or its
// environment is not the concrete ODBC class.
ErrorRecord Statement::GetLastError() const {
  constexpr SQLSMALLINT kMessageCapacity = 1024;
  ErrorRecord record;
  const auto* connection = dynamic_cast<const Connection*>(connection_.get());
  const auto* environment =
      connection != nullptr ? dynamic_cast<const Environment*>(connection->GetEnvironment().get()) : nullptr;
  if (environment == nullptr) return record;

  SQLWCHAR message[kMessageCapacity];
  SQLSMALLINT textLength = 0;
  record.returnCode = Kelvarin::SQLErrorW(environment->GetHandle(), connection->GetHandle(), handle_,
                                          record.state.data(), &record.nativeError, message, kMessageCapacity,
                                          &textLength);
  record.state.back() = 0;
  // The driver reports the full length even when it cut the message: 1500 becomes 1023, the most
  // that fits beside the terminator, and a negative length becomes 0.
  record.message = Platform::FromSqlWide(message, std::clamp<SQLSMALLINT>(textLength, 0, kMessageCapacity - 1));
  return record;
}

std::optional<std::int32_t> Statement::RowCount() {
  SQLLEN count = 0;
  // A count that cannot be read is a failure, never a count the driver does not know: a change
  // would pass for made.
  SQLRETURN result = Kelvarin::SQLRowCount(handle_, &count);
  if (!Succeeded(result)) throw ExceptionBase(result, L"Error executing SQLRowCount", *this);
  // ODBC's -1 means that the count is not available, which differs from 0 rows.
  if (count == -1) return std::nullopt;
  return static_cast<std::int32_t>(count);
}

std::shared_ptr<IConnection> Statement::GetConnection() const { return connection_; }

void Statement::BindColumns(const std::vector<ColumnBinding>& columns) {
  // Emptied first: if a bind below throws, ReadCutValues has no half-bound list to work through.
  columns_.clear();
  columnsUnbound_ = false;
  SQLRETURN result = Kelvarin::SQLFreeStmt(handle_, SQL_UNBIND);
  if (!Succeeded(result)) {
    throw ExceptionBase(result, L"Failed to unbind the column buffers for a statement handle", *this);
  }
  SQLUSMALLINT number = 0;
  for (const ColumnBinding& column : columns) {
    ++number;
    IDataType& value = *column.value;
    // Comes before the binding, which takes the holder's address and length as they are now. The
    // driver keeps these addresses and writes to them at each fetch, so the buffer must stay in
    // place while bound.
    value.Allocate(column.itemCount, column.mode);
    result = Kelvarin::SQLBindCol(handle_, number, value.GetCType(), value.GetDataPointer(), value.GetBufferLength(),
                                  value.GetIndicatorPointer());
    if (!Succeeded(result)) {
      throw ExceptionBase(result,
                          L"Failed to bind the column [" + column.name + L"][" + std::to_wstring(number) +
                              L"] to a statement handle",
                          *this);
    }
  }
  columns_ = columns;
}

// The driver reads the values through the bound addresses at execution, not here, so the holders
// must live and keep their buffers until Execute has run.
void Statement::BindParameters(const std::vector<ParameterBinding>& parameters) {
  SQLUSMALLINT number = 0;
  for (const ParameterBinding& parameter : parameters) {
    ++number;
    IDataType& value = *parameter.value;
    value.Allocate(parameter.itemCount, 0);
    // A type given by the caller wins; otherwise it follows from the holder, so an IntegerDataType
    // is looked up by SQL_C_SLONG.
    const SQLSMALLINT sqlType = parameter.sqlType.has_value() ? static_cast<SQLSMALLINT>(*parameter.sqlType)
                                                              : CTypeToSqlType(value.GetCType());
    SQLRETURN result = Kelvarin::SQLBindParameter(handle_, number, parameter.ioType, value.GetCType(), sqlType,
                                                  value.GetColumnSize(), parameter.decimalDigits,
                                                  value.GetDataPointer(), value.GetBufferLength(),
                                                  value.GetIndicatorPointer());
    if (!Succeeded(result)) {
      throw ExceptionBase(result,
                          L"Failed to bind the parameter [" + std::to_wstring(number) + L"] to a statement handle",
                          *this);
    }
  }
}

// Replaces the earlier callback; an empty one turns tracing off, as Execute tests it before the
// call.
void Statement::SetTraceCallback(TraceCallback callback) { trace_ = std::move(callback); }

}  // namespace Kelvarin::Rdbms
