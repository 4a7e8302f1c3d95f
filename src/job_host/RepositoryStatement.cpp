/*
 * Wraps the ODBC calls the job thread makes on the repository. DataStatement gathers text and
 * bound values and sends them in Execute. RepositoryRead declares its columns first, then Run
 * executes, reads row after row and closes the cursor, so the getters work on values already
 * copied. ProcedureOutputs binds its outputs in Call, has them judged by Refusal and hands them
 * out through Value, in that order. Its large buffers come from a list each thread keeps for
 * itself and return there when the object goes. Diagnostics are read before any clean-up call,
 * since the next call on a handle clears them.
 */
#include "job_host/RepositoryStatement.h"

#include <algorithm>
#include <cwctype>

#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// The most output rooms a thread keeps for its next calls (a call binds two to four).
constexpr std::size_t kKeptOutputRooms = 8;

// One list for each thread, so no lock is needed. The capacity is reserved when the list is made,
// which lets ~Room give a room back without allocating.
std::vector<std::unique_ptr<SQLWCHAR[]>>& KeptOutputRooms() {
  thread_local std::vector<std::unique_ptr<SQLWCHAR[]>> rooms = [] {
    std::vector<std::unique_ptr<SQLWCHAR[]>> made;
    made.reserve(kKeptOutputRooms);
    return made;
  }();
  return rooms;
}

}  // namespace

// The letters and digits are those of the current C locale, as std::iswalnum judges them. An empty
// name is refused too.
bool IsPlainProcedureName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    if (!std::iswalnum(c) && c != L'_' && c != L'$' && c != L'#') return false;
  }
  return true;
}

std::optional<std::wstring> ProcedureNameRefusal(const std::wstring& name) {
  return Platform::NulRefusal(L"procedure name \"" + Platform::EscapeControlCharacters(name) + L"\"", name, true,
                              L"the procedure is not run.");
}

std::wstring ProcedureCallText(const std::wstring& prefix, const std::wstring& name, bool escaped,
                               std::int32_t sequence, const std::wstring& jobName, const std::wstring& taskName,
                               std::int32_t jobKey, std::int32_t taskKey) {
  // With prefix "kv.", name "p", sequence 12, names J and T and keys 3 and 4, the plain form is
  // "call kv.p(12,'J','T',3,4,?,?)". Its two markers need two bound outputs, while the escaped
  // form has none to bind. Prefix and name go in unquoted, so the name has to be checked
  // beforehand.
  return (escaped ? L"{call " : L"call ") + prefix + name +
         Platform::Format(escaped ? L"(%d,'%s','%s',%d,%d,'','')}" : L"(%d,'%s','%s',%d,%d,?,?)", sequence,
                          DoubleSingleQuotesInRecord(jobName), DoubleSingleQuotesInRecord(taskName), jobKey, taskKey);
}

OwnedStatement::OwnedStatement(KvOdbcHandle connection) { SQLAllocStmt(connection, &statement_); }

OwnedStatement::~OwnedStatement() {
  if (statement_.IsNull()) return;
  SQLFreeStmt(statement_, SQL_CLOSE);
  SQLFreeStmt(statement_, SQL_DROP);
}

SQLRETURN ExecuteText(KvOdbcHandle statement, const std::wstring& text) {
  // A named local, because the buffer has to live until the driver returns.
  std::u16string sql = Platform::ToSqlWide(text);
  return SQLExecDirectW(statement, AsSqlWChar(sql), SqlTextLength(sql));
}

DataStatement& DataStatement::Sql(std::wstring_view sql) {
  text_ += sql;
  return *this;
}

DataStatement& DataStatement::Value(std::wstring_view value) {
  // O'Brien becomes 'O''Brien' in the text. A value with a NUL adds "?" and goes to the end of
  // bound_, so the n-th marker belongs to the n-th bound value, which is how Execute numbers them.
  if (value.find(L'\0') == std::wstring_view::npos) {
    text_ += L"'" + DoubleSingleQuotesInData(value) + L"'";
  } else {
    text_ += L"?";
    bound_.push_back(Platform::ToSqlWide(value));
  }
  return *this;
}

// Text and values are joined in the same order, which keeps markers and values paired: one bound
// value here and two in the other give parameters 1 to 3.
DataStatement& DataStatement::Append(const DataStatement& more) {
  text_ += more.text_;
  bound_.insert(bound_.end(), more.bound_.begin(), more.bound_.end());
  return *this;
}

