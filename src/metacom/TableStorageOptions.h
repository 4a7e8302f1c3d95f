#pragma once
// The storage option text of a table and the values parsed from it.

#include <cstdint>
#include <string>

namespace Kelvarin {

struct TableStorageOptions {
  std::wstring attributes;  // the text itself
  std::int32_t varDecimal = 0;
  std::int32_t isVolatile = 0;
  std::int32_t append = 0;
  std::int32_t compress = 0;
  std::wstring indexBuildLog;
  std::wstring dataCompression;
  std::wstring orientation;
  std::int32_t compressionLevel = 0;  // read only for ZLIB compression
  std::wstring sequenceOption;
  std::int32_t isPartitioned = 0;
};

// Resets every member but `attributes`, then reads `attributes` into them. A yes/no item is
// set when its value starts with "TR" (case-sensitive).
void ParseTableStorageOptions(TableStorageOptions& options);

}  // namespace Kelvarin
