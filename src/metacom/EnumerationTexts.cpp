/*
 * Translates stored codes into numbers and display texts, and for action indicators and connection
 * types back again. The functions share no changing state; only the two connection type
 * conversions meet, reading one letter table from opposite sides. The codes sit in switches, in
 * arrays indexed by the code or in maps searched by the whole text, each with its own answer for a
 * code it does not know. Two functions do more than look up: the distribution name also weighs
 * database and object type, and the identity clean-up edits a type's text.
 */
#include "metacom/EnumerationTexts.h"

#include <array>
#include <map>

#include "metacom/ObjectTypes.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// Index = connection type code.
constexpr std::array<std::wstring_view, 9> kConnectionTypeLetters = {L"", L"D", L"O", L"U", L"W",
                                                                     L"M", L"A", L"H", L"Z"};

}  // namespace

std::int32_t GetActionIndicatorCode(std::wstring_view text) {
  if (text == L"A") return 1;
  if (text == L"B") return 2;
  return 0;
}

std::wstring GetActionIndicatorText(std::int32_t code) {
  switch (code) {
    case 1: return L"A";
    case 2: return L"B";
    default: return {};
  }
}

std::int32_t GetConnectionTypeCode(std::wstring text) {
  const wchar_t first = Platform::FirstCharacter(text);
  // Entry 0 is an empty text, whose front() would be undefined, so the search starts at 1.
  for (std::int32_t code = 1; code < static_cast<std::int32_t>(kConnectionTypeLetters.size()); ++code) {
    if (kConnectionTypeLetters[code].front() == first) return code;
  }
  return ConnectionType::None;
}

std::wstring GetConnectionTypeLetter(std::int32_t code) {
  // Both ends are checked before the index is used; 0 passes and gives the empty entry.
  if (code < 0 || code >= static_cast<std::int32_t>(kConnectionTypeLetters.size())) return {};
  return std::wstring(kConnectionTypeLetters[code]);
}

std::wstring GetConnectionTypeName(std::int32_t code) {
  switch (code) {
    case ConnectionType::Database: return L"Database";
    case ConnectionType::Odbc: return L"ODBC";
    case ConnectionType::UnixLinux: return L"UNIX/Linux";
    case ConnectionType::Windows: return L"Windows";
    case ConnectionType::AnalysisServer2005: return L"Microsoft Analysis Server 2005+";
    case ConnectionType::AnalysisServer2000: return L"Analysis Server 2000";
    case ConnectionType::Hadoop: return L"Hadoop\u00AE";
    case ConnectionType::ConfiguredSource: return std::wstring(kConfiguredSourceConnectionName);
    default: return {};
  }
}

std::wstring GetDatabaseTypeName(std::int32_t code) {
  switch (code) {
    case DatabaseType::Local: return L"(local)";
    case DatabaseType::Other: return L"Other";
    case DatabaseType::SqlServer: return L"SQL Server";
    case DatabaseType::Db2: return L"DB2";
    case DatabaseType::Teradata: return L"Teradata";
    case DatabaseType::Oracle: return L"Oracle";
    case DatabaseType::Netezza: return L"Netezza";
    case DatabaseType::Greenplum: return L"Greenplum";
    case DatabaseType::Hive: return L"Hive";
    case DatabaseType::Multidimensional: return L"Multidimensional";
    case DatabaseType::ParAccel: return L"ParAccel";
    case DatabaseType::Pdw: return L"PDW";
    case DatabaseType::Tabular: return L"Tabular";
    // The asterisk keeps this display text different from the bare kCustomDatabaseTypeName.
    case DatabaseType::Custom: return std::wstring(kCustomDatabaseTypeName) + L"*";
    default: return L"Unknown";
  }
}

std::wstring GetFrequencyName(std::int32_t code) {
  // The position is the code: 2 is Monday, 8 Sunday and 10 End Month, so a name put in between
  // would shift those after it.
  static constexpr std::array<std::wstring_view, 11> kNames = {
      L"Never",    L"Daily",  L"Monday",   L"Tuesday",     L"Wednesday", L"Thursday",
      L"Friday",   L"Saturday", L"Sunday", L"Start Month", L"End Month"};
  if (code < 0 || code >= static_cast<std::int32_t>(kNames.size())) return L"Unknown Frequency";
  return std::wstring(kNames[code]);
}

