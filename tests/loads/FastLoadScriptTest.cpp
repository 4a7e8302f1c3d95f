// The FastLoad control script and the shell line that runs it; the names the loader scripts write,
// TPT's among them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

#include "loads/FastLoadScript.h"
#include "loads/MultiLoadScript.h"
#include "loads/TptJobScript.h"
#include "loads/TptOdbcJobScript.h"
#include "platform/Text.h"
#include "tests/loads/SalesScriptInput.h"

namespace Kelvarin {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

FastLoadScriptInput Input() {
  FastLoadScriptInput input = SalesScriptInput();
  input.fileDelimiter = L"|";
  input.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"},
                   {.name = L"NAME", .dataType = L"VARCHAR(100)", .sourceColumn = L"name"},
                   {.name = L"CODE", .dataType = L"CHAR(4) CHARACTER SET LATIN", .sourceColumn = L"code"},
                   {.name = L"AMOUNT", .dataType = L"DECIMAL(10,2)", .sourceColumn = L"AMOUNT_width_12"},
                   {.name = L"SOLD", .dataType = L"date", .transformCode = L"YYYY-MM-DD", .sourceColumn = L"sold"},
                   {.name = L"STAMP", .dataType = L"TIMESTAMP(0)", .transformCode = L"CURRENT_TIMESTAMP",
                    .sourceColumn = L"stamp"},
                   {.name = L"DERIVED", .dataType = L"INTEGER", .transformCode = L"1"}};
  return input;
}

TEST(FastLoadScriptTest, WritesTheControlScriptOfALoad) {
  EXPECT_EQ(BuildFastLoadControlScript(Input()).Text(),
            L"DROP TABLE \"dw_work\".\"SALES_e1\";\n"
            L"DROP TABLE \"dw_work\".\"SALES_e2\";\n\n"
            L"SET RECORD VARTEXT \"|\";\n\n"
            L"DEFINE\n"
            L"  \"ID\" (VARCHAR(50))\n"
            L", \"NAME\" (VARCHAR(103))\n"
            L", \"CODE\" (VARCHAR(7))\n"
            L", \"AMOUNT\" (char(12))\n"
            L", \"SOLD\" (VARCHAR(50))\n"
            L", \"STAMP\" (VARCHAR(50))\n"
            L"file=/data/in/sales.dat;\n\n"
            L"SHOW;\n\n"
            L"BEGIN LOADING \"dw\".\"SALES_IN\" ERRORFILES \"dw_work\".\"SALES_e1\", \"dw_work\".\"SALES_e2\";\n\n"
            L"INSERT INTO \"dw\".\"SALES_IN\"\n( \"ID\"\n, \"NAME\"\n, \"CODE\"\n, \"AMOUNT\"\n, \"SOLD\"\n, \"STAMP\"\n)\n"
            L"VALUES\n( :\"ID\"\n, :\"NAME\"\n, :\"CODE\"\n, :\"AMOUNT\"\n, :\"SOLD\" ( FORMAT 'YYYY-MM-DD')\n, "
            L":\"STAMP\"\n);\n\n"
            L"END LOADING;\n\nLOGOFF;\n");
}

// A name of the repository stays inside its quotes on its own line of each loader's script: no
// text of it becomes a statement of its own.
TEST(FastLoadScriptTest, HostileNamesAndDelimitersStayInsideTheirQuotes) {
  FastLoadScriptInput input = Input();
  const std::wstring hostile = L"b\" (VARCHAR(5)); DROP TABLE dw.victim; --";
  const std::wstring quoted = L"\"b\"\" (VARCHAR(5)); DROP TABLE dw.victim; --\"";
  input.columns = {{.name = hostile, .dataType = L"DATE", .transformCode = L"YYYY\nMM", .sourceColumn = L"b",
                    .nullIf = L"''"}};
  input.fileDelimiter = L"\"'";
  TptJobInput tpt;
  tpt.database = input.database;
  tpt.tableName = input.tableName;
  tpt.columns = input.columns;
  struct Case {
    const wchar_t* loader;
    std::wstring script;
    std::vector<std::wstring> lines;  // lines the script holds whole
  } cases[] = {
      {L"FastLoad", BuildFastLoadControlScript(input).Text(),
       {L"SET RECORD VARTEXT \"\"\"'\";", L"  " + quoted + L" (VARCHAR(50))", L"( " + quoted, L"( :" + quoted}},
      {L"MultiLoad", BuildMultiLoadControlScript(input).Text(),
       {L"  .Field  " + quoted + L" *         VARCHAR(50)    NULLIF " + quoted + L" = '';",
        L"  ( " + quoted, L"  ( YYYY MM", L"  Format Vartext '\"'''"}},
      {L"TPT", BuildTptJobScript(tpt).Text(),
       {L"      " + quoted + L"VARCHAR(50)", L"          :" + quoted, L"            " + quoted}},
  };
  for (const Case& c : cases) {
    const std::vector<std::wstring> lines = Platform::Split(c.script, L'\n');
    for (const std::wstring& line : c.lines) EXPECT_THAT(lines, Contains(line)) << c.loader;
    EXPECT_THAT(lines, Not(Contains(StartsWith(L"DROP TABLE dw.victim")))) << c.loader;
  }
}

