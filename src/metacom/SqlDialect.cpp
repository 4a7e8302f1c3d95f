/*
 * Rewrites the dialect tokens of a SQL text into the forms of one database type. The type picks a
 * row of plain replacements, and a loop then substitutes these and the typed nulls until a pass
 * leaves the text as it was.
 */
#include "metacom/SqlDialect.h"

#include <string_view>

#include "metacom/EnumerationTexts.h"
#include "metacom/MetadataSettings.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kNullStart = L"%KVNULL(";
constexpr std::wstring_view kNullEnd = L")%";

struct DialectForms {
  std::wstring_view now, substring, coalesce, length;
};

DialectForms FormsOf(std::int32_t databaseType) {
  switch (databaseType) {
    case DatabaseType::SqlServer: return {L"getdate()", L"substring", L"coalesce", L"len"};
    case DatabaseType::Db2: return {L"current timestamp", L"substr", L"coalesce", L"length"};
    case DatabaseType::Teradata: return {L"current_timestamp", L"substr", L"coalesce", L"character_length"};
    // Unlike coalesce, Oracle's nvl takes exactly two arguments, so a text using %KVCOALESCE% must
    // pass two to work on every type.
    case DatabaseType::Oracle: return {L"sysdate", L"substr", L"nvl", L"length"};
    default: return {L"current_timestamp", L"substr", L"coalesce", L"length"};
  }
}

}  // namespace

std::wstring ApplySqlDialect(std::wstring text, std::int32_t databaseType) {
  using Platform::Replace;
  // Resolved before anything else, since both the forms and the DB2 test further down need the
  // real type.
  if (databaseType == kRepositoryDatabaseType) databaseType = GetMetadataSettings().repositoryType;
  const DialectForms forms = FormsOf(databaseType);

  // Each pass settles the plain tokens and one distinct typed null; the text only shrinks in
  // typed-null tokens, so the passes end.
  while (true) {
    const std::wstring before = text;

    std::wstring nullType;
    std::size_t start = text.find(kNullStart);
    if (start != std::wstring::npos) {
      std::size_t typeStart = start + kNullStart.size();
      // The end is the first ")%", so a type with its own parentheses survives:
      // "%KVNULL(decimal(10,2))%" yields "decimal(10,2)".
      std::size_t end = text.find(kNullEnd, typeStart);
      if (end != std::wstring::npos) nullType = text.substr(typeStart, end - typeStart);
    }

    text = Replace(text, L"%KVNOW%", forms.now);
    text = Replace(text, L"%KVSUBSTRING%", forms.substring);
    text = Replace(text, L"%KVCOALESCE%", forms.coalesce);
    text = Replace(text, L"%KVLENGTH%", forms.length);
    if (!nullType.empty()) {
      std::wstring token = std::wstring(kNullStart) + nullType + std::wstring(kNullEnd);
      // On DB2 that type gives "cast(null as decimal(10,2))"; elsewhere it is dropped.
      text = Replace(text, token, databaseType == DatabaseType::Db2 ? L"cast(null as " + nullType + L")" : L"NULL");
    }

    if (Platform::EqualsNoCase(before, text)) return text;
  }
}

}  // namespace Kelvarin
