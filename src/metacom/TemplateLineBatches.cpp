/*
 * Turns a text into INSERT statements, one row per line, split by a size limit.
 * BuildTemplateLineBatches cuts the text and feeds the rows in order to one BatchBuilder, which
 * gathers them in batch_ and moves each statement text to batches_ through Send. The constructor
 * settles the dialect, on which AddRow and Finish branch. Finish has to come last, as it hands
 * batches_ away.
 */
#include "metacom/TemplateLineBatches.h"

#include "metacom/EnumerationTexts.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// A statement of twice this many characters would pass the size the drivers accept.
constexpr std::size_t kBatchLimit = 999998;
constexpr std::int32_t kDb2LinesPerStatement = 10;

class BatchBuilder {
 public:
  BatchBuilder(std::int32_t objectKey, std::int32_t repositoryType, const std::wstring& schemaPrefix,
               const std::wstring& terminator)
      : key_(objectKey), terminator_(terminator) {
    selects_ = repositoryType == DatabaseType::Db2 || repositoryType == DatabaseType::Oracle;
    db2_ = repositoryType == DatabaseType::Db2;
    head_ = L"INSERT INTO " + schemaPrefix + L"kv_tem_line (tl_obj_key, tl_line_no, tl_line)";
    if (!selects_) head_ += L" VALUES (";
    // DB2 selects the constants from a table: the WHERE picks the object's own row, so a SELECT
    // gives one row per match and none when the object is absent.
    if (db2_) rowEnd_ = Format(L" FROM %skv_obj_object WHERE oo_obj_key = %d", schemaPrefix, objectKey);
    if (repositoryType == DatabaseType::Oracle) rowEnd_ = L" FROM DUAL";
    Start();
  }

  void AddRow(std::int32_t lineNumber, std::wstring_view line, bool final) {
    const std::wstring value = DoubleSingleQuotesInData(line);
    std::wstring row;
    if (selects_) {
      const bool first = rows_ == 0;
      row = Format(first || final ? L" SELECT %d,%d,'" : L" UNION ALL  SELECT %d,%d,'", key_, lineNumber);
      // A final row that is not the first still has to be joined with UNION ALL; alone it keeps
      // the plain SELECT.
      if (final && !first) row = Format(L" UNION ALL SELECT %d,%d,'", key_, lineNumber);
      row += value + L"'" + rowEnd_;
    } else {
      row = Format(L"%s%d,%d,'", head_, key_, lineNumber) + value + L"')";
      if (!final) row += terminator_ + L"\r\n";
    }
    const bool tooLong = 2 * (batch_.size() + row.size()) > kBatchLimit;
    if (rows_ > 0 && (tooLong || (db2_ && lineNumber > kDb2LinesPerStatement))) {
      Send(false);
      // The row was made for a statement that already held one.
      if (selects_) {
        // Made again, the row starts with a plain SELECT; rows_ is now 0, so this call cannot send
        // again.
        AddRow(lineNumber, line, final);
        return;
      }
    }
    if (rows_ == 0) firstLine_ = lineNumber;
    batch_ += row;
    lastLine_ = lineNumber;
    ++rows_;
    if (final) batch_ += terminator_;
  }

  std::vector<TemplateLineBatch> Finish(bool endsWithFinalRow) {
    if (rows_ > 0) {
      // Statements of single rows already end with their terminator.
      if (selects_ && !endsWithFinalRow) batch_ += terminator_;
      Send(true);
    }
    return std::move(batches_);
  }

 private:
  void Start() {
    batch_ = selects_ ? head_ : L"";
    rows_ = 0;
  }

  void Send(bool final) {
    batches_.push_back({std::move(batch_), firstLine_, lastLine_, final});
    Start();
  }

  std::int32_t key_;
  std::wstring terminator_;
  bool selects_ = false;
  bool db2_ = false;
  std::wstring head_;
  std::wstring rowEnd_;
  std::wstring batch_;
  int rows_ = 0;
  std::int32_t firstLine_ = 0;
  std::int32_t lastLine_ = 0;
  std::vector<TemplateLineBatch> batches_;
};

}  // namespace

std::vector<TemplateLineBatch> BuildTemplateLineBatches(std::int32_t objectKey, std::wstring_view text,
                                                        std::int32_t repositoryType, const std::wstring& schemaPrefix,
                                                        const std::wstring& terminator) {
  BatchBuilder builder(objectKey, repositoryType, schemaPrefix, terminator);
  std::int32_t lineNumber = 0;
  // The text "a\nb " gives row 1 "a\n" and final row 2 "b".
  for (std::size_t end; (end = text.find(L'\n')) != std::wstring_view::npos;) {
    builder.AddRow(++lineNumber, text.substr(0, end + 1), false);
    text.remove_prefix(end + 1);
  }
  const std::wstring last = Platform::Trim(text);
  if (!last.empty()) builder.AddRow(++lineNumber, last, true);
  return builder.Finish(!last.empty());
}

}  // namespace Kelvarin