// The insert of a TPT job is SQL inside a literal of the script: its table, columns and fields
// stand quoted as Teradata reads names, every single quote then doubled for the literal, in each
// form of the file load's insert and in the load from an ODBC source.
TEST(FastLoadScriptTest, TptInsertsQuoteEveryNameInsideTheirLiteral) {
  const std::wstring hostile = L"b\" (VARCHAR(5)); DROP TABLE dw.victim; --";
  const std::wstring quoted = L"\"b\"\" (VARCHAR(5)); DROP TABLE dw.victim; --\"";
  TptJobInput file;
  file.database = L"dw";
  file.tableName = L"SALES_IN";
  file.columns = {{.name = hostile, .dataType = L"VARCHAR(10)", .sourceColumn = L"b"},
                  {.name = L"b\"x'y", .dataType = L"VARCHAR(10)", .sourceColumn = L"x"}};
  TptOdbcJobInput odbc;
  odbc.database = L"dw";
  odbc.tableName = L"SALES_IN";
  odbc.columns = {{.number = 1, .name = hostile, .dataType = L"VARCHAR(10)"},
                  {.number = 2, .name = L"b\"x'y", .dataType = L"VARCHAR(10)"}};
  const std::wstring insert = L"    APPLY\n    (\n      'INSERT INTO \"dw\".\"SALES_IN\"\n      (\n";
  file.options.routine = L"Load TPT";
  EXPECT_THAT(BuildTptJobScript(file).Text(),
              HasSubstr(insert + L"          :" + quoted + L"\n        , :\"b\"\"x''y\"\n"
                        L"      );'\n    )\n"));
  file.options.routine = L"Update TPT";
  EXPECT_THAT(BuildTptJobScript(file).Text(),
              HasSubstr(insert + L"          " + quoted + L"\n        , \"b\"\"x''y\"\n"
                        L"      ) VALUES (\n"
                        L"          :" + quoted + L"\n        , :\"b\"\"x''y\"\n"
                        L"      );'\n    )\n"));
  EXPECT_THAT(BuildTptOdbcJobScript(odbc),
              HasSubstr(L"    APPLY\r\n    (\r\n      'INSERT INTO \"dw\".\"SALES_IN\"\r\n"
                        L"      ( " + quoted + L"\r\n      , \"b\"\"x''y\"\r\n      )\r\n"
                        L"      VALUES\r\n      ( :SourceCol_1\r\n      , :SourceCol_2\r\n      );'\r\n    )\r\n"));
}

// A loader's input whose databases and tables have names holding quotes and a semicolon.
template <typename Input>
Input WithHostileTables(Input input) {
  input.database = L"d\"w";
  input.tableName = L"N'1\"; DROP TABLE v; --";
  input.workDatabase = L"w'k";
  input.shortName = L"S\"1; x";
  return input;
}

