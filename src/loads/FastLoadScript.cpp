/*
 * Writes the FastLoad control script of a file load and the shell line that feeds a script to a
 * loader utility. BuildFastLoadControlScript puts the option lines first, then the error table
 * drops, the record format, the field definitions and the insert. FastLoadOptionLines works on its
 * own copy of the options: the two clauses with defaults are cut out of it, and what remains is
 * written one option to a line. One pass over the columns fills the DEFINE, name and value lists
 * together, so their fields stay in the same order.
 */
#include "loads/FastLoadScript.h"

#include <cwctype>
#include <optional>

#include "loads/UtilityLogon.h"
#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::int32_t kDefaultFieldLength = 50;
// Room a delimited field needs beyond the column's declared length.
constexpr std::int32_t kFieldLengthAllowance = 3;

// The clause line of `keyword` ("SESSIONS 8;") taken out of `options`, or the default line.
std::wstring TakeClauseLine(std::wstring& options, const std::wstring& keyword, const std::wstring& defaultLine) {
  const std::optional<std::wstring> clause = TakeOptionClause(options, keyword);
  return clause ? *clause + L";" : defaultLine;
}

std::wstring FieldType(const LoadColumn& column) {
  const std::size_t width = column.sourceColumn.find(L"_width_");
  if (width != std::wstring::npos) return Platform::Format(L"(char(%d))", FixedFieldWidth(column));
  return Platform::Format(L"(VARCHAR(%d))", DelimitedFieldLength(column.dataType));
}

std::wstring FieldValue(const LoadColumn& column) {
  // Four letters are enough to catch DATE, TIME and TIMESTAMP, with or without a precision.
  const std::wstring kind = Platform::ToUpper(column.dataType).substr(0, 4);
  const std::wstring field = L":" + QuoteTeradataName(column.name);
  // The code goes between single quotes as it stands. IsDateTimeFormat admits no quote, so the
  // code cannot end the literal early; a code that is no such picture is ignored and the plain
  // field is loaded.
  if (!column.transformCode.empty() && (kind == L"DATE" || kind == L"TIME") && IsDateTimeFormat(column.transformCode)) {
    return field + L" ( FORMAT '" + column.transformCode + L"')";
  }
  return field;
}

}  // namespace

// Transform codes need no entry for the FastLoad script: they reach it only through
// IsDateTimeFormat, which turns down line breaks.
std::vector<ScriptName> LoaderScriptNames(const FastLoadScriptInput& in, bool multiLoad) {
  std::vector<ScriptName> names = {{L"database", in.database},
                                   {L"table name", in.tableName},
                                   {L"short name", in.shortName},
                                   {L"work database", in.workDatabase},
                                   {L"file delimiter", in.fileDelimiter}};
  for (const LoadColumn& column : in.columns) {
    names.push_back({L"column name", column.name});
    if (multiLoad) names.push_back({L"null-if value", column.nullIf});
  }
  return names;
}

std::wstring QuotedDelimiter(const std::wstring& delimiter, wchar_t quote) {
  const std::wstring mark(1, quote);
  // With a double quote as the mark, a delimiter of | becomes "|", and a delimiter that is itself
  // a double quote becomes four of them.
  return mark + Platform::Replace(delimiter, mark, mark + mark) + mark;
}

bool IsFileField(const LoadColumn& column) {
  return !Platform::Trim(column.sourceColumn).empty() || Platform::Trim(column.transformCode).empty();
}

std::optional<std::wstring> TakeOptionClause(std::wstring& options, const std::wstring& keyword) {
  // The search is case-sensitive, so FastLoadOptionLines passes upper-case text.
  const std::size_t at = options.find(keyword);
  if (at == std::wstring::npos) return std::nullopt;
  const std::size_t end = options.find(L';', at);
  if (end == std::wstring::npos) {
    const std::wstring clause = options.substr(at);
    options.erase(at);
    return clause;
  }
  const std::wstring clause = options.substr(at, end - at);
  // Takes the separator before the clause and leaves the one after it, so the neighbours stay
  // divided. In "TENACITY 4;SESSIONS 8;" the clause starts at 11 and ends at 21; erasing from 10
  // leaves "TENACITY 4;".
  const std::size_t from = at == 0 ? 0 : at - 1;
  options.erase(from, end - from);
  return clause;
}

std::int32_t FixedFieldWidth(const LoadColumn& column) {
  const std::size_t width = column.sourceColumn.find(L"_width_");
  // 7 is the length of "_width_": for "c_width_12" the number is read from "12".
  return width == std::wstring::npos ? 0
                                     : ReadAttributeNumber(std::wstring_view(column.sourceColumn).substr(width + 7));
}

std::int32_t DelimitedFieldLength(const std::wstring& dataType) {
  const std::wstring type = Platform::ToUpper(dataType);
  const std::size_t open = type.find(L'(');
  if (open == std::wstring::npos) return kDefaultFieldLength;
  const std::wstring base = Platform::Trim(type.substr(0, open));
  std::size_t digitsEnd = open + 1;
  while (digitsEnd < type.size() && std::iswdigit(type[digitsEnd])) ++digitsEnd;
  // Only a plain number closed by ")" counts. "varchar(30)" gives 33, while "DECIMAL(10,2)" and
  // "CHAR()" fall back to 50.
  if ((base == L"VARCHAR" || base == L"CHAR") && digitsEnd > open + 1 && digitsEnd < type.size() &&
      type[digitsEnd] == L')') {
    return ReadLeadingDigits(std::wstring_view(type).substr(open + 1)) + kFieldLengthAllowance;
  }
  return kDefaultFieldLength;
}

