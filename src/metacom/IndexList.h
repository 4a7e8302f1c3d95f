#pragma once
// The indexes a task drops or builds for one table (or one index by its key), in fetch order.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvarin {

struct IndexList {
  std::int32_t key = 0;    // input: an object key, or an index key when only that index is wanted
  std::int32_t count = 0;  // entries filled; each read starts the arrays afresh
  std::vector<std::uint32_t> keys;
  std::vector<std::wstring> names;
  std::vector<std::uint8_t> preDropFlags;  // 1 when the index's pre-drop flag is "Y"
};

}  // namespace Kelvarin
