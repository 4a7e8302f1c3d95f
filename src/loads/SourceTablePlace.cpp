#include "loads/SourceTablePlace.h"

#include <cstdint>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

bool IsNameBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool IsPlainNameCharacter(wchar_t c) {
  return Platform::IsAsciiWordCharacter(c) || c == L'$' || c == L'#' || static_cast<std::uint32_t>(c) > 0x7F;
}

// Reads a plain or quoted name at `at`, blanks before it skipped; nothing when none stands there.
std::optional<std::wstring> ReadName(std::wstring_view text, std::size_t& at) {
  while (at < text.size() && IsNameBlank(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  std::wstring name;
  if (text[at] != L'"') {
    while (at < text.size() && IsPlainNameCharacter(text[at])) name += text[at++];
    if (name.empty()) return std::nullopt;
    return name;
  }
  for (++at; at < text.size(); ++at) {
    if (text[at] != L'"') {
      name += text[at];
    } else if (at + 1 < text.size() && text[at + 1] == L'"') {
      name += text[++at];
    } else {
      ++at;
      if (name.empty()) return std::nullopt;
      return name;
    }
  }
  return std::nullopt;  // a quote left open
}

// The load's From as the messages show it.
std::wstring ShownFrom(const std::wstring& from) {
  return L"its From (" + Platform::EscapeControlCharacters(from) + L")";
}

const wchar_t kFromAloneWayOut[] = L"; the From alone says which schema is read (schema.table).";
// Where the From cannot tell and the load reads no lt_source_schema, the ways out its operator has.
const wchar_t kUntoldWayOutWithoutSchemaSetting[] =
    L"; this load reads no lt_source_schema, so only a From of one table's name says which schema is read "
    L"(schema.table, where a view may hold the list or join), or no column is looked up where none need be there "
    L"(lt_non_mandatory_ind other than Y).";

std::wstring JoinedNames(const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) joined += (joined.empty() ? L"" : L", ") + name;
  return Platform::EscapeControlCharacters(joined);
}

}  // namespace

std::optional<TableName> ReadTableName(std::wstring_view text, bool linked) {
  std::size_t at = 0;
  TableName name;
  std::optional<std::wstring> first = ReadName(text, at);
  if (!first) return std::nullopt;
  while (at < text.size() && IsNameBlank(text[at])) ++at;
  if (at < text.size() && text[at] == L'.') {
    ++at;
    std::optional<std::wstring> second = ReadName(text, at);
    if (!second) return std::nullopt;
    name.schema = std::move(first);
    name.table = std::move(*second);
    while (at < text.size() && IsNameBlank(text[at])) ++at;
  } else {
    name.table = std::move(*first);
  }
  if (at == text.size()) return name;
  // A database link's name follows its "@" to the end, whatever it holds.
  if (linked && text[at] == L'@' && !Platform::Trim(text.substr(at + 1)).empty()) return name;
  return std::nullopt;
}

SourceTablePlace PlaceOfSourceTable(const std::optional<std::wstring>& from, const std::wstring& table,
                                    bool linked) {
  if (!from) return {SourceTablePlace::Kind::Untold, L"", L"its select is the load statement"};
  const std::optional<TableName> name = ReadTableName(*from, linked);
  if (!name) return {SourceTablePlace::Kind::Untold, L"", ShownFrom(*from) + L" is not one table's name"};
  if (!Platform::EqualsNoCase(name->table, table)) {
    return {SourceTablePlace::Kind::Unqualified, L"", ShownFrom(*from) + L" names another table"};
  }
  if (!name->schema) return {SourceTablePlace::Kind::Unqualified, L"", ShownFrom(*from) + L" names no schema"};
  return {SourceTablePlace::Kind::Qualified, *name->schema, ShownFrom(*from) + L" names that schema"};
}

std::wstring OtherSourceSchemaRefusal(const std::wstring& named, const std::wstring& table, const std::wstring& schema,
                                      const std::wstring& where, const SourceTablePlace& place) {
  return L"lt_source_schema names " + Platform::EscapeControlCharacters(named) + L", but the load's select reads " +
         Platform::EscapeControlCharacters(table) + L" from " + Platform::EscapeControlCharacters(schema) + where +
         L", as " + place.said + kFromAloneWayOut;
}

std::wstring UntoldSourceSchemaRefusal(const std::wstring& table, const SourceTablePlace& place,
                                       const std::wstring& untoldDatabase, const std::vector<std::wstring>& schemas,
                                       bool named) {
  return L"The load's select reads " + Platform::EscapeControlCharacters(table) +
         L" from a schema that cannot be told, as " + place.said +
         (untoldDatabase.empty() ? L"" : L", " + untoldDatabase) + L" and the table stands in more than one schema (" +
         JoinedNames(schemas) + L")" +
         (named ? L"; the From (schema.table) or lt_source_schema says which schema is read."
                : kUntoldWayOutWithoutSchemaSetting);
}

std::wstring AbsentSourceTableRefusal(const std::wstring& table, const std::wstring& schema, const std::wstring& why,
                                      const std::vector<std::wstring>& holders) {
  const std::wstring shownTable = Platform::EscapeControlCharacters(table);
  const std::wstring where = holders.empty() ? L"no schema of the source holds it."
                                             : L"it stands in " + JoinedNames(holders) + L".";
  if (schema.empty()) {
    return L"The load's select reads " + shownTable + L" from a schema that cannot be told, as " + why + L"; " + where;
  }
  const std::wstring shownSchema = L"\"" + Platform::EscapeControlCharacters(schema) + L"\"";
  return L"The load's select reads " + shownTable + L" from " + shownSchema + L", as " + why +
         L", but the source holds no table " + shownTable + L" in " + shownSchema + L"; " + where;
}

}  // namespace Kelvarin