bool DataStatement::Execute(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement,
                            OdbcDiagnostic* failure, SQLLEN* rowCount) const {
  // Sized once, before binding: the driver keeps the address of each length until the statement
  // executes, so the vector must not grow in between.
  std::vector<SQLLEN> lengths(bound_.size());
  SQLRETURN result = SQL_SUCCESS;
  for (std::size_t i = 0; i < bound_.size() && Succeeded(result); ++i) {
    const std::u16string& value = bound_[i];
    // In bytes, not characters: three UTF-16 units, one of them a NUL, give 6.
    lengths[i] = static_cast<SQLLEN>(value.size() * sizeof(SQLWCHAR));
    result = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                              SQL_WVARCHAR, value.size(), 0, const_cast<char16_t*>(value.data()), lengths[i],
                              &lengths[i]);
  }
  if (Succeeded(result)) result = ExecuteText(statement, text_);
  // Read before the bindings go: undoing them clears the statement's diagnostics.
  if (!Succeeded(result) && failure != nullptr) *failure = ReadFirstDiagnostic(environment, connection, statement);
  if (Succeeded(result) && rowCount != nullptr && !Succeeded(SQLRowCount(statement, rowCount))) {
    // The statement ran, but what it did cannot be told: no count passes for 0.
    result = SQL_ERROR;
    *rowCount = -1;
    if (failure != nullptr) {
      *failure = ReadFirstDiagnostic(environment, connection, statement);
      failure->message = L"The rows it touched could not be counted: " + failure->message;
    }
  }
  // The values live in this object only: the statement must not keep them bound.
  if (!bound_.empty()) SQLFreeStmt(statement, SQL_RESET_PARAMS);
  return Succeeded(result);
}

RepositoryRead::RepositoryRead(KvOdbcHandle environment, KvOdbcHandle connection, KvOdbcHandle statement)
    : environment_(environment), connection_(connection), statement_(statement) {}

// A width of 0 marks the column as an integer. The size after the push is the column's number from
// 1, as ODBC counts columns.
std::size_t RepositoryRead::BindInteger() {
  columns_.push_back(Column{});
  return columns_.size();
}

std::size_t RepositoryRead::BindText(std::size_t characters) {
  Column column;
  // At least 1, because a width of 0 would turn the text column into an integer one.
  column.width = std::max<std::size_t>(characters, 1);
  columns_.push_back(std::move(column));
  return columns_.size();
}

void RepositoryRead::Reset() {
  SQLFreeStmt(statement_, SQL_CLOSE);
  // Read with SQLGetData: no column of the statement may keep a buffer bound.
  SQLFreeStmt(statement_, SQL_UNBIND);
}

// Columns are read in ascending order, the one order every ODBC driver supports for SQLGetData.
// When one fails, those before it already hold the new row's values.
SQLRETURN RepositoryRead::ReadRow() {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    const SQLRETURN rc = column.width > 0 ? GetWholeText(statement_, number, column.width, column.text)
                                          : GetInteger(statement_, number, column.integer);
    if (!Succeeded(rc)) return rc;
  }
  return SQL_SUCCESS;
}

RepositoryRead::Outcome RepositoryRead::Run(const std::wstring& text, const std::function<void()>& onRow) {
  // Back to 0 first, so that a failed run cannot show the row of the run before; a cursor left
  // open would also make the execution fail.
  rows_ = 0;
  Reset();
  if (!Succeeded(ExecuteText(statement_, text))) {
    // Taken before Reset, whose calls on the statement clear the diagnostics.
    diagnostic_ = ReadFirstDiagnostic(environment_, connection_, statement_);
    Reset();
    return Outcome::ExecuteFailed;
  }
  while (true) {
    SQLRETURN rc = SQLFetch(statement_);
    if (rc == SQL_NO_DATA) break;
    if (Succeeded(rc)) rc = ReadRow();
    if (!Succeeded(rc)) {
      diagnostic_ = ReadFirstDiagnostic(environment_, connection_, statement_);
      Reset();
      return Outcome::FetchFailed;
    }
    // Counted before onRow, because Integer, Text and IsNull answer as if there were no row while
    // the count is 0.
    ++rows_;
    if (onRow) onRow();
  }
  Reset();
  return Outcome::Done;
}

std::int32_t RepositoryRead::Integer(std::size_t column) const {
  return rows_ == 0 ? 0 : columns_.at(column - 1).integer.value;
}

std::wstring RepositoryRead::Text(std::size_t column) const {
  return rows_ == 0 ? std::wstring() : Platform::FromSqlWide(columns_.at(column - 1).text.value);
}

