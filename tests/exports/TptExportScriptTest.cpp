// The texts of a TPT file export: the job script with and without its header step, the column
// types of the text format, the attributes the options replace, the where clause and transform
// lines, quotes doubled in every literal, and the trigger script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exports/TptExportScript.h"

namespace Kelvarin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds the texts purely from an input structure, so these tests need no database or utility.
// This baseline describes a delimited export with a title row; a test changes the fields it is
// about and compares the entire script or chosen fragments. The names differ on purpose where they
// can: the source name goes into job and schema names, the source short name into the export
// operators' log names and the export short name into the file writers'. A mix-up between them
// therefore shows in the text.
TptExportInput SalesInput() {
  TptExportInput input;
  input.characterSet = L"ASCII";
  input.sourceName = L"sales";
  input.sourceShortName = L"sal";
  input.sourceTable = L"\"dw\".\"sales\"";
  input.exportName = L"OUT";
  input.exportShortName = L"OUTS";
  input.format = L"Delimited";
  input.headerIndicator = L"B";
  input.delimiter = L",";
  input.enclosure = L"\"";
  input.dataFile = L"/w/out.txt";
  input.tdpid = L"kvrepo";
  input.metaPrefix = L"kvrepo.";
  input.minSessions = L"1";
  input.maxSessions = L"4";
  input.columns = {{L"NAME", L"VARCHAR(20)", L"name", L"Name", L""},
                   {L"AMOUNT", L"INTEGER", L"amount", L"Amount", L""}};
  return input;
}

// Spells out the padding of schema lines, where the type starts 43 characters after the start of
// the quoted name: "NAME" takes 6 and 37 blanks, "AMOUNT" takes 8 and 35.
std::wstring Blanks(std::size_t count) { return std::wstring(count, L' '); }

