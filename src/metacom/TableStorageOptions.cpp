/*
 * Reads a table's storage options out of the attribute text that the same struct carries; absent
 * items end as 0 or an empty string.
 */
#include "metacom/TableStorageOptions.h"

#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

std::int32_t ReadYes(std::wstring_view text, std::wstring_view key) {
  std::optional<std::wstring> value = GetDelimitedValue(text, key);
  return value && value->starts_with(L"TR") ? 1 : 0;
}

}  // namespace

void ParseTableStorageOptions(TableStorageOptions& o) {
  // Moved aside so that the reset on the next line does not lose it; the view below is taken only
  // after it is back in place.
  std::wstring attributes = std::move(o.attributes);
  o = TableStorageOptions{};
  o.attributes = std::move(attributes);
  const std::wstring_view text = o.attributes;

  o.isPartitioned = HasAttributeText(text, L"IsPartitioned;") ? 1 : 0;
  o.varDecimal = ReadYes(text, L"vardecimal=");
  o.dataCompression = GetDelimitedValue(text, L"datacompression=").value_or(L"");
  o.compress = ReadYes(text, L"compress=");
  // The level stays 0 for any other compression, even when the text holds "compressionlevel=".
  if (Platform::EqualsNoCase(o.dataCompression, L"ZLIB")) {
    if (auto level = GetDelimitedValue(text, L"compressionlevel=")) o.compressionLevel = ReadAttributeNumber(*level);
  }
  o.append = ReadYes(text, L"Append=");
  o.isVolatile = ReadYes(text, L"Volatile=");
  o.indexBuildLog = GetFixedWidthValue(text, L"IndexBuildLog=", 4).value_or(L"");
  o.orientation = GetDelimitedValue(text, L"orientation=").value_or(L"");
  o.sequenceOption = GetFixedWidthValue(text, L"SeqOption=", 2).value_or(L"");
}

}  // namespace Kelvarin
