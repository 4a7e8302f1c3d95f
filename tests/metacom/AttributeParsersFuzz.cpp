// Attribute and option texts come from the repository, written by other tools: any text must
// parse without fault, and the parsers' own promises must hold for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "metacom/AttributeOptions.h"
#include "metacom/ColumnAttributes.h"
#include "metacom/ConnectionAttributes.h"
#include "metacom/EnvironmentToken.h"
#include "metacom/ForwardedLogLine.h"
#include "metacom/HadoopConnectionAttributes.h"
#include "metacom/LoadTableAttributes.h"
#include "metacom/PasswordUnscrambler.h"
#include "metacom/SqlDialect.h"
#include "metacom/TableStorageOptions.h"
#include "metacom/TargetAttributes.h"
#include "platform/Environment.h"
#include "platform/Text.h"

namespace {

using namespace Kelvarin;

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzItemReaders(std::wstring_view text) {
  for (std::wstring_view key : {std::wstring_view(L"A"), std::wstring_view(L"Notes~"), std::wstring_view(L"")}) {
    HasAttributeKey(text, key);
    HasAttributeFlag(text, key);
    GetAttributeNumber(text, key, -1);
    AttributeItem item = FindAttributeItem(text, key);
    if (item.Found()) {
      Check(item.valueStart >= 0 && item.valueLength >= 0);
      Check(static_cast<std::size_t>(item.valueStart) + static_cast<std::size_t>(item.valueLength) <= text.size());
    }
    GetAttributeValue(text, key, L"");
    for (std::size_t width : {2u, 3u, 4u}) {
      if (auto value = GetFixedWidthValue(text, key, width)) Check(value->size() <= text.size());
    }
    GetDelimitedValue(text, key);
  }
}

void FuzzLoadTable(const std::wstring& text, std::uint8_t selector) {
  structKvlLoadTable loadTable;
  loadTable.loadOptions = text;
  loadTable.loadKind = selector % 16;
  loadTable.targetDatabaseType = selector % 14;
  loadTable.sourceConnectionTypeLetter = selector & 0x80 ? L"H" : L"D";
  Check(ParseLoadTableAttributes(loadTable));
  GetLoadKind(text, text.substr(text.size() / 2), selector & 1);
}

void FuzzConnection(const std::wstring& text, std::uint8_t selector) {
  structKvlConnection connection;
  connection.connectionType = selector % 9;
  connection.workingDatabaseType = selector % 14;
  connection.name = text.substr(0, 8);
  connection.attributeValues.attributes = text;
  connection.connectStrings.connectString = text;
  connection.credentials.authentication = text;
  connection.credentials.extractPassword = text.substr(text.size() / 2);
  std::wstring error;
  if (!ParseCredentialAttributes(connection.credentials, error)) Check(!error.empty());
  ParseConnectionAttributes(connection);
  Check(GetConnectionAttributeValue(text, L"Notes~", L"").size() <= text.size());
  // Judged by one walk: a list is marked, or where it holds the mark's text, every place of it is
  // explained by the item that holds it or the damage before it.
  const DataWarehouseMark mark = ReadDataWarehouseMark(text);
  Check(mark.marked == HasDataWarehouseMark(text) && mark.marked == connection.attributeValues.isDataWarehouse);
  Check(!mark.marked || !mark.whyNot);
  Check(!mark.whyNot || mark.whyNot->find(L" is no item") == std::wstring::npos);
  ParseConnectStrings(connection.connectStrings);
  DecryptPassword(text);
}

void FuzzOtherAttributes(const std::wstring& text) {
  TargetAttributes target;
  target.attributes = text;
  ParseTargetAttributes(target);
  TableStorageOptions storage;
  storage.attributes = text;
  ParseTableStorageOptions(storage);
  ParseColumnAttributes(text);
  std::map<std::wstring, std::wstring> pairs;
  std::wstring error;
  ParseHadoopConnectionAttributes(text, pairs, error);
  for (std::int32_t type : {2, 3, 4, 5}) ApplySqlDialect(text, type);
  std::wstring reference = text;
  TranslateEnvironmentToken(reference);
}

// Message lines of statements run on targets.
void FuzzForwardedLogLine(const std::wstring& text) {
  if (auto row = ParseForwardedLogLine(text)) Check(row->status.size() <= 1);
  ParseForwardedLogLine(L"KvWrkError:" + text);
  ParseForwardedLogLine(L"KvWrkTask:" + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  // With and without a scrambling key: both ways must end in a value or a clear failure.
  Platform::SetChildEnvironmentVariable(L"KVL_SCRAMBLE_KEY", selector & 0x40 ? L"fuzzing key of 32 characters...." : L"");
  const std::wstring text = Platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  FuzzItemReaders(text);
  FuzzLoadTable(text, selector);
  FuzzConnection(text, selector);
  FuzzOtherAttributes(text);
  FuzzForwardedLogLine(text);
  return 0;
}
