/*
 * Quotes names for Teradata and finds the first that quoting cannot keep on one line.
 */
#include "loads/UtilityScriptNames.h"

#include "platform/Text.h"

namespace Kelvarin {

std::wstring QuoteTeradataTableName(std::wstring_view database, std::wstring_view table) {
  // Each part is quoted before the dot joins them: sales and a.b give "sales"."a.b", still two
  // parts.
  return (database.empty() ? L"" : QuoteTeradataName(database) + L".") + QuoteTeradataName(table);
}

std::optional<std::wstring> LineBreakRefusal(const std::vector<ScriptName>& names) {
  for (const ScriptName& name : names) {
    if (name.value.find_first_of(L"\r\n") == std::wstring_view::npos) continue;
    return L"The " + std::wstring(name.what) + L" \"" + Platform::EscapeControlCharacters(name.value) +
           L"\" holds a line break, which would stand on a line of its own in the utility's script: nothing is "
           L"written or run.";
  }
  return std::nullopt;
}

}  // namespace Kelvarin