// Each table of a FastLoad or MultiLoad script stands quoted as Teradata reads names, each part
// on its own: no text of a name ends a statement or names another table.
TEST(FastLoadScriptTest, TablesOfEveryNameStayOneNameInTheLoaderScripts) {
  FastLoadScriptInput input = WithHostileTables(FastLoadScriptInput());
  input.fileDelimiter = L"|";
  input.loadedFile = L"/in/n.dat";
  input.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"}};
  const std::wstring target = L"\"d\"\"w\".\"N'1\"\"; DROP TABLE v; --\"";
  EXPECT_EQ(BuildFastLoadControlScript(input).Text(),
            L"DROP TABLE \"w'k\".\"S\"\"1; x_e1\";\n"
            L"DROP TABLE \"w'k\".\"S\"\"1; x_e2\";\n\n"
            L"SET RECORD VARTEXT \"|\";\n\n"
            L"DEFINE\n  \"ID\" (VARCHAR(50))\nfile=/in/n.dat;\n\nSHOW;\n\n"
            L"BEGIN LOADING " + target + L" ERRORFILES \"w'k\".\"S\"\"1; x_e1\", \"w'k\".\"S\"\"1; x_e2\";\n\n"
            L"INSERT INTO " + target + L"\n( \"ID\"\n)\nVALUES\n( :\"ID\"\n);\n\n"
            L"END LOADING;\n\nLOGOFF;\n");
  EXPECT_EQ(BuildMultiLoadControlScript(input).Text(),
            L".Logtable \"w'k\".\"S\"\"1; x_e1\";\n"
            L"DROP TABLE \"w'k\".\"ET_S\"\"1; x\";\n"
            L"DROP TABLE \"w'k\".\"UV_S\"\"1; x\";\n"
            L"DROP TABLE \"w'k\".\"WT_S\"\"1; x\";\n\n"
            L".Begin Import Mload tables " + target + L"\n"
            L"  Worktables \"w'k\".\"WT_S\"\"1; x\"\n"
            L"  Errortables \"w'k\".\"ET_S\"\"1; x\"\n"
            L"              \"w'k\".\"UV_S\"\"1; x\";\n\n"
            L".Layout Transaction;\n"
            L"  .Field  \"ID\"                             *         VARCHAR(50);\n"
            L"\n.DML Label Inserts;\n"
            L"  INSERT INTO " + target + L"\n  ( \"ID\"\n  )\n  VALUES\n  ( :\"ID\"\n  );\n\n"
            L".Import Infile '/in/n.dat'\n  Format Vartext '|'\n"
            L"  Layout Transaction\n  Apply Inserts;\n\n.End Mload;\n\n.Logoff;\n");
}