// Both steps write the same file. The header writer opens it with 'Write' and the data writer with
// 'WriteAppend', so the header step has to stand first or the titles would overwrite the rows.
TEST(TptExportScriptTest, HeaderStepWritesTheTitlesBeforeTheDataIsAppended) {
  // The header select reads constants, and TOP 1 over the export's own repository row yields them
  // once. Each title's width is its length, so Name gives CHAR(4) and Amount CHAR(6). User and
  // password appear only as the job variables @TDUser and @TDPwd, never as values.
  const std::wstring expected =
      L"USING CHARACTER SET ASCII\r\n"
      L"DEFINE JOB sales_EXPORT\r\n"
      L"DESCRIPTION 'EXPORT sales TABLE'\r\n"
      L"(\r\n"
      L"  DEFINE SCHEMA sales_SCHEMA_HDR\r\n"
      L"  DESCRIPTION 'HEADER sales SCHEMA'\r\n"
      L"  (\r\n"
      L"    \"NAME\" " + Blanks(35) + L" char(4)\r\n"
      L"   ,\"AMOUNT\" " + Blanks(33) + L" char(6)\r\n"
      L"  );\r\n"
      L"  DEFINE SCHEMA sales_SCHEMA\r\n"
      L"  DESCRIPTION 'TABLE sales SCHEMA'\r\n"
      L"  (\r\n"
      L"    \"NAME\"" + Blanks(37) + L"VARCHAR(20)\r\n"
      L"   ,\"AMOUNT\"" + Blanks(35) + L"INTEGER\r\n"
      L"  );\r\n"
      L"  DEFINE OPERATOR FILE_WRITER_HDR()\r\n"
      L"  DESCRIPTION 'TPT DATA CONNECTOR OPERATOR'\r\n"
      L"  TYPE DATACONNECTOR CONSUMER\r\n"
      L"  SCHEMA *\r\n"
      L"  ATTRIBUTES\r\n"
      L"  (\r\n"
      L"    VARCHAR PrivateLogName = 'OUTS_CONNECTOR_HDR',\r\n"
      L"    VARCHAR OpenMode = 'Write',\r\n"
      L"    VARCHAR Format = 'Delimited',\r\n"
      L"    VARCHAR TextDelimiter = ',',\r\n"
      L"    VARCHAR QuotedData = 'Y',\r\n"
      L"    VARCHAR OpenQuoteMark = '\"',\r\n"
      L"    VARCHAR CloseQuoteMark = '\"',\r\n"
      L"    VARCHAR FileName = '/w/out.txt'\r\n"
      L"  );\r\n"
      L"  DEFINE OPERATOR FILE_WRITER()\r\n"
      L"  DESCRIPTION 'TPT DATA CONNECTOR OPERATOR'\r\n"
      L"  TYPE DATACONNECTOR CONSUMER\r\n"
      L"  SCHEMA *\r\n"
      L"  ATTRIBUTES\r\n"
      L"  (\r\n"
      L"    VARCHAR PrivateLogName = 'OUTS_CONNECTOR',\r\n"
      L"    VARCHAR OpenMode = 'WriteAppend',\r\n"
      L"    VARCHAR Format = 'Delimited',\r\n"
      L"    VARCHAR TextDelimiter = ',',\r\n"
      L"    VARCHAR QuotedData = 'Y',\r\n"
      L"    VARCHAR OpenQuoteMark = '\"',\r\n"
      L"    VARCHAR CloseQuoteMark = '\"',\r\n"
      L"    VARCHAR FileName = '/w/out.txt'\r\n"
      L"  );\r\n"
      L"  DEFINE OPERATOR EXPORT_OPERATOR_HDR()\r\n"
      L"  DESCRIPTION 'TPT EXPORT OPERATOR'\r\n"
      L"  TYPE EXPORT\r\n"
      L"  SCHEMA sales_SCHEMA_HDR\r\n"
      L"  ATTRIBUTES\r\n"
      L"  (\r\n"
      L"    VARCHAR PrivateLogName = 'sal_EXPORT_HDR',\r\n"
      L"    INTEGER MaxSessions = 4,\r\n"
      L"    INTEGER MinSessions = 1,\r\n"
      L"    VARCHAR TdpId = 'kvrepo',\r\n"
      L"    VARCHAR UserName = @TDUser,\r\n"
      L"    VARCHAR UserPassword = @TDPwd,\r\n"
      L"    VARCHAR SelectStmt = '\r\n"
      L"      SELECT TOP 1 CAST(''Name'' AS CHAR(4))\r\n"
      L"                 , CAST(''Amount'' AS CHAR(6))\r\n"
      L"      FROM kvrepo.kv_export_tab AS kv_export_tab\r\n"
      L"      WHERE UPPER(kv_export_tab.et_table_name) = UPPER(''OUT'');\r\n"
      L"      '\r\n"
      L"  );\r\n"
      L"  DEFINE OPERATOR EXPORT_OPERATOR()\r\n"
      L"  DESCRIPTION 'TPT EXPORT OPERATOR'\r\n"
      L"  TYPE EXPORT\r\n"
      L"  SCHEMA sales_SCHEMA\r\n"
      L"  ATTRIBUTES\r\n"
      L"  (\r\n"
      L"    VARCHAR PrivateLogName = 'sal_EXPORT',\r\n"
      L"    INTEGER MaxSessions = 4,\r\n"
      L"    INTEGER MinSessions = 1,\r\n"
      L"    VARCHAR TdpId = 'kvrepo',\r\n"
      L"    VARCHAR UserName = @TDUser,\r\n"
      L"    VARCHAR UserPassword = @TDPwd,\r\n"
      L"    VARCHAR SelectStmt = '\r\n"
      L"      SELECT name\r\n"
      L"           , amount\r\n"
      L"      FROM \"dw\".\"sales\" AS \"sales\"\r\n"
      L"      ;\r\n"
      L"      '\r\n"
      L"  );\r\n"
      L"  STEP export_header_to_file\r\n"
      L"  (\r\n"
      L"    APPLY TO OPERATOR (FILE_WRITER_HDR())\r\n"
      L"    SELECT * FROM OPERATOR (EXPORT_OPERATOR_HDR());\r\n"
      L"  );\r\n"
      L"  STEP export_data_to_file\r\n"
      L"  (\r\n"
      L"    APPLY TO OPERATOR (FILE_WRITER())\r\n"
      L"    SELECT * FROM OPERATOR (EXPORT_OPERATOR());\r\n"
      L"  );\r\n"
      L");\r\n";
  // Comparing the full text also fixes the order of the definitions: schemas, writers, export
  // operators, then steps.
  EXPECT_EQ(BuildTptExportScript(SalesInput()), expected);
}

