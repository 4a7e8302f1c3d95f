/*
 * Turns export settings into text: scripts for the export and the trigger file, the query that
 * measures the longest record, file names and compress arguments. It runs nothing itself. For the
 * delimited format, LongestRecordQuery and BuildFastExportScript share DelimitedColumnExpressions,
 * so the measured records are the ones exported. The two ScriptNames functions list names and
 * values with labels, using the same tests as the builders to leave out those that are not
 * written. A change to what a builder writes therefore needs a matching change in its list.
 */
#include "exports/FastExportScript.h"

#include <cwctype>

#include "metacom/SqlLiteral.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// For text that goes between single quotes in SQL; a quote inside it is doubled so that it does
// not end the literal.
std::wstring Literal(const std::wstring& text) { return DoubleSingleQuotesInData(text); }

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::wstring& text, std::wstring_view prefix) { return text.rfind(prefix, 0) == 0; }

constexpr std::size_t kSourceColumnWidth = 30;

// The source column padded with blanks to 30 characters; a longer one stays whole, as the other
// formats name it: cut, it would name another column or none.
std::wstring PaddedSourceColumn(const std::wstring& column) {
  std::wstring text = column;
  if (text.size() < kSourceColumnWidth) text.resize(kSourceColumnWidth, L' ');
  return text;
}

std::wstring Joined(const std::vector<std::wstring>& texts, std::wstring_view separator) {
  std::wstring text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += separator;
    text += texts[i];
  }
  return text;
}

// A length of 0 means unknown and gives 256, so the CAST always has a size to name.
std::int32_t CastLength(const ExportColumn& column) { return column.length == 0 ? 256 : column.length; }

// A header needs format D and an indicator other than empty or "N". An indicator besides "B" and
// "C" still writes one, with empty names between the delimiters.
bool WritesHeader(const FastExportInput& input) {
  return Platform::FirstCharacter(input.format) == L'D' && !input.headerIndicator.empty() &&
         input.headerIndicator != L"N";
}

// The name the header row gives a column: its display name ("B"), its name ("C"), else nothing.
const std::wstring& HeaderName(const FastExportInput& input, const ExportColumn& column) {
  static const std::wstring kNoName;
  return input.headerIndicator == L"B" ? column.displayName : input.headerIndicator == L"C" ? column.name : kNoName;
}

// A trigger value starting with "R" asks for the row count; any other is an SQL expression.
bool CountsRows(const std::wstring& value) { return StartsWith(value, L"R"); }

// The trigger delimiter stands in the script only when it is neither blank nor "|".
bool WritesTriggerDelimiter(const std::wstring& delimiter) {
  const std::wstring trimmed = Platform::Trim(delimiter);
  return !trimmed.empty() && trimmed != L"|";
}

// Codes come out in a fixed order, year to second, whatever order the token has: DDMMYYYY gives
// "%Y%m%d". A token without a known part gives an empty format.
std::wstring DateTokenFormat(const std::wstring& token) {
  std::wstring format;
  // YYYY is tested first because it also contains YY.
  if (token.find(L"YYYY") != std::wstring::npos) {
    format += L"%Y";
  } else if (token.find(L"YY") != std::wstring::npos) {
    format += L"%y";
  }
  const std::pair<const wchar_t*, const wchar_t*> parts[] = {
      {L"MM", L"%m"}, {L"DD", L"%d"}, {L"HH", L"%H"}, {L"MI", L"%M"}, {L"SS", L"%S"}};
  for (const auto& [part, code] : parts) {
    if (token.find(part) != std::wstring::npos) format += code;
  }
  return format;
}

}  // namespace

