#pragma once
// A statement that runs nothing: it keeps the text of every statement it is given, and answers
// each with the rows a test scripted for it (none by default). Tests of the repository flavours
// that cannot run here (SQL Server, Db2, Oracle) assert on the texts a data-access class sends:
//
//   auto statement = std::make_shared<RecordingStatement>();
//   statement->AnswerNext({{42}});              // the next statement yields one row: 42
//   table->Insert(...);                         // INSERT, then the key read-back
//   EXPECT_THAT(statement->Texts()[1], HasSubstr(L"IDENTITY_VAL_LOCAL()"));
//
// Answers are used in order, one per executed statement; a statement without a scripted answer
// yields no rows. Values reach the bound holders as the driver would put them: integers into
// SQL_C_SLONG holders, texts (UTF-16) into SQL_C_WCHAR holders, std::nullopt as NULL.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "rdbms/ColumnBinding.h"
#include "dao/RdbmsRowSet.h"
#include "platform/Text.h"
#include "rdbms/IDataType.h"
#include "rdbms/IStatement.h"

namespace Kelvarin::Testing {

using ScriptedValue = std::optional<std::variant<std::int32_t, std::wstring>>;
using ScriptedRow = std::vector<ScriptedValue>;

struct ScriptedAnswer {
  std::vector<ScriptedRow> rows{};
  std::optional<std::int32_t> rowCount = 1;
  Rdbms::StatementResult result = Rdbms::StatementResult::Success;
};

class RecordingStatement final : public Rdbms::IStatement {
 public:
  // The rows the next statement without an answer yields.
  void AnswerNext(std::vector<ScriptedRow> rows) { answers_.push_back({std::move(rows)}); }
  void AnswerNext(ScriptedAnswer answer) { answers_.push_back(std::move(answer)); }

  const std::vector<std::wstring>& Texts() const { return texts_; }
  // Every text joined with blank lines, for a test that looks for a fragment anywhere.
  std::wstring AllTexts() const {
    std::wstring all;
    for (const auto& text : texts_) all += text + L"\n\n";
    return all;
  }
  void Clear() { texts_.clear(); }

  Rdbms::StatementResult Execute(const std::wstring& sql) override {
    if (trace_) trace_(sql);
    texts_.push_back(sql);
    current_ = answers_.empty() ? ScriptedAnswer{} : std::move(answers_.front());
    if (!answers_.empty()) answers_.pop_front();
    nextRow_ = 0;
    return current_.result;
  }
  SQLSMALLINT NumResultCols() override {
    return current_.rows.empty() ? 0 : static_cast<SQLSMALLINT>(current_.rows.front().size());
  }
  Rdbms::StatementResult Fetch() override {
    if (nextRow_ >= current_.rows.size()) return Rdbms::StatementResult::NoData;
    const ScriptedRow& row = current_.rows[nextRow_++];
    for (std::size_t i = 0; i < bound_.size() && i < row.size(); ++i) Put(*bound_[i].value, row[i]);
    return Rdbms::StatementResult::Success;
  }
  void CloseCursor() override { nextRow_ = current_.rows.size(); }
  Rdbms::DiagnosticRecords GetDiagnostics() const override { return {}; }
  Rdbms::ErrorRecord GetLastError() const override { return {}; }
  std::optional<std::int32_t> RowCount() override { return current_.rowCount; }
  std::shared_ptr<Rdbms::IConnection> GetConnection() const override { return nullptr; }
  void BindColumns(const std::vector<Rdbms::ColumnBinding>& columns) override {
    for (const auto& column : columns) column.value->Allocate(column.itemCount, column.mode);
    bound_ = columns;
  }
  void BindParameters(const std::vector<Rdbms::ParameterBinding>&) override {}
  void SetTraceCallback(Rdbms::TraceCallback callback) override { trace_ = std::move(callback); }

 private:
  static void Put(Rdbms::IDataType& holder, const ScriptedValue& value) {
    if (!value) {
      *holder.GetIndicatorPointer() = SQL_NULL_DATA;
      return;
    }
    if (const auto* number = std::get_if<std::int32_t>(&*value)) {
      if (holder.GetCType() != SQL_C_SLONG) throw std::logic_error("scripted integer for a column that is not one");
      std::memcpy(holder.GetDataPointer(), number, sizeof(*number));
      *holder.GetIndicatorPointer() = sizeof(*number);
      return;
    }
    if (holder.GetCType() != SQL_C_WCHAR) throw std::logic_error("scripted text for a column that is not one");
    const std::u16string text = Platform::ToSqlWide(std::get<std::wstring>(*value));
    const auto bytes = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
    if (bytes + static_cast<SQLLEN>(sizeof(SQLWCHAR)) > holder.GetBufferLength()) {
      throw std::logic_error("scripted text is wider than its column");
    }
    std::memcpy(holder.GetDataPointer(), text.c_str(), static_cast<std::size_t>(bytes + sizeof(SQLWCHAR)));
    *holder.GetIndicatorPointer() = bytes;
  }

  std::vector<std::wstring> texts_;
  std::deque<ScriptedAnswer> answers_;
  ScriptedAnswer current_;
  std::size_t nextRow_ = 0;
  std::vector<Rdbms::ColumnBinding> bound_;
  Rdbms::TraceCallback trace_;
};

// Rows of a row class holding the given values, as a caller holds rows it has read before (to
// hand them to an operation that takes rows).
template <typename Row>
std::vector<Row> RowsHolding(std::vector<ScriptedRow> values) {
  auto statement = std::make_shared<RecordingStatement>();
  statement->AnswerNext(std::move(values));
  statement->Execute(L"");
  std::vector<Row> rows;
  auto read = Dao::RdbmsRowSet<Row>::Create(statement);
  for (read->MoveFirst(); !read->IsEnd(); read->MoveNext()) rows.push_back(read->Current());
  return rows;
}

}  // namespace Kelvarin::Testing
