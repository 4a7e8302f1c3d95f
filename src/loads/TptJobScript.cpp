/*
 * Writes the Teradata Parallel Transporter job script that loads a file into a table, and reads
 * back what a run of that job reports. The builder declares a schema and three operators, then a
 * step that drops the work tables and a step that inserts the rows, so the names written in one
 * part must match those used in the next. The small helpers put each name into the form its spot
 * needs: a bare identifier, a quoted SQL name, or text inside a single-quoted literal. The readers
 * at the end take the job log's name and the row counts from the output, one line at a time.
 */
#include "loads/TptJobScript.h"

#include "metacom/AttributeOptions.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

// A name is padded so that its type starts past this width; a name of 40 characters still gets one
// blank.
constexpr std::size_t kTptNameColumn = 41;
constexpr std::size_t kLongestPaddedName = 40;

std::wstring Level(int k) { return std::wstring(static_cast<std::size_t>(2 * k), L' '); }

// Blanks alone count as no source. Such a column has no field in the script's schema, so the
// insert can't refer to it as ":name".
bool HasSource(const LoadColumn& column) { return !Platform::Trim(column.sourceColumn).empty(); }
bool IsLoaded(const LoadColumn& column) { return HasSource(column) || !Platform::Trim(column.transformCode).empty(); }

// One field of the schema, as name and type. Fields are character types, whatever the target
// column's type: a fixed CHAR, the type worked out for a CHAR or VARCHAR column, or VARCHAR(50)
// for the rest.
std::wstring SchemaLine(const LoadColumn& column, const TptJobInput& in) {
  // A source column may carry its field's width: "x_width_12" gives CHAR(12). The 7 skipped below
  // is the length of "_width_".
  const std::size_t width = column.sourceColumn.find(L"_width_");
  if (width != std::wstring::npos) {
    std::wstring quoted = QuoteTeradataName(column.name) + L" ";
    if (quoted.size() < kTptNameColumn) quoted.resize(kTptNameColumn, L' ');
    return quoted + Platform::Format(L"CHAR(%d)",
                                     ReadAttributeNumber(std::wstring_view(column.sourceColumn).substr(width + 7)));
  }
  std::wstring line = QuoteTeradataName(column.name);
  // The test keeps the unsigned subtraction from wrapping round to a huge padding for a name
  // longer than the column.
  if (column.name.size() <= kLongestPaddedName) line += std::wstring(kTptNameColumn - column.name.size(), L' ');
  const std::wstring type = Platform::ToUpper(column.dataType);
  // The type without its length, so "varchar(20)" is matched as VARCHAR; a type with no
  // parenthesis is taken whole.
  const std::wstring base = Platform::Trim(type.substr(0, type.find(L'(')));
  if (base == L"VARCHAR" || base == L"CHAR") {
    return line + TargetAccess::TargetOperations::GetTptColumnType(column.dataType, true, in.options.characterSet,
                                                                   !in.fileDelimiter.empty());
  }
  return line + L"VARCHAR(50)";
}

}  // namespace

// The upper-case word before " TPT" in the routine's name: "Load TPT" gives LOAD. A routine
// without it is taken as LOAD. The word becomes the operator's TYPE as well as part of its name.
std::wstring TptModeWord(const std::wstring& routine) {
  const std::wstring upper = Platform::ToUpper(routine);
  const std::size_t at = upper.find(L" TPT");
  return at == std::wstring::npos ? L"LOAD" : upper.substr(0, at);
}

// For names the script writes outside quotes, where "ORD-1" has to become ORD_1. Different names
// can end up as the same identifier.
std::wstring TptIdentifier(const std::wstring& name) {
  std::wstring identifier = name;
  for (wchar_t& c : identifier) {
    if (!Platform::IsAsciiWordCharacter(c)) c = L'_';
  }
  return identifier;
}

// Quoted for SQL first, then its single quotes doubled, as the result always stands inside a
// literal of the script. Callers must pass the raw name, or its quotes would be doubled twice.
std::wstring TptTableName(const std::wstring& database, const std::wstring& table) {
  return DoubleSingleQuotesInData(QuoteTeradataTableName(database, table));
}

// Splits at the commas outside square brackets, so "A = [1,2],B = 3" gives "A = [1,2]" and "B =
// 3". Pieces aren't trimmed, and empty text still gives one empty piece, which is why the builder
// tests for empty options first.
std::vector<std::wstring> SplitTptOptions(const std::wstring& options) {
  std::vector<std::wstring> pieces(1);
  int depth = 0;
  for (wchar_t c : options) {
    if (c == L'[') ++depth;
    // A closing bracket without an opening one is passed over, so the depth can't go below zero
    // and later commas still split.
    if (c == L']' && depth > 0) --depth;
    if (c == L',' && depth == 0) {
      pieces.emplace_back();
      continue;
    }
    pieces.back().push_back(c);
  }
  return pieces;
}

