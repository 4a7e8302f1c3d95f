#pragma once
// One entry of a row type's column map: which column to select, which of the row's value
// holders receives it and how large a buffer that holder allocates when the column is bound.
// A map lists the columns in select order; the statement binds them as columns 1, 2, ...
// The same map gives a query's SELECT list, so the selected and the bound order cannot differ.
// A map points into its row and must not outlive it; copying the vector copies the entries
// (the copy points at the same row members), and the vector frees itself.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvarin::Rdbms {

class IDataType;

struct ColumnBinding {
  std::wstring name;                  // as written in the SELECT list
  IDataType* value = nullptr;         // the row's holder; not owned
  std::uint64_t itemCount = 0;        // 1 for numbers, timestamps and one-character codes, else the text width
  std::int32_t mode = 0;              // second allocation argument; 0 refuses a value that does not fit
};

using ColumnBindings = std::vector<ColumnBinding>;

// The SELECT list: the names in map order joined with ", "; empty for an empty map.
std::wstring JoinColumnNames(const ColumnBindings& columns);

// Appends one entry per holder for the numbered columns prefix1, prefix2, ... (documentation
// and attribute texts), each bound `itemCount` wide.
template <typename Holders>
void AppendNumberedColumns(ColumnBindings& columns, const std::wstring& prefix, Holders& holders,
                           std::uint64_t itemCount) {
  int number = 0;
  for (auto& holder : holders) columns.push_back({prefix + std::to_wstring(++number), &holder, itemCount, 0});
}

}  // namespace Kelvarin::Rdbms
