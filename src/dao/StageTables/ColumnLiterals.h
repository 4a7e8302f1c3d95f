#pragma once
// The stage tables' writes set (nearly) every column of a row: each column with the literal the
// statement writes into it, in column-map order, gives the lists of an INSERT and the assignments
// of an UPDATE.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dao/OptionalColumns.h"

namespace Kelvarin::Dao {

struct ColumnLiteral {
  std::wstring name;
  std::wstring literal;
};

using ColumnLiterals = std::vector<ColumnLiteral>;

// The column list and the value list of an INSERT, each joined with ", ".
OptionalColumnInsertLists ToInsertLists(const ColumnLiterals& columns);
// "    name = literal" of each column not named in `left`, joined with ", ".
std::wstring ToAssignments(const ColumnLiterals& columns, std::initializer_list<std::wstring_view> left);
// The literal of the named column (a logic error when there is none).
const std::wstring& LiteralOf(const ColumnLiterals& columns, std::wstring_view name);

}  // namespace Kelvarin::Dao