LoaderScript BuildTptJobScript(const TptJobInput& in) {
  const std::wstring m = TptModeWord(in.options.routine);
  const std::int32_t mode = MapTptLoaderMode(in.options.routine);
  // The names in literals, and the schema's identifier.
  const std::wstring n = DoubleSingleQuotesInData(in.tableName);
  const std::wstring s = DoubleSingleQuotesInData(in.shortName);
  const std::wstring schema = TptIdentifier(in.shortName) + L"_SCHEMA";
  const std::wstring tdpid = DoubleSingleQuotesInData(in.tdpid);
  // The same four names serve as the load operator's attributes and in the DROP statements of the
  // setup step; both go through here so that the tables dropped are the ones the load will create.
  auto workTable = [&](const wchar_t* suffix) { return TptTableName(in.workDatabase, in.shortName + suffix); };
  const std::wstring l1 = Level(1), l2 = Level(2), l3 = Level(3), l4 = Level(4), l5 = Level(5), l6 = Level(6);
  bool derived = false;
  for (const LoadColumn& column : in.columns) {
    if (!HasSource(column) && !Platform::Trim(column.transformCode).empty()) derived = true;
  }
  // When true, the insert lists column names and a VALUES clause. A column with a transform but no
  // source needs this, as it has no field in the schema. Otherwise the parentheses hold just the
  // ":name" values, matched to the table's columns by position.
  const bool named = derived || mode == 1;

  LoaderScript t(Platform::Format(L"USING CHARACTER SET %s \n", in.options.characterSet));
  t += L"DEFINE JOB " + TptIdentifier(in.tableName) + L"TABLE_FROM_FILE\n";
  t += L"DESCRIPTION 'LOAD " + n + L" TABLE FROM A FILE'\n(\n";
  t += l1 + L"DEFINE SCHEMA " + schema + L"\n";
  t += l1 + L"DESCRIPTION 'TABLE " + n + L" SCHEMA'\n";
  t += l1 + L"(\n";
  bool first = true;
  for (const LoadColumn& column : in.columns) {
    if (!HasSource(column)) continue;
    // Both leads are six characters wide, six blanks or four and ", ", so the names line up.
    t += (first ? l3 : l2 + L", ") + SchemaLine(column, in) + L"\n";
    first = false;
  }
  t += l1 + L");\n\n";

  t += l1 + L"DEFINE OPERATOR DDL_OPERATOR()\n";
  t += l1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER DDL OPERATOR'\n";
  t += l1 + L"TYPE DDL\n" + l1 + L"ATTRIBUTES\n" + l1 + L"(\n";
  t += l2 + L"VARCHAR PrivateLogName = '" + s + L"_DDL',\n";
  t += l2 + L"VARCHAR TdpId = '" + tdpid + L"',\n";
  // User and password are job variables, given a value when the job runs, so the script's text
  // holds neither.
  t += l2 + L"VARCHAR UserName = @KVL_USER,\n";
  t += l2 + L"VARCHAR UserPassword = @KVL_PWD,\n";
  t += l2 + L"VARCHAR AccountID,\n";
  // ErrorList holds the database errors that the DDL operator passes over; the setup step relies
  // on it, as the tables it drops may not be there.
  t += l2 + L"VARCHAR ErrorList = '3807'\n";
  t += l1 + L");\n\n";

  t += l1 + L"DEFINE OPERATOR " + m + L"_OPERATOR()\n";
  t += l1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER " + m + L" OPERATOR'\n";
  t += l1 + L"TYPE " + m + L" \n";
  t += l1 + L"SCHEMA " + schema + L"\n" + l1 + L"ATTRIBUTES\n" + l1 + L"(\n";
  t += Platform::Format(L"%sINTEGER MaxSessions = %s,\n", l2, in.options.maxSessions);
  t += Platform::Format(L"%sINTEGER MinSessions = %s,\n", l2, in.options.minSessions);
  t += l2 + L"VARCHAR TargetTable = '" + TptTableName(in.database, in.tableName) + L"',\n";
  t += l2 + L"VARCHAR TdpId = '" + tdpid + L"',\n";
  t += l2 + L"VARCHAR UserName = @KVL_USER,\n";
  t += l2 + L"VARCHAR UserPassword = @KVL_PWD,\n";
  t += l2 + L"VARCHAR AccountId,\n";
  t += l2 + L"VARCHAR ErrorTable1 = '" + workTable(L"_E1") + L"',\n";
  t += l2 + L"VARCHAR ErrorTable2 = '" + workTable(L"_E2") + L"',\n";
  t += l2 + L"VARCHAR WorkTable = '" + workTable(L"_WT") + L"',\n";
  t += l2 + L"VARCHAR LogTable = '" + workTable(L"_LT") + L"'\n";
  t += l1 + L");\n\n";

  t += l1 + L"DEFINE OPERATOR FILE_READER()\n";
  t += l1 + L"DESCRIPTION 'TERADATA PARALLEL TRANSPORTER DATA CONNECTOR OPERATOR'\n";
  t += l1 + L"TYPE DATACONNECTOR PRODUCER\n";
  t += l1 + L"SCHEMA " + schema + L"\n" + l1 + L"ATTRIBUTES\n" + l1 + L"(\n";
  const std::wstring& options = in.options.options;
  if (!options.empty()) {
    // Each piece gets its own comma. That works for the last one too, because FileName always
    // closes the list.
    for (const std::wstring& piece : SplitTptOptions(options)) t += piece + L",\n";
  }
  const std::wstring upper = Platform::ToUpper(options);
  // Writes a default only where the load's options don't hold the word. The search covers the
  // whole text in upper case, values included, so a word found there in any position keeps the
  // default out.
  auto unless = [&](const wchar_t* word, const std::wstring& line) {
    if (upper.find(word) == std::wstring::npos) t += l2 + line + L"\n";
  };
  // A delimiter makes the file Delimited by it. Without one, a file whose fileParsed isn't Y is
  // still Delimited, with a real line break between the quotes, and a parsed file takes its own
  // format, or Text where none is given.
  if (!in.fileDelimiter.empty()) {
    unless(L"FORMAT", L"VARCHAR Format = 'Delimited',");
    unless(L"TEXTDELIMITER", L"VARCHAR TextDelimiter = '" + DoubleSingleQuotesInData(in.fileDelimiter) + L"',");
  } else if (in.fileParsed != L"Y") {
    unless(L"FORMAT", L"VARCHAR Format = 'Delimited',");
    unless(L"TEXTDELIMITER", L"VARCHAR TextDelimiter = '\n',");
  } else {
    unless(L"FORMAT", Platform::Format(L"VARCHAR Format = '%s',",
                                       in.fileFormat.empty() ? L"Text" : DoubleSingleQuotesInData(in.fileFormat)));
  }
  if (in.fileHeaderLine == L"Y") unless(L"SKIPROWS", L"INTEGER SkipRows = 1,");
  unless(L"INDICATORMODE", L"VARCHAR IndicatorMode = 'N',");
  unless(L"OPENMODE", L"VARCHAR OpenMode = 'Read',");
  // A quote in the path would end the attribute's text.
  t += l2 + L"VARCHAR FileName = '";
  t.AddFoundName(DoubleSingleQuotesInData(in.loadedFile));
  t += L"'\n";
  t += l1 + L");\n\n";

  t += l1 + L"STEP setup_tables\n" + l1 + L"(\n" + l2 + L"APPLY\n";
  t += l2 + L"('DROP TABLE " + workTable(L"_E1") + L";'),\n";
  t += l2 + L"('DROP TABLE " + workTable(L"_E2") + L";'),\n";
  t += l2 + L"('DROP TABLE " + workTable(L"_WT") + L";'),\n";
  t += l2 + L"('DROP TABLE " + workTable(L"_LT") + L";')\n";
  t += l2 + L"TO OPERATOR (DDL_OPERATOR () );\n";
  t += l1 + L");\n\n";

  t += l1 + L"STEP load_data_to_table\n" + l1 + L"(\n" + l2 + L"APPLY\n" + l2 + L"(\n";
  // The insert is SQL inside a literal of the script: names quoted as Teradata reads them, then
  // every single quote doubled for the literal.
  t += l3 + L"'INSERT INTO " + TptTableName(in.database, in.tableName) + L"\n";
  t += l3 + L"(\n";
  // Both lists are filled in the same pass as the column list, so their order agrees; just one of
  // them is used, depending on `named`.
  std::wstring values, selected;
  first = true;
  for (const LoadColumn& column : in.columns) {
    if (!IsLoaded(column)) continue;
    const std::wstring lead = first ? l5 : l4 + L", ";
    const std::wstring name = DoubleSingleQuotesInData(QuoteTeradataName(column.name));
    t += lead + (named ? name : L":" + name) + L"\n";
    std::wstring value;
    // In mode 1, columns A (with a source) and B (type D, code CURRENT_DATE) give the values :A
    // and CURRENT_DATE, names shown here without their quotes. Without such code, a column with no
    // source gets NULL.
    if (mode == 1 && column.transformType == L"D" && !column.transformCode.empty()) {
      value = DoubleSingleQuotesInData(column.transformCode);
    } else if (!HasSource(column)) {
      value = L"NULL";
    } else {
      value = L":" + name;
    }
    values += lead + value + L"\n";
    // The SELECT list stands outside the insert's literal, so single quotes in these names aren't
    // doubled.
    selected += (first ? l6 : l5 + L", ") + QuoteTeradataName(column.name) + L"\n";
    first = false;
  }
  // Closes the column list and opens VALUES; the line after closes whichever parenthesis is then
  // open.
  if (named) t += l3 + L") VALUES (\n" + values;
  t += l3 + L");'\n";
  t += l2 + L")\n";
  t += l2 + Platform::Format(L"TO OPERATOR ( %s_OPERATOR () [%d] )\n", m, in.options.writeInstances);
  t += l2 + L"SELECT " + (named ? L" * " : L"") + L"\n";
  if (!named) t += selected;
  t += Platform::Format(L"%sFROM OPERATOR (FILE_READER() [%d] );\n", l2, in.options.readInstances);
  t += l1 + L");\n\n";
  t += L");\n\n";
  return t;
}