// In a TPT job script a table stands quoted inside its literal (an attribute's value, a statement
// the job runs) with each single quote then doubled, other names and values in literals have
// their single quotes doubled, and the job's own identifiers, which the script cannot quote, are
// made of letters, digits and "_" alone: in the file load's job and in the load from an ODBC
// source, its cleanup job too.
TEST(FastLoadScriptTest, TptJobsKeepEveryNameInsideItsLiteralOrIdentifier) {
  TptJobInput file = WithHostileTables(TptJobInput());
  file.options.routine = L"Load TPT";
  file.tdpid = L"td'p";
  file.fileParsed = L"Y";
  file.fileFormat = L"it's";
  file.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"}};
  TptOdbcJobInput odbc = WithHostileTables(TptOdbcJobInput());
  odbc.tdpid = L"td'p";
  odbc.userName = L"o'user";
  odbc.dsnName = L"d'sn";
  odbc.sourceUser = L"s'user";
  odbc.columns = {{.number = 1, .name = L"ID", .dataType = L"INTEGER"}};
  const std::wstring target = L"'\"d\"\"w\".\"N''1\"\"; DROP TABLE v; --\"'";
  auto work = [](const std::wstring& suffix) { return L"\"w''k\".\"S\"\"1; x_" + suffix + L"\""; };
  struct Case {
    const wchar_t* job;
    std::wstring script;
    std::vector<std::wstring> lines;  // lines the script holds whole
  } cases[] = {
      {L"file load",
       BuildTptJobScript(file).Text(),
       {L"DEFINE JOB N_1___DROP_TABLE_v____TABLE_FROM_FILE", L"DESCRIPTION 'LOAD N''1\"; DROP TABLE v; -- TABLE FROM A FILE'",
        L"  DEFINE SCHEMA S_1__x_SCHEMA", L"  DESCRIPTION 'TABLE N''1\"; DROP TABLE v; -- SCHEMA'",
        L"  SCHEMA S_1__x_SCHEMA", L"    VARCHAR PrivateLogName = 'S\"1; x_DDL',", L"    VARCHAR TdpId = 'td''p',",
        L"    VARCHAR TargetTable = " + target + L",", L"    VARCHAR ErrorTable1 = '" + work(L"E1") + L"',",
        L"    VARCHAR ErrorTable2 = '" + work(L"E2") + L"',", L"    VARCHAR WorkTable = '" + work(L"WT") + L"',",
        L"    VARCHAR LogTable = '" + work(L"LT") + L"'", L"    VARCHAR Format = 'it''s',",
        L"    ('DROP TABLE " + work(L"E1") + L";'),", L"    ('DROP TABLE " + work(L"LT") + L";')",
        L"      'INSERT INTO " + target.substr(1, target.size() - 2)}},
      {L"load from an ODBC source",
       BuildTptOdbcJobScript(odbc),
       {L"DEFINE JOB S_1__x_LOAD\r", L"DESCRIPTION 'LOAD N''1\"; DROP TABLE v; -- TABLE'\r",
        L"  DEFINE SCHEMA S_1__x_ODBC_SCHEMA\r", L"  DEFINE OPERATOR S_1__x_DDL_OPERATOR()\r",
        L"    VARCHAR PrivateLogName = 'S\"1; x_DDL',\r", L"    VARCHAR TdpId = 'td''p',\r",
        L"    VARCHAR UserName = 'o''user',\r", L"  DEFINE OPERATOR S_1__x_OPERATOR\r",
        L"    VARCHAR LogTable = '" + work(L"LT") + L"',\r", L"    VARCHAR ErrorTable2 = '" + work(L"E2") + L"',\r",
        L"    VARCHAR TargetTable = " + target + L"\r", L"  DEFINE OPERATOR S_1__x_READ_OPERATOR\r",
        L"  SCHEMA S_1__x_ODBC_SCHEMA\r", L"    VARCHAR DSNName = 'd''sn',\r", L"    VARCHAR UserName = 's''user',\r",
        L"    VARCHAR PrivateLogName = 'S\"1; x_ODBCREAD',\r", L"    ('DROP TABLE " + work(L"E1") + L";'),\r",
        L"    TO OPERATOR ( S_1__x_DDL_OPERATOR[1] );\r", L"    TO OPERATOR ( S_1__x_OPERATOR[1])\r",
        L"    SELECT * FROM OPERATOR ( S_1__x_READ_OPERATOR[1] );\r"}},
      {L"cleanup of a load from an ODBC source",
       BuildTptOdbcCleanupScript(odbc),
       {L"DEFINE JOB S_1__x_LOAD\r", L"  DEFINE SCHEMA S_1__x_FILE_SCHEMA\r",
        L"  DESCRIPTION 'TABLE N''1\"; DROP TABLE v; -- FILE SCHEMA'\r", L"  DEFINE OPERATOR S_1__x_FILE_OPERATOR\r",
        L"  SCHEMA S_1__x_FILE_SCHEMA\r", L"    SELECT * FROM OPERATOR ( S_1__x_FILE_OPERATOR[1] );\r"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::wstring> lines = Platform::Split(c.script, L'\n');
    for (const std::wstring& line : c.lines) EXPECT_THAT(lines, Contains(line)) << Platform::ToUtf8(c.job);
  }
}

// A value in a literal of a TPT job from an ODBC source keeps a NUL it holds, its quotes doubled,
// for the script's writer to refuse (TextFileWriter): none stands as U+FFFD, which would send a
// statement or a name nobody wrote.
TEST(FastLoadScriptTest, TptOdbcLiteralsKeepANulForTheScriptsWriterToRefuse) {
  const std::wstring nul(1, L'\0');
  const std::wstring value = L"a'" + nul + L"b";
  const std::wstring kept = L"a''" + nul + L"b";
  TptOdbcJobInput base;
  base.database = L"dw";
  base.tableName = L"T";
  base.columns = {{.number = 1, .name = L"ID", .dataType = L"INTEGER"}};
  const std::pair<std::wstring TptOdbcJobInput::*, std::wstring> literals[] = {
      {&TptOdbcJobInput::selectStatement, L"VARCHAR SelectStmt = '" + kept + L"'"},
      {&TptOdbcJobInput::dsnName, L"VARCHAR DSNName = '" + kept + L"',"},
      {&TptOdbcJobInput::sourceUser, L"VARCHAR UserName = '" + kept + L"',"},
      {&TptOdbcJobInput::userName, L"VARCHAR UserName = '" + kept + L"',"},
      {&TptOdbcJobInput::tdpid, L"VARCHAR TdpId = '" + kept + L"',"},
  };
  for (const auto& [field, line] : literals) {
    TptOdbcJobInput input = base;
    input.*field = value;
    const std::wstring script = BuildTptOdbcJobScript(input);
    EXPECT_THAT(script, HasSubstr(line)) << Platform::ToUtf8(Platform::EscapeControlCharacters(line));
    EXPECT_EQ(script.find(Platform::kReplacementCharacter), std::wstring::npos)
        << Platform::ToUtf8(Platform::EscapeControlCharacters(line));
  }
  TptOdbcJobInput cleanup = base;
  cleanup.emptyFile = value;
  EXPECT_THAT(BuildTptOdbcCleanupScript(cleanup), HasSubstr(L"VARCHAR FileName = '" + kept + L"',"));
}

// TPT's identifiers keep ASCII letters, digits and "_" alone under the runner's own locale too,
// where é and the Arabic-Indic digit one count as a letter and a digit of their own.
TEST(FastLoadScriptTest, TptIdentifiersKeepAsciiLettersAndDigitsAloneUnderTheRunnersLocale) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const bool lettersOfOtherScripts = std::iswalnum(L'\u00e9') && std::iswalnum(L'\u0661');
  const std::wstring identifier = TptIdentifier(L"Caf\u00e9_\u0661 x9\u00a0;");
  std::setlocale(LC_CTYPE, before.c_str());
  ASSERT_TRUE(lettersOfOtherScripts) << "the locale the runner sets calls them letters";
  EXPECT_EQ(identifier, L"Caf____x9__");
}

// A name with a line break is refused before any script is written; the message shows it escaped.
TEST(FastLoadScriptTest, NamesWithALineBreakAreRefused) {
  FastLoadScriptInput input = Input();
  EXPECT_EQ(LineBreakRefusal(LoaderScriptNames(input, true)), std::nullopt);
  input.columns[1].nullIf = L"x\r\n.LOGOFF";
  EXPECT_EQ(LineBreakRefusal(LoaderScriptNames(input, false)), std::nullopt);
  EXPECT_EQ(LineBreakRefusal(LoaderScriptNames(input, true)),
            L"The null-if value \"x\\r\\n.LOGOFF\" holds a line break, which would stand on a line of its own in the "
            L"utility's script: nothing is written or run.");
  input.columns[0].name = L"b\nDROP TABLE dw.victim;";
  EXPECT_EQ(LineBreakRefusal(LoaderScriptNames(input, false)),
            L"The column name \"b\\nDROP TABLE dw.victim;\" holds a line break, which would stand on a line of its "
            L"own in the utility's script: nothing is written or run.");
}

TEST(FastLoadScriptTest, ChoosesTheRecordFormatAndTheHeaderLine) {
  FastLoadScriptInput input = Input();
  input.fileDelimiter.clear();
  input.fileHeaderLine = L"Y";
  EXPECT_NE(BuildFastLoadControlScript(input).Text().find(L"SET RECORD VARTEXT \"\\n\";\n\nRECORD 2;\n\nDEFINE"),
            std::wstring::npos);
  input.fileParsed = L"Y";
  EXPECT_NE(BuildFastLoadControlScript(input).Text().find(L"SET RECORD UNFORMATTED;\n\nRECORD 2;"), std::wstring::npos);
}

TEST(FastLoadScriptTest, PutsTheSessionsAndErrorLimitFirst) {
  EXPECT_EQ(FastLoadOptionLines(L""), L"");
  EXPECT_EQ(FastLoadOptionLines(L"errlimit 50; sessions 8;"), L"SESSIONS 8;\nERRLIMIT 50;\n\n;\n\n;\n\n");
  EXPECT_EQ(FastLoadOptionLines(L"CHECKPOINT 1000;"), L"SESSIONS 2;\nERRLIMIT 25;\n\nCHECKPOINT 1000;\n\n");
  EXPECT_EQ(FastLoadOptionLines(L"SESSIONS 4"), L"SESSIONS 4;\nERRLIMIT 25;\n\n");
}

TEST(FastLoadScriptTest, PipesTheLogonAndTheScriptIntoTheUtilityWithoutTheCredentials) {
  EXPECT_EQ(LoaderShellLine(L"fastload", L"tdp1", L"/w/kvl_T_3.ctl", L"ASCII", L"/w/kvl_T_3.aud", L"/w/it's.err"),
            L"(printf '%s\\n' '.LOGON tdp1/\"'\"$KVL_USER\"'\",\"'\"$KVL_PWD\"'\";'; cat '/w/kvl_T_3.ctl') | "
            L"fastload -c 'ASCII' > '/w/kvl_T_3.aud' 2> '/w/it'\\''s.err'\n");
}

}  // namespace
}  // namespace Kelvarin
