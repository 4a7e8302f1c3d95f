#pragma once
// The attribute text of a column row and the values read from it.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvarin {

struct ColumnAttributes {
  bool manualJoin = false;          // "MANUAL_JOIN;": the column's join was set by hand
  std::wstring characterSet;        // "CSET=", trimmed
  bool isPartitionColumn = false;   // "KvPartFlag~;"
  std::int32_t clusterPosition = 0;      // "KvClust~="
  std::int32_t clusterSortPosition = 0;  // "KvClustSort~="
  std::int32_t skew = 0;                 // "KvSkew~="
};

ColumnAttributes ParseColumnAttributes(std::wstring_view text);

// The "CSET=" value (four-digit length, one separator, value), trimmed; empty when absent.
std::wstring GetCharacterSet(std::wstring_view text);

}  // namespace Kelvarin