// A header needs both conditions: indicator "B" or "C", and format "Delimited" or its short form
// "D". Either one alone gives a script with the data step only.
TEST(TptExportScriptTest, HeaderStepOnlyForATitleChoiceAndADelimitedFormat) {
  struct Case {
    const wchar_t* indicator;
    const wchar_t* format;
    bool header;
  };
  const Case cases[] = {{L"B", L"Delimited", true}, {L"C", L"D", true},          {L"N", L"Delimited", false},
                        {L"", L"Delimited", false}, {L"B", L"Text", false},      {L"B", L"Binary", false}};
  for (const Case& c : cases) {
    TptExportInput input = SalesInput();
    input.headerIndicator = c.indicator;
    input.format = c.format;
    const std::wstring script = BuildTptExportScript(input);
    // The predicate and the script must agree, as a caller relying on the predicate would
    // otherwise expect a title row that is not written, or miss one that is.
    EXPECT_EQ(TptExportWritesHeader(input), c.header) << c.indicator << c.format;
    // These parts come and go together. Append mode is among them because without a header step
    // there is no earlier content to keep.
    for (const wchar_t* part : {L"DEFINE SCHEMA sales_SCHEMA_HDR", L"DEFINE OPERATOR FILE_WRITER_HDR()",
                                L"DEFINE OPERATOR EXPORT_OPERATOR_HDR()", L"STEP export_header_to_file",
                                L"OpenMode = 'WriteAppend'"}) {
      // Comparing presence with the flag checks both directions: the part is there with a header
      // and absent without one.
      EXPECT_EQ(script.find(part) != std::wstring::npos, c.header) << c.indicator << c.format << part;
    }
  }
  // "C" takes the column name where "B" takes the title. NAME and Name have the same length, so
  // only the letter case tells them apart.
  TptExportInput columnNames = SalesInput();
  columnNames.headerIndicator = L"C";
  EXPECT_THAT(BuildTptExportScript(columnNames), HasSubstr(L"SELECT TOP 1 CAST(''NAME'' AS CHAR(4))\r\n"));
}

// The text format turns types into fixed-width characters, and the select casts to the same width
// so that rows match the schema. DATE is the exception: it becomes ANSIDATE and is selected
// without a cast.
TEST(TptExportScriptTest, TextFormatTypesAndCasts) {
  struct Case {
    const wchar_t* dataType;
    const wchar_t* schemaType;
    const wchar_t* selected;
  };
  // The blanks and lower case check that the type is trimmed and recognised in any case.
  const Case cases[] = {{L" varchar(20) ", L"CHAR(20)", L"CAST(col AS CHAR(20))"},
                        {L"DATE", L"ANSIDATE", L"col"},
                        {L"TIME(0)", L"CHAR(34)", L"CAST(col AS CHAR(34))"},
                        {L"TIMESTAMP(6)", L"CHAR(34)", L"CAST(col AS CHAR(34))"},
                        {L"CHAR(5)", L"CHAR(5)", L"CAST(col AS CHAR(5))"},
                        {L"DECIMAL(18,2)", L"CHAR(20)", L"CAST(col AS CHAR(20))"}};
  for (const Case& c : cases) {
    TptExportInput input = SalesInput();
    input.format = L"Text";
    // The title can stay empty because the text format writes no header, even with indicator "B".
    input.columns = {{L"C", c.dataType, L"col", L"", L""}};
    const std::wstring script = BuildTptExportScript(input);
    // The line end is part of the match, so nothing may follow the type.
    EXPECT_THAT(script, HasSubstr(L"    \"C\"" + Blanks(40) + c.schemaType + L"\r\n")) << c.dataType;
    // Matching through to FROM proves the item is complete; for DATE it shows that the bare column
    // is selected.
    EXPECT_THAT(script, HasSubstr(std::wstring(L"      SELECT ") + c.selected + L"\r\n      FROM")) << c.dataType;
  }
}

// Options are put ahead of the default attributes, and a default is left out when an option has
// the same name.
TEST(TptExportScriptTest, OptionsBecomeAttributesAndReplaceTheDefaultsTheyName) {
  TptExportInput input = SalesInput();
  // The comma inside the brackets does not split the list, so three attributes result, and the
  // extra blanks before the last one are dropped.
  input.options = L"VARCHAR DateForm = 'AnsiDate', INTEGER MaxSessions = 8,  VARCHAR WorkingDatabase = [a, b]";
  const std::wstring script = BuildTptExportScript(input);
  EXPECT_THAT(script, HasSubstr(L"  (\r\n    VARCHAR DateForm = 'AnsiDate',\r\n    INTEGER MaxSessions = 8,\r\n"
                                L"    VARCHAR WorkingDatabase = [a, b],\r\n    VARCHAR PrivateLogName = 'sal_EXPORT',\r\n"
                                L"    INTEGER MinSessions = 1,\r\n"));
  EXPECT_THAT(script, Not(HasSubstr(L"MaxSessions = 4")));
  // MinSessions directly after the log name shows that the header operator loses its default
  // MaxSessions as well.
  EXPECT_THAT(script, HasSubstr(L"'sal_EXPORT_HDR',\r\n    INTEGER MinSessions = 1,\r\n"));

  // The log name is replaced in the data operator only, so the header operator keeps its own and
  // the two do not share a log. TdpId is replaced in both.
  input.options = L"VARCHAR PrivateLogName = 'mine', VARCHAR TdpId = 'other'";
  const std::wstring replaced = BuildTptExportScript(input);
  // The closing quote in the pattern matters: without it the header's 'sal_EXPORT_HDR' would match
  // too.
  EXPECT_THAT(replaced, Not(HasSubstr(L"'sal_EXPORT'")));
  EXPECT_THAT(replaced, HasSubstr(L"'sal_EXPORT_HDR'"));
  EXPECT_THAT(replaced, Not(HasSubstr(L"TdpId = 'kvrepo'")));
}