// Takes the length of character types from the parentheses and that of other types from a table by
// prefix: "varchar(20)" gives 20 and "decimal(10,2)" gives 19. An unknown type, missing
// parentheses or an unreadable number gives 0.
std::int32_t ExportColumnLength(const std::wstring& dataType) {
  std::wstring type = Platform::ToLower(dataType);
  type.erase(0, type.find_first_not_of(L' '));
  if (StartsWith(type, L"varchar") || StartsWith(type, L"char")) {
    const std::size_t open = type.find(L'(');
    if (open == std::wstring::npos) return 0;
    const std::size_t close = type.find(L')', open);
    const std::wstring number = type.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
    try {
      // Throws when there are no leading digits or the number is too large; both end as 0 in the
      // handler.
      return std::stoi(number);
    } catch (const std::exception&) {
      return 0;
    }
  }
  const std::pair<const wchar_t*, std::int32_t> lengths[] = {{L"integer", 11}, {L"smallint", 6}, {L"dec", 19},
                                                             {L"numeric", 19}, {L"date", 10},    {L"timestamp", 24}};
  for (const auto& [prefix, length] : lengths) {
    if (StartsWith(type, prefix)) return length;
  }
  return 0;
}

std::wstring ExpandExportNameTokens(std::wstring text, std::int32_t sequence, std::time_t when, bool keepEmptyTokens) {
  // Replacements never hold a "$", so the scan goes on after each one.
  for (std::size_t from = 0;;) {
    const std::size_t open = text.find(L'$', from);
    // A "$" without a partner is no token, so the rest of the name stays as it is.
    if (open == std::wstring::npos || open + 1 >= text.size()) return text;
    const std::size_t close = text.find(L'$', open + 1);
    if (close == std::wstring::npos) return text;
    const std::wstring token = text.substr(open + 1, close - open - 1);
    if (token.empty() && keepEmptyTokens) {
      from = close + 1;
      continue;
    }
    std::wstring value;
    // Tested before the dates, so a token holding SEQUENCE gives just the number:
    // "exp_$SEQUENCE$.dat" with 12 becomes "exp_12.dat". A token that is neither a sequence nor a
    // date is removed.
    if (token.find(L"SEQUENCE") != std::wstring::npos) {
      value = Format(L"%d", sequence);
    } else if (const std::wstring format = DateTokenFormat(token); !format.empty()) {
      value = Platform::FormatLocalTime(when, format);
      if (value.size() > 128) value.clear();
    }
    text = text.substr(0, open) + value + text.substr(close + 1);
    // Goes on just behind the replacement, since the text may have grown or shrunk.
    from = open + value.size();
  }
}

// Replaces a $...$ token containing EXPFILE with the data file, quoted to stay one shell word, and
// drops other tokens. A blank is added before each token, and text after the last pair is kept
// unchanged.
std::wstring ExpandCompressArguments(const std::wstring& arguments, const std::wstring& dataFile) {
  std::wstring result;
  std::wstring rest = arguments;
  while (true) {
    const std::size_t open = rest.find(L'$');
    if (open == std::wstring::npos || open + 1 >= rest.size()) break;
    const std::size_t close = rest.find(L'$', open + 1);
    if (close == std::wstring::npos) break;
    result += rest.substr(0, open) + L" ";
    if (rest.substr(open + 1, close - open - 1).find(L"EXPFILE") != std::wstring::npos) {
      result += Platform::QuoteForShell(dataFile);
    }
    rest = rest.substr(close + 1);
  }
  return result + rest;
}

// Formats D and W both fall to "text", as their columns are cast to characters.
std::wstring FastExportFormatWord(const std::wstring& format) {
  switch (Platform::FirstCharacter(format)) {
    case L'B': return L"binary";
    case L'F': return L"fastload";
    case L'U': return L"unformat";
    default: return L"text";
  }
}