// No row counts as NULL. A column number that was not declared throws from at(), with or without a
// row.
bool RepositoryRead::IsNull(std::size_t column) const {
  const Column& c = columns_.at(column - 1);
  return rows_ == 0 || (c.width > 0 ? c.text.isNull : c.integer.isNull);
}

// The row count is tested first, since IsNull is true without a row as well and would give the
// wrong reason.
std::optional<std::wstring> CountNotAnswered(const RepositoryRead& read, std::size_t column) {
  if (read.RowCount() == 0) return L"The count answered no row.";
  if (read.IsNull(column)) return L"The count answered NULL.";
  return std::nullopt;
}

ProcedureOutputs::Room::Room() {
  std::vector<std::unique_ptr<SQLWCHAR[]>>& kept = KeptOutputRooms();
  if (kept.empty()) {
    units_ = std::make_unique_for_overwrite<SQLWCHAR[]>(kCharacters + 1);
  } else {
    units_ = std::move(kept.back());
    kept.pop_back();
  }
}

// A room that was moved from holds null and gives nothing back. A room beyond the kept number is
// simply freed.
ProcedureOutputs::Room::~Room() {
  std::vector<std::unique_ptr<SQLWCHAR[]>>& kept = KeptOutputRooms();
  // Within the capacity reserved, so that giving back never allocates.
  if (units_ != nullptr && kept.size() < kKeptOutputRooms) kept.push_back(std::move(units_));
}

ProcedureOutputs::ProcedureOutputs(const std::vector<Output>& outputs) {
  outputs_.reserve(outputs.size());
  for (const Output& output : outputs) {
    Bound& bound = outputs_.emplace_back();
    bound.name = output.name;
    const std::u16string units = Platform::ToSqlWide(output.preset);
    const std::size_t preset = std::min(units.size(), kCharacters);
    // "Result status unknown" copies 21 units and sets the indicator to 42 bytes. A preset longer
    // than the room is cut to it.
    std::copy_n(units.begin(), preset, bound.room.Data());
    // An output the call leaves as it is reads as its preset, no more: the text is read whole.
    bound.indicator = static_cast<SQLLEN>(preset * sizeof(SQLWCHAR));
  }
}

ProcedureOutputs ProcedureOutputs::CallFormResult() {
  return ProcedureOutputs({{L"message", L"Result status unknown"}, {L"status", L"1"}});
}

SQLRETURN ProcedureOutputs::Call(KvOdbcHandle statement, const std::wstring& text) {
  // The driver writes straight into the rooms and indicators of outputs_, so this object must
  // outlive every execution with these bindings.
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    Bound& output = outputs_[i];
    SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_VARCHAR, 0, 0,
                     output.room.Data(), static_cast<SQLLEN>((kCharacters + 1) * sizeof(SQLWCHAR)), &output.indicator);
  }
  return ExecuteText(statement, text);
}

std::optional<std::wstring> ProcedureOutputs::Refusal() const {
  for (const Bound& output : outputs_) {
    // NULL and "no total" are negative indicators. They are sorted out before the cast below,
    // which would turn them into huge lengths.
    if (output.indicator == SQL_NULL_DATA) continue;
    if (output.indicator == SQL_NO_TOTAL) {
      return L"The output " + output.name + L" of the call came back without its length, so it cannot be known "
             L"whole: the call's outputs are not used.";
    }
    // The indicator is the full length in bytes, even when the driver cut the text: 130,000 bytes
    // are 65,000 characters, which is refused.
    const auto characters = static_cast<std::size_t>(output.indicator) / sizeof(SQLWCHAR);
    if (characters > kCharacters) {
      return L"The output " + output.name + L" of the call is " + std::to_wstring(characters) +
             L" characters long, more than the " + std::to_wstring(kCharacters) +
             L" it can return: the call's outputs are not used.";
    }
  }
  return std::nullopt;
}

std::wstring ProcedureOutputs::Value(std::size_t index) const {
  const Bound& output = outputs_.at(index);
  if (output.indicator == SQL_NULL_DATA) return {};
  // Clamped on both sides, so that the read stays inside the room even when Refusal was not asked:
  // a negative indicator reads as empty, a too large one as 64,000 characters.
  const std::size_t characters =
      std::min(static_cast<std::size_t>(std::max<SQLLEN>(output.indicator, 0)) / sizeof(SQLWCHAR), kCharacters);
  return Platform::FromSqlWide(output.room.Data(), static_cast<std::ptrdiff_t>(characters));
}

}  // namespace Kelvarin