// The number of doublings depends on the nesting. An attribute value is one literal deep; a string
// inside the select statement is two deep, since the statement is itself an attribute literal.
TEST(TptExportScriptTest, QuotesAreDoubledInEveryLiteral) {
  TptExportInput input = SalesInput();
  input.exportName = L"It's";
  input.delimiter = L"'";
  input.enclosure = L"'";
  input.dataFile = L"/w/o'k.txt";
  input.metaPrefix = L"kv'repo.";
  input.sourceTable = L"\"dw\".\"sal'es\"";
  input.sourceName = L"sal'es";
  // Trailing blanks and the empty line are there to be dropped. Each remaining line is indented by
  // six, so the two blanks before AND become eight.
  input.condition = L"WHERE name <> 'x'   \r\n\r\n  AND amount > 1";
  // The second column has a transform and no source column, so the transform is selected in its
  // place. Its continuation line keeps its own indent.
  input.columns = {{L"NAME", L"VARCHAR(20)", L"name", L"Bob's", L""},
                   {L"TAG", L"VARCHAR(20)", L"", L"Tag", L"CASE WHEN name = 'a'  \r\n  THEN 'b' END"}};
  const std::wstring script = BuildTptExportScript(input);
  // Bob's becomes Bob''s as an SQL string, and doubling every quote for the outer literal gives
  // ''Bob''''s''. The width is 5, counted on the title before any doubling.
  EXPECT_THAT(script, HasSubstr(L"SELECT TOP 1 CAST(''Bob''''s'' AS CHAR(5))\r\n"));
  // The prefix is an identifier, so its quote is doubled once for the outer literal; the export
  // name is a string inside it and is doubled twice.
  EXPECT_THAT(script, HasSubstr(L"      FROM kv''repo.kv_export_tab AS kv_export_tab\r\n"
                                L"      WHERE UPPER(kv_export_tab.et_table_name) = UPPER(''It''''s'');\r\n"));
  // A delimiter of one quote is written as four: the doubled quote between its two enclosing ones.
  EXPECT_THAT(script, HasSubstr(L"TextDelimiter = '''',\r\n    VARCHAR QuotedData = 'Y',\r\n"
                                L"    VARCHAR OpenQuoteMark = '''',\r\n    VARCHAR CloseQuoteMark = '''',\r\n"
                                L"    VARCHAR FileName = '/w/o''k.txt'\r\n"));
  EXPECT_THAT(script, HasSubstr(L"      SELECT name\r\n           , CASE WHEN name = ''a''\r\n  THEN ''b'' END\r\n"
                                L"      FROM \"dw\".\"sal''es\" AS \"sal''es\"\r\n      WHERE name <> ''x''\r\n        AND amount > 1\r\n"
                                L"      ;\r\n"));
}

// Unlike the select in the job script, this query stands directly in the script, so the quotes of
// the condition stay single. Lines end in a plain line feed.
TEST(TptExportScriptTest, TriggerScriptCountsTheRowsOfTheCondition) {
  // "R" stands for the row count, other parameters are taken as expressions, and the empty third
  // one adds nothing. The separator is concatenated between the two values, giving a line such as
  // 2;7.
  const std::wstring script = BuildTptTriggerScript(
      {L"/t/kvl_OUT_3.trg", {L"R", L"MAX(amount)", L""}, L";", L"\"dw\".\"sales\"", L"WHERE name <> 'x'  \r\n\r\nAND 1=1"},
      L"sales");
  // The export file is opened before the query and reset after it, so only the query's output
  // lands there. No logon command is part of this text.
  EXPECT_EQ(script,
            L".export report file=/t/kvl_OUT_3.trg\n.set quiet on\n.set format off\n.set heading ' '\n"
            L"SELECT TRIM(CAST(COUNT(*) AS VARCHAR(100)))\n||';'||TRIM(CAST(MAX(amount) AS VARCHAR(100))) (TITLE '')\n"
            L"FROM \"dw\".\"sales\" AS \"sales\"\n      WHERE name <> 'x'\n      AND 1=1\n;\n.set format off\n.export reset\n"
            L".logoff\n.exit\n");
}

}  // namespace
}  // namespace Kelvarin