// Gives one expression per column, each ending with the delimiter, the last column included. A
// NULL makes the whole concatenation NULL, so COALESCE supplies the fallback. With a double quote
// as enclosure and a comma as delimiter, abc becomes "abc", and a NULL becomes "",.
std::vector<std::wstring> DelimitedColumnExpressions(const FastExportInput& input) {
  const std::wstring delimiter = Literal(input.delimiter);
  const std::wstring enclosure = Literal(input.enclosure);
  std::vector<std::wstring> expressions;
  for (const ExportColumn& column : input.columns) {
    // Leaves two parentheses open, the outer one and that of COALESCE; both branches below close
    // them after the fallback value.
    const std::wstring value = L"(COALESCE(TRIM(CAST(" + PaddedSourceColumn(column.sourceColumn) +
                               Format(L" AS VARCHAR(%d)))", CastLength(column));
    if (Platform::ToUpper(Platform::Trim(column.dataType)).find(L"CHAR") != std::wstring::npos && !enclosure.empty()) {
      expressions.push_back(L"'" + enclosure + L"'||" + value + L"||'" + enclosure + L"'  ||'" + delimiter + L"','" +
                            enclosure + delimiter + L"'))");
    } else {
      expressions.push_back(value + L"  ||'" + delimiter + L"','" + delimiter + L"'))");
    }
  }
  return expressions;
}

// Measures the records the delimited script will cast, with the same table and condition; its
// maximum is the width that holds them all. Over no rows MAX gives NULL.
std::wstring LongestRecordQuery(const FastExportInput& input) {
  std::wstring query = L"SELECT MAX(CHAR(" + Joined(DelimitedColumnExpressions(input), L"||") + L"))" +
                       L" FROM   " + input.sourceTable;
  // The condition is added as it stands, so it must bring its own WHERE keyword.
  if (!input.condition.empty()) query += L"\n" + input.condition;
  return query + L";";
}

// The parts stand in the order the utility reads them: log table, options, session start, outfile,
// header, query, end. The record length matters for format D alone.
std::wstring BuildFastExportScript(const FastExportInput& input, std::int32_t recordLength) {
  std::wstring script =
      L".Logtable " + QuoteTeradataTableName(input.workDatabase, input.sourceShortName + L"_e1") + L";\n";
  std::wstring options = Platform::TrimRight(input.options);
  if (!options.empty()) {
    // With a final semicolon ensured, the loop also catches the last option: "a;b" gives the lines
    // "a;" and "b;".
    if (options.back() != L';') options += L";";
    std::size_t start = 0;
    for (std::size_t end = options.find(L';'); end != std::wstring::npos; end = options.find(L';', start)) {
      script += options.substr(start, end - start) + L";\n";
      start = end + 1;
    }
  }
  script += L".Begin export sessions 2;\n";
  script += L".Export outfile \"" + input.dataFile + L"\" format " + FastExportFormatWord(input.format) +
            L" mode record;\n";
  const wchar_t letter = Platform::FirstCharacter(input.format);
  if (WritesHeader(input)) {
    std::wstring header = L"SELECT CAST('";
    std::size_t written = 0;
    std::size_t onLine = 0;
    bool firstLine = true;
    for (const ExportColumn& column : input.columns) {
      const std::wstring& name = HeaderName(input, column);
      header += Literal(name) + Literal(input.delimiter);
      // Counts the names before quotes are doubled, because a doubled quote is one character in
      // the value. ID and NAME with a comma give 3 + 5, so CHAR(8).
      written += name.size() + input.delimiter.size();
      // Breaks the long literal into joined pieces, seven names on the first line and eight on
      // later ones. A break after the last name just leaves an empty piece to close.
      if (++onLine == (firstLine ? 7u : 8u)) {
        header += L"'||\n            '";
        onLine = 0;
        firstLine = false;
      }
    }
    header += Format(L"' AS CHAR(%d))", static_cast<long long>(written)) + L"\n";
    header += L"FROM " + input.metaPrefix + L"kv_export_tab AS kv_export_tab \n";
    // The header text is constant, but it is returned once per matching kv_export_tab row; without
    // a match there is no header.
    header += L"WHERE UPPER(kv_export_tab.et_table_name) = UPPER('" + Literal(input.exportName) + L"');\n";
    script += header;
  }
  std::wstring query;
  if (letter == L'D') {
    // Format D joins the columns into a single fixed-width field, while the other formats select
    // them separately, with W casting each to characters.
    query = L"SELECT CAST(" + Joined(DelimitedColumnExpressions(input), L"\n          ||") +
            Format(L" AS CHAR(%d))", recordLength);
  } else {
    std::vector<std::wstring> entries;
    for (const ExportColumn& column : input.columns) {
      entries.push_back(letter == L'W' ? L"CAST(" + PaddedSourceColumn(column.sourceColumn) +
                                             Format(L" AS CHAR(%d))", CastLength(column))
                                       : column.sourceColumn);
    }
    query = L"SELECT " + Joined(entries, L"\n     , ");
  }
  query += L"\nFROM   " + input.sourceTable;
  if (!input.condition.empty()) query += L"\n" + input.condition;
  script += query + L";\n";
  script += L".End export;\n";
  return script;
}

