#pragma once
// Inserts and updates of tables with many columns that a caller may or may not set. The caller
// passes one record with a std::optional member per settable column; a column table lists, in
// column order, each column's name and the function that turns the record's member into the
// column's SQL value text (nothing when the member is empty). The list builders write only the
// columns that are set.
//
// Also here: the constants of the repository's column tables that several families share.

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dao/ColumnLiterals.h"

namespace Kelvarin::Dao {

template <typename Record>
using OptionalColumnValue = std::function<std::optional<std::wstring>(const Record&)>;

template <typename Record>
using OptionalColumnTable = std::vector<std::pair<std::wstring, OptionalColumnValue<Record>>>;

// A text member, formatted by `format` (the tables pass QuoteSqlString).
template <typename Record>
OptionalColumnValue<Record> OptionalColumn(std::optional<std::wstring> Record::*member,
                                           std::function<std::wstring(const std::wstring&)> format) {
  return [member, format = std::move(format)](const Record& record) -> std::optional<std::wstring> {
    const std::optional<std::wstring>& value = record.*member;
    if (!value.has_value()) return std::nullopt;
    return format(*value);
  };
}

// An integer member, in decimal.
template <typename Record>
OptionalColumnValue<Record> OptionalColumn(std::optional<std::int32_t> Record::*member) {
  return [member](const Record& record) -> std::optional<std::wstring> {
    const std::optional<std::int32_t>& value = record.*member;
    if (!value.has_value()) return std::nullopt;
    return std::to_wstring(*value);
  };
}

// `start`, then for each element of the range the separator and the element.
template <typename Iterator>
std::wstring JoinWithSeparator(Iterator first, Iterator last, std::wstring start, std::wstring_view separator) {
  for (; first != last; ++first) {
    start += separator;
    start += *first;
  }
  return start;
}

// The set columns with their value texts, in table order.
template <typename Record>
ColumnLiterals SetOptionalColumns(const OptionalColumnTable<Record>& table, const Record& record) {
  ColumnLiterals columns;
  for (const auto& [name, value] : table) {
    std::optional<std::wstring> text = value(record);
    if (text.has_value()) columns.push_back({name, std::move(*text)});
  }
  return columns;
}

// The insert lists of the set columns; both are empty when no member is set. `prefix` is the
// statement's layout text before each item (for example a newline and four blanks).
template <typename Record>
InsertLists BuildOptionalColumnInsertLists(std::wstring_view prefix, const OptionalColumnTable<Record>& table,
                                           const Record& record) {
  return ToInsertLists(SetOptionalColumns(table, record), prefix);
}

// The SET list "prefix + name = value" of each set column; empty when no member is set (the
// caller then runs no update at all).
template <typename Record>
std::wstring BuildOptionalColumnUpdateList(std::wstring_view prefix, const OptionalColumnTable<Record>& table,
                                           const Record& record) {
  return AssignmentList(SetOptionalColumns(table, record), prefix);
}

// The table the source-mapping parent queries join.
inline constexpr std::wstring_view SourceMappingTabTableName = L"kv_source_mapping_tab";

// Each repository column table ("KV_DIM_COL") with the object types whose columns it holds,
// ordered by plain character comparison of the keys.
const std::map<std::wstring, std::vector<std::int32_t>>& ColumnTableObjectTypes();

}  // namespace Kelvarin::Dao
