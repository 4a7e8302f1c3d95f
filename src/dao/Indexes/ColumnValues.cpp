/*
 * Writes column assignments as the text pieces of INSERT and UPDATE statements. All lists run
 * through one joining helper in the order of the assignments, so names and values made from the
 * same list match by position.
 */
#include "dao/Indexes/ColumnValues.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

template <typename Item>
std::wstring JoinItems(const ColumnAssignments& columns, Item item) {
  std::wstring joined;
  for (const ColumnAssignment& column : columns) {
    // The separator goes before every item but the first, and an empty list gives an empty string.
    if (!joined.empty()) joined += L", ";
    joined += item(column);
  }
  return joined;
}

}  // namespace

std::wstring SqlLiteral(const ColumnValue& value, LiteralForm form) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    // The number 5 becomes 5, or '5' with quoteNumbers.
    return form.quoteNumbers ? L"'" + std::to_wstring(*number) + L"'" : std::to_wstring(*number);
  }
  if (const auto* text = std::get_if<std::wstring>(&value)) return QuoteSqlString(*text);
  // Only the timestamp alternative is left here, so std::get finds its type.
  return L"'" + TimestampToSqlText(std::get<SQL_TIMESTAMP_STRUCT>(value), form.fractionDigits) + L"'";
}

std::wstring ColumnNameList(const ColumnAssignments& columns) {
  return JoinItems(columns, [](const ColumnAssignment& column) { return std::wstring(column.column); });
}

std::wstring ValueList(const ColumnAssignments& columns, LiteralForm form) {
  return JoinItems(columns, [&](const ColumnAssignment& column) { return SqlLiteral(column.value, form); });
}

std::wstring SetList(const ColumnAssignments& columns, LiteralForm form, const std::wstring& prefix) {
  return JoinItems(columns, [&](const ColumnAssignment& column) {
    // With the prefix "t." a column a of value 5 gives "t.a = 5".
    return prefix + column.column + L" = " + SqlLiteral(column.value, form);
  });
}

}  // namespace Kelvarin::Dao