std::wstring GetStatisticsKindName(std::int32_t code) {
  switch (code) {
    case 11: return L"Analyze";
    case 12: return L"Quick Analyze";
    case 14: return L"Quick Statistics";
    default: return L"Statistics";
  }
}

std::int32_t LookupSqlServerVersionByYear(const std::wstring& year) {
  static const std::map<std::wstring, std::int32_t> versions{
      {L"2012", 11}, {L"2014", 12}, {L"2016", 13}, {L"2017", 14}, {L"2019", 15}};
  const auto found = versions.find(year);
  return found == versions.end() ? 0 : found->second;
}

void GetTaskStatusName(std::wstring_view status, std::int32_t& number, std::wstring& name,
                       std::int32_t completionFlag) {
  // Cleared first because the default branch sets only the name.
  number = 0;
  switch (Platform::FirstCharacter(status)) {
    case L'H': number = 1; name = L"On Hold"; break;
    case L'W': number = 2; name = L"Waiting"; break;
    case L'P': number = 3; name = L"Pending"; break;
    case L'B': number = 4; name = L"Blocked"; break;
    case L'R': number = 5; name = L"Running"; break;
    case L'F': number = 6; name = L"Failed"; break;
    // Both numbers carry the same name, so only the number tells them apart.
    case L'C': number = completionFlag >= 1 ? 10 : 7; name = L"Completed"; break;
    case L'G': number = 8; name = L"Failed - Aborted"; break;
    case L'E': number = 9; name = L"Error Completion"; break;
    default: name = std::wstring(status); break;
  }
}

// The tests run from the particular to the general. A letter that none of them takes, such as an
// empty one, gives "Random (Round-Robin)" outside PDW. On PDW the object type decides: a fact
// table gives "Hash", a type outside the list below "Replicate".
std::wstring GetDistributionName(std::int32_t databaseType, std::int32_t objectType, std::wstring_view distribution) {
  const bool onPdw = databaseType == DatabaseType::Pdw;
  if (distribution == L"N" && databaseType == DatabaseType::Netezza) return L"Netezza Designated";
  if (distribution == L"E" && onPdw) return L"Round_Robin";
  if (distribution == L"R") return onPdw ? L"Replicate" : L"Random (Round-Robin)";
  if (distribution == L"H") return L"Hash";
  if (!onPdw) return L"Random (Round-Robin)";
  // The range leans on the numeric order of the object type codes: a code added between DataStore
  // and Custom2 counts as hashed too.
  const bool hashed = objectType == ObjectType::FactTable || objectType == ObjectType::Aggregate ||
                      (objectType >= ObjectType::DataStore && objectType <= ObjectType::Custom2);
  return hashed ? L"Hash" : L"Replicate";
}

// Cuts the text at the clause words and then turns serial types into plain integers: "numeric(10)
// IDENTITY(1,1)" gives "numeric(10)", "bigserial" gives "bigint".
std::wstring NormaliseIdentityDataType(std::wstring_view dataType) {
  std::wstring text(dataType);
  // Upper-casing keeps every character in its place, so positions carry over.
  for (std::wstring_view clause : {std::wstring_view(L"GENERATED"), std::wstring_view(L"IDENTITY")}) {
    // Worked out anew in each turn, as the one before may have shortened the text.
    std::size_t at = Platform::ToUpper(text).find(clause);
    if (at != std::wstring::npos) text.erase(at);
  }
  const std::wstring upper = Platform::ToUpper(text);
  if (upper.find(L"SERIAL") != std::wstring::npos) {
    // Both SERIAL and BIGSERIAL hold an I, so its case decides that of the answer: "Serial" gives
    // "integer".
    const bool capitals = text.find(L'I') != std::wstring::npos;
    if (upper.find(L"BIG") != std::wstring::npos) return capitals ? L"BIGINT" : L"bigint";
    return capitals ? L"INTEGER" : L"integer";
  }
  return Platform::TrimRight(text);
}

std::int32_t LookupSsisVersionByName(const std::wstring& name) {
  static const std::map<std::wstring, std::int32_t> versions{
      {L"SSIS 2005", 9},  {L"SSIS 2008", 10}, {L"SSIS 2012", 11}, {L"SSIS 2014", 12},
      {L"SSIS 2016", 13}, {L"SSIS 2017", 14}, {L"SSIS 2019", 15}};
  const auto found = versions.find(name);
  return found == versions.end() ? 0 : found->second;
}

}  // namespace Kelvarin
