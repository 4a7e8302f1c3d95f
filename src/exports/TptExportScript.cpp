/*
 * Writes the TPT job script and the BTEQ trigger script of a file export as text.
 * BuildTptExportScript appends to one ScriptText in script order: schemas, file writers, export
 * operators, then the steps joining them, with the suffix "_HDR" or none tying the parts of a set
 * together. The select lists and the schemas both walk input.columns, so a change to one must keep
 * number, order and type in step with the other. The trigger script is built apart from that, with
 * plain line feeds, and shares the splitting of the condition.
 */
#include "exports/TptExportScript.h"

#include <algorithm>
#include <functional>

#include "loads/TptJobScript.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr wchar_t kLineEnd[] = L"\r\n";
// Counted from the name without its quotes: a name of 10 characters is followed by 31 blanks.
constexpr std::size_t kTypeColumn = 41;

// A value inside a TPT literal.
std::wstring Quoted(const std::wstring& text) { return DoubleSingleQuotesInData(text); }

bool Contains(const std::wstring& text, std::wstring_view part) { return text.find(part) != std::wstring::npos; }

// The header text of a column.
std::wstring Title(const TptExportInput& input, const TptExportColumn& column) {
  // The header schema and the header query both take their text and length from here, so the two
  // cannot differ.
  return input.headerIndicator == L"B" ? column.displayName : column.name;
}

// The type of a column in a format starting with "T"; "ANSIDATE" for a date, which is selected as
// it stands.
std::wstring TextFormatType(const std::wstring& dataType) {
  const std::wstring type = Platform::ToUpper(Platform::Trim(dataType));
  // Tested before "CHAR", which is also part of "VARCHAR": "varchar(40)" becomes "CHAR(40)", so
  // the field has a fixed width.
  if (Contains(type, L"VARCHAR")) return Platform::Replace(type, L"VARCHAR", L"CHAR");
  if (Contains(type, L"DATE")) return L"ANSIDATE";
  // Also catches the timestamp types, as "TIMESTAMP(6)" contains "TIME".
  if (Contains(type, L"TIME")) return L"CHAR(34)";
  if (Contains(type, L"CHAR")) return type;
  // Types named by none of the words above, such as "INTEGER" or "DECIMAL(18,2)", share this
  // width.
  return L"CHAR(20)";
}

bool IsTextFormat(const TptExportInput& input) { return Platform::FirstCharacter(input.format) == L'T'; }

// The lines of a text for a TPT literal: carriage returns gone, quotes doubled, split at line
// feeds, trailing blanks and empty lines dropped.
std::vector<std::wstring> LiteralLines(const std::wstring& text, bool doubleQuotes) {
  std::vector<std::wstring> lines;
  for (const std::wstring& piece : Platform::Split(Platform::Replace(text, L"\r", L""), L'\n')) {
    const std::wstring line = Platform::TrimRight(piece);
    // A text that is empty or holds nothing but blanks and line ends gives no lines at all, so
    // callers must cope with an empty result.
    if (!line.empty()) lines.push_back(doubleQuotes ? Quoted(line) : line);
  }
  return lines;
}