bool IsDateTimeFormat(const std::wstring& code) {
  // Tested first, because the last line lets a remainder of nothing but blanks pass.
  if (code.find_first_of(L"\r\n") != std::wstring::npos) return false;
  std::wstring rest;
  for (wchar_t c : Platform::ToUpper(code)) {
    // Collects what is not a picture character: "YYYY-MM-DD" leaves nothing and passes, "TRIM(X)"
    // leaves "TR(X)" and fails. An empty code passes too, so FieldValue tests for that itself.
    if (std::wstring_view(L"YMD/-.,HIS:B").find(c) == std::wstring_view::npos) rest.push_back(c);
  }
  return Platform::Trim(rest).empty();
}

std::wstring FastLoadOptionLines(const std::wstring& options) {
  // The defaults below apply only when some option is given: "TENACITY 4" brings in "SESSIONS 2;"
  // and "ERRLIMIT 25;", empty options bring in neither.
  if (options.empty()) return {};
  std::wstring rest = Platform::ToUpper(options);
  std::wstring text = TakeClauseLine(rest, L"SESSIONS", L"SESSIONS 2;") + L"\n";
  text += TakeClauseLine(rest, L"ERRLIMIT", L"ERRLIMIT 25;") + L"\n\n";
  std::size_t start = 0;
  for (std::size_t end; (end = rest.find(L';', start)) != std::wstring::npos; start = end + 1) {
    text += rest.substr(start, end - start) + L";\n\n";
  }
  // The last option may lack its closing ";", in which case the loop has not written it.
  if (!Platform::Trim(rest.substr(start)).empty()) text += rest.substr(start) + L";\n\n";
  return text;
}

LoaderScript BuildFastLoadControlScript(const FastLoadScriptInput& in) {
  // Tables are named as Teradata reads names, each part quoted, so that no text of a name ends it.
  const std::wstring target = QuoteTeradataTableName(in.database, in.tableName);
  const std::wstring error1 = QuoteTeradataTableName(in.workDatabase, in.shortName + L"_e1");
  const std::wstring error2 = QuoteTeradataTableName(in.workDatabase, in.shortName + L"_e2");
  LoaderScript text(FastLoadOptionLines(in.options));
  // BEGIN LOADING creates both error tables itself and fails if they already exist, so they are
  // dropped beforehand.
  text += L"DROP TABLE " + error1 + L";\n";
  text += L"DROP TABLE " + error2 + L";\n\n";
  // A delimiter wins over fileParsed, which is looked at only without one.
  if (!in.fileDelimiter.empty()) {
    text += L"SET RECORD VARTEXT " + QuotedDelimiter(in.fileDelimiter, L'"') + L";\n\n";
  } else if (in.fileParsed != L"Y") {
    // The script receives a backslash and the letter n between the quotes, not a line break.
    text += L"SET RECORD VARTEXT \"\\n\";\n\n";
  } else {
    text += L"SET RECORD UNFORMATTED;\n\n";
  }
  if (in.fileHeaderLine == L"Y") text += L"RECORD 2;\n\n";
  std::wstring define = L"DEFINE\n", names, values;
  // Tracks the first field written, not the first column. If the first column is skipped, the
  // second still opens the list with "( " instead of a comma.
  bool first = true;
  for (const LoadColumn& column : in.columns) {
    if (!IsFileField(column)) continue;
    const std::wstring lead = first ? L"  " : L", ";
    const std::wstring open = first ? L"( " : L", ";
    const std::wstring name = QuoteTeradataName(column.name);
    define += lead + name + L" " + FieldType(column) + L"\n";
    names += open + name + L"\n";
    values += open + FieldValue(column) + L"\n";
    first = false;
  }
  text += define;
  text += L"file=";
  text.AddFoundName(in.loadedFile);
  text += L";\n";
  text += L"\nSHOW;\n\n";
  text += L"BEGIN LOADING " + target + L" ERRORFILES " + error1 + L", " + error2 + L";\n\n";
  // The ")" after each list closes the "( " that the first field put in front of it.
  text += L"INSERT INTO " + target + L"\n" + names + L")\nVALUES\n" + values + L");\n\n";
  text += L"END LOADING;\n\nLOGOFF;\n";
  return text;
}

std::wstring LoaderShellLine(const std::wstring& utility, const std::wstring& tdpid, const std::wstring& controlScript,
                            const std::wstring& characterSet, const std::wstring& outputFile,
                            const std::wstring& errorFile) {
  // The parentheses join the logon and the script into one input, logon first. The utility stays
  // unquoted because it may carry options: quoted, "mload -b" would be taken as a single program
  // name. Both redirections belong to the utility, so messages from cat do not land in the error
  // file.
  return L"(" + UtilityLogonPrintf(L".LOGON", tdpid) + L"; cat " + Platform::QuoteForShell(controlScript) + L") | " +
         utility + L" -c " + Platform::QuoteForShell(characterSet) + L" > " + Platform::QuoteForShell(outputFile) +
         L" 2> " + Platform::QuoteForShell(errorFile) + L"\n";
}

}  // namespace Kelvarin
