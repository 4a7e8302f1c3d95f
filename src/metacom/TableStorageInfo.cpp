/*
 * Parses the attribute text of a table into ExtendedStorageAttributes by looking up one key after
 * another. The result is reset first, so nothing from an earlier parse survives, and some items
 * are read only when the flag they depend on is set.
 */
#include "metacom/TableStorageInfo.h"

#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {

void ParseExtendedStorageAttributes(std::wstring_view text, ExtendedStorageAttributes& a) {
  const auto value = [text](std::wstring_view key) { return GetAttributeValue(text, key, L""); };
  // `text` must not view a string inside `a`, because this reset happens before the text is read.
  a = ExtendedStorageAttributes{};
  a.text = std::wstring(text);
  a.external = HasAttributeFlag(text, L"KvExternal~");
  if (a.external) a.externalLocation = value(L"KvExtLocn~");
  a.clustered = HasAttributeFlag(text, L"KvClust~");
  if (a.clustered) a.bucketCount = GetAttributeNumber(text, L"KvClustBuck~", 0);
  a.skewed = HasAttributeFlag(text, L"KvSkew~");
  if (a.skewed) {
    a.skewStoredAsDirectories = HasAttributeFlag(text, L"KvSkewDir~");
    a.skewValues = value(L"KvSkewVal~");
  }
  a.firstRowIsHeader = HasAttributeFlag(text, L"KvFirstRowIsHeader~");
  a.tabularProcessingType = GetAttributeNumber(text, L"KvTabularProcessingType~", 0);
  a.tabularHidden = HasAttributeFlag(text, L"KvTabularHidden~");
  // The text marks the exception, so an absent flag means native.
  a.native = !HasAttributeFlag(text, L"KvNonNative~");
  a.storageFormat = value(L"KvStoreForm~");
  a.storageClass = value(L"KvStoreClass~");
  a.storageSerDeProperties = value(L"KvSCSerDeProp~");
  a.fileFormat = value(L"KvFileForm~");
  a.inputFormatClass = value(L"KvFFInClass~");
  a.outputFormatClass = value(L"KvFFOutClass~");
  a.fieldDelimiter = value(L"KvRFDelim~");
  a.escapeCharacter = value(L"KvRFEsc~");
  a.nullText = value(L"KvRFNul~");
  a.lineDelimiter = value(L"KvRFLineDel~");
  a.serDeName = value(L"KvRFSerDeName~");
  a.serDeProperties = value(L"KvRFSerDeProp~");
  a.rowProperties = value(L"KvRFRowProp~");
  // Names and values are paired by number from 1, and the first missing or empty name ends the
  // list: with names 1, 2 and 4 present, number 4 is never read.
  for (unsigned n = 1;; ++n) {
    std::wstring name = value(Platform::Format(L"KvTPN%u~", n));
    if (name.empty()) break;
    a.tableProperties[std::move(name)] = value(Platform::Format(L"KvTPV%u~", n));
  }
}

}  // namespace Kelvarin