std::vector<ScriptName> TptScriptNames(const TptJobInput& in) {
  std::vector<ScriptName> names = {{L"database", in.database},
                                   {L"table name", in.tableName},
                                   {L"short name", in.shortName},
                                   {L"work database", in.workDatabase},
                                   {L"load file", in.loadedFile}};
  // Every column is listed, even one that has neither a source nor a transform and so never
  // reaches the script.
  for (const LoadColumn& column : in.columns) names.push_back({L"column name", column.name});
  return names;
}

// The text after the marker, from the last line that starts with it. A file that can't be read is
// a failure, kept apart from one that names no log, which is absent.
Platform::Lookup<std::wstring> FindTptJobLog(const std::wstring& outputFile) {
  std::wstring log;
  const auto read = Platform::ForEachOutputLine(outputFile, [&log](const std::wstring& line) {
    if (Platform::StartsWith(line, kTptJobLogMarker)) log = line.substr(std::wstring_view(kTptJobLogMarker).size());
  });
  using Answer = Platform::Lookup<std::wstring>;
  if (read.IsFailed()) return Answer::Failed(Platform::UnreadFileText(outputFile, read.Failure()));
  return log.empty() ? Answer::Absent() : Answer::Found(log);
}

// Each word is quoted on its own and followed by a blank, so more text can be appended directly.
// Runs of blanks give no empty words, but a quoted phrase with blanks inside is split as well.
std::wstring QuotedShellWords(const std::wstring& options) {
  std::wstring words;
  for (const std::wstring& word : Platform::Split(options, L' ')) {
    if (!word.empty()) words += Platform::QuoteForShell(word) + L" ";
  }
  return words;
}