std::vector<ScriptName> FastExportScriptNames(const FastExportInput& input) {
  std::vector<ScriptName> names = {{L"work database", input.workDatabase},
                                   {L"source table short name", input.sourceShortName},
                                   {L"source table name", input.sourceTable}};
  for (const ExportColumn& column : input.columns) {
    names.push_back({L"source column", column.sourceColumn});
    // The header's names count only when a header is written, and under the label of the name it
    // takes.
    if (WritesHeader(input)) names.push_back({input.headerIndicator == L"B" ? L"display name" : L"column name",
                                              HeaderName(input, column)});
  }
  if (WritesHeader(input)) names.push_back({L"export name", input.exportName});
  // The delimited format writes both into every column's expression.
  if (Platform::FirstCharacter(input.format) == L'D') {
    names.push_back({L"file delimiter", input.delimiter});
    names.push_back({L"enclosure", input.enclosure});
  }
  return names;
}

std::vector<ScriptName> TriggerScriptNames(const TriggerScriptInput& input) {
  std::vector<ScriptName> names;
  for (const std::wstring& value : input.values) {
    // A value that asks for the row count is replaced by COUNT(*), so its own text does not reach
    // the script.
    if (!CountsRows(value)) names.push_back({L"trigger value", value});
  }
  if (WritesTriggerDelimiter(input.delimiter)) names.push_back({L"trigger delimiter", input.delimiter});
  names.push_back({L"source table name", input.sourceTable});
  return names;
}

// Joins the values into one output column. The values "R" and "MAX(id)" with delimiter "|" give
// SELECT with the count, then ||'|'|| and the cast of MAX(id). Empty values are skipped, and with
// none left the result is empty.
std::wstring TriggerSelectLines(const std::vector<std::wstring>& triggerValues, const std::wstring& delimiter) {
  std::vector<std::wstring> values;
  for (const std::wstring& value : triggerValues) {
    if (value.empty()) continue;
    values.push_back(CountsRows(value) ? L"TRIM(CAST(COUNT(*) AS VARCHAR(100)))"
                                       : L"TRIM(CAST(" + value + L" AS VARCHAR(100)))");
  }
  // The title belongs to the whole joined expression, so it is put once, after the last value; it
  // blanks the column heading.
  if (!values.empty()) values.back() += L" (TITLE '')";
  // A blank delimiter gives one blank and " | " gives a bare bar; any other is written untrimmed,
  // its quotes doubled.
  const std::wstring separator = WritesTriggerDelimiter(delimiter)        ? L"||'" + Literal(delimiter) + L"'||"
                                 : Platform::Trim(delimiter) == L"|" ? L"||'|'||"
                                                                     : L"||' '||";
  std::wstring lines;
  for (std::size_t i = 0; i < values.size(); ++i) lines += (i == 0 ? L"SELECT " : separator) + values[i] + L"\n";
  return lines;
}

std::wstring BuildTriggerScript(const TriggerScriptInput& input) {
  // The export and layout commands must come before the SELECT, so that its result goes to the
  // trigger file without a heading; the reset after it ends that output.
  std::wstring script = L".export report file=" + input.triggerFile + L"\n.set quiet on \n.set format off \n" +
                        L".set heading ' '\n";
  script += TriggerSelectLines(input.values, input.delimiter);
  script += L"FROM " + input.sourceTable;
  if (!input.condition.empty()) script += L"\n" + input.condition;
  script += L";\n.set format off\n.export reset\n.logoff\n.exit\n";
  return script;
}

}  // namespace Kelvarin
