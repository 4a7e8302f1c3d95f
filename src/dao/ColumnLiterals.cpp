/*
 * Turns a list of column and literal pairs into the text of INSERT and UPDATE statements, and
 * derives changed copies of such a list. Literals go into the text as they are, so the caller must
 * already have quoted and escaped them. An item's position alone decides its separator, which
 * keeps the two INSERT lists in step.
 */
#include "dao/ColumnLiterals.h"

#include <algorithm>
#include <stdexcept>

namespace Kelvarin::Dao {
namespace {

// The separator and prefix in front of the item at `index`.
std::wstring Lead(std::size_t index, std::wstring_view prefix) {
  return (index == 0 ? std::wstring() : std::wstring(L", ")) + std::wstring(prefix);
}

}  // namespace

InsertLists ToInsertLists(const ColumnLiterals& columns, std::wstring_view prefix) {
  InsertLists lists;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    lists.columns += Lead(i, prefix) + columns[i].name;
    lists.values += Lead(i, prefix) + columns[i].literal;
  }
  return lists;
}

std::wstring AssignmentList(const ColumnLiterals& columns, std::wstring_view prefix) {
  std::wstring list;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    list += Lead(i, prefix) + columns[i].name + L" = " + columns[i].literal;
  }
  return list;
}

ColumnLiterals WithoutColumns(const ColumnLiterals& columns, std::initializer_list<std::wstring_view> left) {
  ColumnLiterals kept;
  for (const ColumnLiteral& column : columns) {
    if (std::find(left.begin(), left.end(), column.name) == left.end()) kept.push_back(column);
  }
  return kept;
}

ColumnLiterals VersionedColumns(std::wstring_view versionColumn, std::int32_t versionNo, ColumnLiterals columns) {
  // `columns` is taken by value, so a list the caller passes without moving it stays as it was.
  columns.insert(columns.begin(), {std::wstring(versionColumn), std::to_wstring(versionNo)});
  return columns;
}

const std::wstring& LiteralOf(const ColumnLiterals& columns, std::wstring_view name) {
  // The first match wins if a name occurs twice. The result refers into `columns`, so that list
  // must outlive it.
  for (const ColumnLiteral& column : columns) {
    if (column.name == name) return column.literal;
  }
  throw std::logic_error("no column of that name");
}

}  // namespace Kelvarin::Dao
