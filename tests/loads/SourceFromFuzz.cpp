// A load's From, its select items and the names its catalog answers come from the repository and the
// source, written by other tools: any text must be read without fault, and the reader's own promises
// must hold for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "loads/SourceTablePlace.h"
#include "platform/Text.h"

namespace {

using namespace Kelvarin;

void Check(bool condition) {
  if (!condition) std::abort();
}

SourceNameCase::Rule RuleOf(std::uint8_t bits) { return static_cast<SourceNameCase::Rule>(bits & 3); }

}  // namespace

// The first byte chooses the names' rules and whether the From is linked; the text after it is the
// From, a line end, and the load column's table and column, split at the first tab.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::wstring text = Platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::size_t lineEnd = std::min(text.find(L'\n'), text.size());
  const std::wstring from = text.substr(0, lineEnd);
  const std::wstring item = lineEnd < text.size() ? text.substr(lineEnd + 1) : L"o";
  const std::size_t tab = std::min(item.find(L'\t'), item.size());
  const std::wstring table = item.substr(0, tab);
  const std::wstring column = tab < item.size() ? item.substr(tab + 1) : L"region";
  const bool linked = (selector & 0x10) != 0;
  const SourceNameCase names{RuleOf(selector), RuleOf(selector >> 2)};

  ReadTableName(from, linked);
  const SourceTablePlace place = SourceFrom(from, linked).PlaceOf(table, names);
  // Every place says why the select reads it there, and a schema is named only where the From names it.
  Check(!place.said.empty());
  Check((place.kind == SourceTablePlace::Kind::Qualified) == !place.schema.empty());
  Check(place.said.find(L'\n') == std::wstring::npos);
  if (place.kind == SourceTablePlace::Kind::Unaskable) return 0;

  // The catalog's names, the table's own among them in another letter case, answer the column.
  SourceColumnNames columns;
  columns.Add(column);
  columns.Add(Platform::ToUpper(column));
  columns.Add(table);
  const SqlName asked = ReadSelectItemName(column);
  const Platform::Lookup<Platform::Present> found = columns.Find(asked, place.table.text, names);
  if (found.IsFailed()) Check(found.Failure().find(L'\n') == std::wstring::npos);
  return 0;
}
