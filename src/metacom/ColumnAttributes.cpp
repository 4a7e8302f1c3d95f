/*
 * Reads a column's attribute text one key at a time, each searched from the start, so the order of
 * items does not matter.
 */
#include "metacom/ColumnAttributes.h"

#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {

ColumnAttributes ParseColumnAttributes(std::wstring_view text) {
  ColumnAttributes column;
  column.manualJoin = HasAttributeFlag(text, L"MANUAL_JOIN");
  column.characterSet = GetCharacterSet(text);
  column.isPartitionColumn = HasAttributeFlag(text, L"KvPartFlag~");
  // The "~" ends the key, so this search does not match inside "KvClustSort~=".
  column.clusterPosition = GetAttributeNumber(text, L"KvClust~", 0);
  column.clusterSortPosition = GetAttributeNumber(text, L"KvClustSort~", 0);
  column.skew = GetAttributeNumber(text, L"KvSkew~", 0);
  return column;
}

std::wstring GetCharacterSet(std::wstring_view text) {
  return Platform::Trim(GetFixedWidthValue(text, L"CSET=", 4).value_or(L""));
}

}  // namespace Kelvarin
