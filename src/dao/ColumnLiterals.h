#pragma once
// The written columns of an insert or update, each with the literal its statement writes into it
// (QuoteSqlString, a decimal, a quoted timestamp, an expression), in the statement's order: they
// give the column list and the value list of an INSERT and the SET list of an UPDATE.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Dao {

struct ColumnLiteral {
  std::wstring name;
  std::wstring literal;
};

using ColumnLiterals = std::vector<ColumnLiteral>;

struct InsertLists {
  std::wstring columns;  // prefix + name of each column, joined with ", "
  std::wstring values;   // prefix + literal of each column, joined with ", "
};

// Both lists are empty when there is no column. `prefix` is the statement's layout text before
// each item (for example a newline and four blanks).
InsertLists ToInsertLists(const ColumnLiterals& columns, std::wstring_view prefix = {});
// prefix + "name = literal" of each column, joined with ", "; empty when there is no column.
std::wstring AssignmentList(const ColumnLiterals& columns, std::wstring_view prefix = L"    ");
// The columns not named in `left`, in their order.
ColumnLiterals WithoutColumns(const ColumnLiterals& columns, std::initializer_list<std::wstring_view> left);
// The row of a version table: the version number (in `versionColumn`) in front of the columns of
// the table it keeps versions of.
ColumnLiterals VersionedColumns(std::wstring_view versionColumn, std::int32_t versionNo, ColumnLiterals columns);
// The literal of the named column (a logic error when there is none).
const std::wstring& LiteralOf(const ColumnLiterals& columns, std::wstring_view name);

}  // namespace Kelvarin::Dao
