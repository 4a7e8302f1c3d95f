/*
 * Builds the column lists of INSERT and UPDATE statements from pairs of name and literal. Literals
 * are inserted as they stand, so they must already be quoted.
 */
#include "dao/StageTables/ColumnLiterals.h"

#include <algorithm>
#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

OptionalColumnInsertLists ToInsertLists(const ColumnLiterals& columns) {
  OptionalColumnInsertLists lists;
  for (const ColumnLiteral& column : columns) {
    const wchar_t* separator = lists.columns.empty() ? L"" : L", ";
    lists.columns += separator + column.name;
    lists.values += separator + column.literal;
  }
  return lists;
}

std::wstring ToAssignments(const ColumnLiterals& columns, std::initializer_list<std::wstring_view> left) {
  ColumnLiterals set;
  for (const ColumnLiteral& column : columns) {
    if (std::find(left.begin(), left.end(), column.name) == left.end()) set.push_back(column);
  }
  return AssignmentList(set);
}

// The first column of that exact name wins. The result refers into `columns`, so it must not
// outlive that list.
const std::wstring& LiteralOf(const ColumnLiterals& columns, std::wstring_view name) {
  for (const ColumnLiteral& column : columns) {
    if (column.name == name) return column.literal;
  }
  throw std::logic_error("no column of that name");
}

}  // namespace Kelvarin::Dao