// Called for one line at a time, with `counts` carried from line to line. A line may match several
// phrases or none.
void ReadTptReportLine(const std::wstring& line, TptJobCounts& counts) {
  auto after = [&](std::size_t at, std::size_t offset) {
    // The bounds test matters because substr throws when it starts past the end, as it could on a
    // line cut short after its phrase.
    return at + offset < line.size() ? Platform::Trim(line.substr(at + offset)) : std::wstring();
  };
  if (std::size_t at = line.find(L"Teradata Parallel Transporter Executor Version"); at != std::wstring::npos) {
    // The phrase is 46 characters long, so 47 also skips the blank after it, and the five
    // characters taken are a version such as "13.00".
    const std::wstring version = Platform::Trim(at + 47 < line.size() ? line.substr(at + 47, 5) : L"");
    if (version == L"13.00" || version == L"12.00") counts.oldExecutor = true;
  }
  if (std::size_t at = line.find(L"Rows sent:"); at != std::wstring::npos) {
    // A later "Rows sent:" line replaces the earlier figure, unlike the counts below.
    counts.rowsSent = ReadAttributeNumber(after(at, 11));
  }
  struct Count {
    const wchar_t* phrase;
    std::size_t offset;
    std::int32_t* count;
  };
  // "Rows Applied:" and "Rows Inserted:" fill the same count. The applied figure is read from 21
  // characters on, eight past the end of its phrase.
  for (const Count& c : {Count{L"Rows Applied:", 21, &counts.rowsInserted}, Count{L"Rows Inserted:", 14, &counts.rowsInserted},
                         Count{L"Rows Updated:", 13, &counts.rowsUpdated}, Count{L"Rows Deleted:", 13, &counts.rowsDeleted}}) {
    const std::size_t at = line.find(c.phrase);
    // The first figure other than zero stays: after 120 inserted rows, a later line with 5 changes
    // nothing, while a zero can still be replaced.
    if (at != std::wstring::npos && *c.count == 0) *c.count = ReadAttributeNumber(after(at, c.offset));
  }
}

}  // namespace Kelvarin