class ScriptText {
 public:
  void Line(const std::wstring& line) { text_ += line + kLineEnd; }
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

// The session and logon attributes of an export operator, each left out when the options name
// it.
void LogonAttributes(ScriptText& s, const TptExportInput& input, const std::wstring& upperOptions) {
  auto unless = [&](std::wstring_view key, const std::wstring& line) {
    // The key is searched for anywhere in the options, so these must come in upper case, as the
    // keys are.
    if (!Contains(upperOptions, key)) s.Line(line);
  };
  unless(L"MAXSESSIONS", L"    INTEGER MaxSessions = " + input.maxSessions + L",");
  unless(L"MINSESSIONS", L"    INTEGER MinSessions = " + input.minSessions + L",");
  unless(L"TDPID", L"    VARCHAR TdpId = '" + Quoted(input.tdpid) + L"',");
  unless(L"USERNAME", L"    VARCHAR UserName = @TDUser,");
  unless(L"USERPASSWORD", L"    VARCHAR UserPassword = @TDPwd,");
}

// A schema: each column's name in double quotes, blanks up to the type's column (at least `gap`),
// its type.
void Schema(ScriptText& s, const TptExportInput& input, const wchar_t* suffix, const wchar_t* description,
            std::size_t gap, const std::function<std::wstring(const TptExportColumn&)>& typeOf) {
  s.Line(L"  DEFINE SCHEMA " + TptIdentifier(input.sourceName) + suffix);
  s.Line(std::wstring(L"  DESCRIPTION '") + description + Quoted(input.sourceName) + L" SCHEMA'");
  s.Line(L"  (");
  bool first = true;
  for (const TptExportColumn& column : input.columns) {
    // The subtraction is unsigned, so a name of 41 characters or more has to take the 0 branch
    // instead of wrapping round to a huge count; `gap` then sets the blanks.
    const std::size_t blanks = column.name.size() < kTypeColumn ? kTypeColumn - column.name.size() : 0;
    s.Line((first ? L"    " : L"   ,") + QuoteTeradataName(column.name) + std::wstring(std::max(blanks, gap), L' ') +
           typeOf(column));
    first = false;
  }
  s.Line(L"  );");
}

// Leaves the attribute list open: the caller adds the attributes, the last one without a comma,
// and writes the closing "  );".
void ExportOperatorHead(ScriptText& s, const TptExportInput& input, const std::wstring& suffix) {
  s.Line(L"  DEFINE OPERATOR EXPORT_OPERATOR" + suffix + L"()");
  s.Line(L"  DESCRIPTION 'TPT EXPORT OPERATOR'");
  s.Line(L"  TYPE EXPORT");
  s.Line(L"  SCHEMA " + TptIdentifier(input.sourceName) + L"_SCHEMA" + suffix);
  s.Line(L"  ATTRIBUTES");
  s.Line(L"  (");
}

void FileWriter(ScriptText& s, const TptExportInput& input, const std::wstring& suffix, const wchar_t* openMode) {
  s.Line(L"  DEFINE OPERATOR FILE_WRITER" + suffix + L"()");
  s.Line(L"  DESCRIPTION 'TPT DATA CONNECTOR OPERATOR'");
  s.Line(L"  TYPE DATACONNECTOR CONSUMER");
  s.Line(L"  SCHEMA *");
  s.Line(L"  ATTRIBUTES");
  s.Line(L"  (");
  s.Line(L"    VARCHAR PrivateLogName = '" + Quoted(input.exportShortName) + L"_CONNECTOR" + suffix + L"',");
  s.Line(std::wstring(L"    VARCHAR OpenMode = '") + openMode + L"',");
  s.Line(L"    VARCHAR Format = '" + Quoted(input.format) + L"',");
  s.Line(L"    VARCHAR TextDelimiter = '" + Quoted(input.delimiter) + L"',");
  // The optional quote attributes stand before FileName because each ends with a comma, while
  // FileName closes the list without one.
  if (!input.enclosure.empty()) {
    const std::wstring mark = Quoted(input.enclosure);
    s.Line(L"    VARCHAR QuotedData = 'Y',");
    s.Line(L"    VARCHAR OpenQuoteMark = '" + mark + L"',");
    s.Line(L"    VARCHAR CloseQuoteMark = '" + mark + L"',");
  }
  s.Line(L"    VARCHAR FileName = '" + Quoted(input.dataFile) + L"'");
  s.Line(L"  );");
}

// The suffix picks the writer and the export operator together, so "_HDR" feeds FILE_WRITER_HDR
// from EXPORT_OPERATOR_HDR; both must be defined earlier in the script.
void Step(ScriptText& s, const std::wstring& name, const std::wstring& suffix) {
  s.Line(L"  STEP " + name);
  s.Line(L"  (");
  s.Line(L"    APPLY TO OPERATOR (FILE_WRITER" + suffix + L"())");
  s.Line(L"    SELECT * FROM OPERATOR (EXPORT_OPERATOR" + suffix + L"());");
  s.Line(L"  );");
}

}  // namespace

bool TptExportWritesHeader(const TptExportInput& input) {
  // Indicator "Y" with format "DELIMITED" gives true, while "Y" with "TEXT" gives false.
  return !input.headerIndicator.empty() && input.headerIndicator != L"N" &&
         Platform::FirstCharacter(input.format) == L'D';
}

std::vector<ScriptName> TptExportScriptNames(const TptExportInput& input) {
  std::vector<ScriptName> names = {{L"source table name", input.sourceName}};
  for (const TptExportColumn& column : input.columns) names.push_back({L"column name", column.name});
  return names;
}

std::wstring BuildTptExportScript(const TptExportInput& input) {
  // Decided once, so that the header's schema, writer, operator and step appear together or not at
  // all.
  const bool header = TptExportWritesHeader(input);
  const std::wstring& src = input.sourceName;
  // Upper case for the key searches alone; the attributes themselves are written from
  // input.options as they were given.
  const std::wstring upperOptions = Platform::ToUpper(input.options);
  ScriptText s;
  s.Line(Format(L"USING CHARACTER SET %s", input.characterSet));
  s.Line(L"DEFINE JOB " + TptIdentifier(src) + L"_EXPORT");
  s.Line(L"DESCRIPTION 'EXPORT " + Quoted(src) + L" TABLE'");
  s.Line(L"(");

  if (header) {
    Schema(s, input, L"_SCHEMA_HDR", L"HEADER ", 2, [&](const TptExportColumn& column) {
      return Format(L"char(%d)", static_cast<long long>(Title(input, column).size()));
    });
  }
  // For a text format the type must be the one the select below casts to, which is why both ask
  // TextFormatType. For other formats the target layer gives the type and is told whether a
  // delimiter is set.
  Schema(s, input, L"_SCHEMA", L"TABLE ", 0, [&](const TptExportColumn& column) {
    return IsTextFormat(input)
               ? TextFormatType(column.dataType)
               : TargetAccess::TargetOperations::GetTptColumnType(column.dataType, false, L"", !input.delimiter.empty());
  });

  if (header) FileWriter(s, input, L"_HDR", L"Write");
  // Both writers name the same data file. The data step therefore appends after a header step, as
  // "Write" would replace the titles; without a header it starts the file itself.
  FileWriter(s, input, L"", header ? L"WriteAppend" : L"Write");

  if (header) {
    ExportOperatorHead(s, input, L"_HDR");
    s.Line(L"    VARCHAR PrivateLogName = '" + Quoted(input.sourceShortName) + L"_EXPORT_HDR',");
    LogonAttributes(s, input, upperOptions);
    s.Line(L"    VARCHAR SelectStmt = '");
    bool first = true;
    for (const TptExportColumn& column : input.columns) {
      // The CHAR length counts the title before its quotes are doubled and equals the char(n) of
      // the header schema. "Owner's" has 7 characters: its quote is written as four in the script,
      // yet the length stays 7.
      const std::wstring title = Title(input, column);
      // An SQL literal inside the TPT literal: its quotes doubled twice.
      s.Line((first ? L"      SELECT TOP 1 " : L"                 , ") +
             Format(L"CAST(''%s'' AS CHAR(%d))", Quoted(DoubleSingleQuotesInData(title)),
                    static_cast<long long>(title.size())));
      first = false;
    }
    // The titles are constants, so the table serves just to supply a row for them. TOP 1 holds the
    // result to one row, and an export name that matches no row yields no titles.
    s.Line(L"      FROM " + Quoted(input.metaPrefix) + L"kv_export_tab AS kv_export_tab");
    s.Line(L"      WHERE UPPER(kv_export_tab.et_table_name) = UPPER(''" +
           Quoted(DoubleSingleQuotesInData(input.exportName)) + L"'');");
    s.Line(L"      '");
    s.Line(L"  );");
  }

  ExportOperatorHead(s, input, L"");
  if (!input.options.empty()) {
    // The options come first in the list, each with a comma after it, which is valid because
    // SelectStmt always follows and ends the list.
    for (const std::wstring& piece : SplitTptOptions(input.options)) {
      const std::wstring attribute = Platform::TrimLeft(piece);
      if (!attribute.empty()) s.Line(L"    " + attribute + L",");
    }
  }
  // An attribute may be given once, so the default log name gives way to one named in the options.
  if (!Contains(upperOptions, L"PRIVATELOGNAME")) {
    s.Line(L"    VARCHAR PrivateLogName = '" + Quoted(input.sourceShortName) + L"_EXPORT',");
  }
  LogonAttributes(s, input, upperOptions);
  s.Line(L"    VARCHAR SelectStmt = '");
  bool first = true;
  for (const TptExportColumn& column : input.columns) {
    const std::wstring prefix = first ? L"      SELECT " : L"           , ";
    first = false;
    std::vector<std::wstring> lines;
    // Transform code takes precedence over the source column and is selected without a cast,
    // whatever the format.
    if (!column.transformCode.empty()) {
      lines = LiteralLines(column.transformCode, true);
    } else if (IsTextFormat(input) && TextFormatType(column.dataType) != L"ANSIDATE") {
      // With a text format, a column C1 of type INTEGER is selected as CAST(C1 AS CHAR(20)),
      // matching CHAR(20) in the schema.
      lines = {L"CAST(" + Quoted(Platform::TrimRight(column.sourceColumn)) + L" AS " +
               TextFormatType(column.dataType) + L")"};
    } else {
      lines = LiteralLines(column.sourceColumn, true);
    }
    // An expression of several lines carries the "SELECT" or comma on its first line alone; the
    // others continue it.
    for (std::size_t i = 0; i < lines.size(); ++i) s.Line(i == 0 ? prefix + lines[i] : lines[i]);
    if (lines.empty()) s.Line(prefix);
  }
  // Quoted runs over the finished text, after the alias has its double quotes, since the whole
  // clause lies inside the SelectStmt literal.
  s.Line(L"      FROM " + Quoted(input.sourceTable + L" AS " + QuoteTeradataName(src)));
  for (const std::wstring& line : LiteralLines(input.condition, true)) s.Line(L"      " + line);
  s.Line(L"      ;");
  s.Line(L"      '");
  s.Line(L"  );");

  // The header step has to come first, as the data step appends to the file it writes.
  if (header) Step(s, L"export_header_to_file", L"_HDR");
  Step(s, L"export_data_to_file", L"");
  s.Line(L");");
  return s.Text();
}

std::wstring BuildTptTriggerScript(const TriggerScriptInput& input, const std::wstring& sourceName) {
  std::wstring script = L".export report file=" + input.triggerFile + L"\n.set quiet on\n.set format off\n" +
                        L".set heading ' '\n";
  script += TriggerSelectLines(input.values, input.delimiter);
  script += L"FROM " + input.sourceTable + L" AS " + QuoteTeradataName(sourceName) + L"\n";
  // The query stands directly in the script and not inside a literal, so the condition keeps its
  // single quotes undoubled.
  for (const std::wstring& line : LiteralLines(input.condition, false)) script += L"      " + line + L"\n";
  script += L";\n.set format off\n.export reset\n.logoff\n.exit\n";
  return script;
}

}  // namespace Kelvarin
