// The texts of a FastExport file export: column lengths, $ tokens, compress arguments, the
// header and data queries with their quotes doubled, and the trigger script.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "exports/FastExportScript.h"

namespace Kelvarin {
namespace {

using ::testing::HasSubstr;

std::time_t FifthOfMarch2026() {
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

TEST(FastExportScriptTest, LengthsFollowTheDataType) {
  const std::pair<const wchar_t*, std::int32_t> cases[] = {
      {L"VARCHAR(40)", 40}, {L"  char(12)", 12}, {L"CHAR", 0},      {L"CHAR(x)", 0}, {L"DECIMAL(18,2)", 19},
      {L"INTEGER", 11},     {L"SMALLINT", 6},    {L"NUMERIC(5)", 19}, {L"DATE", 10},   {L"TIMESTAMP(0)", 24},
      {L"BYTEINT", 0}};
  for (const auto& [type, length] : cases) EXPECT_EQ(ExportColumnLength(type), length) << type;
}

TEST(FastExportScriptTest, ExpandsNameTokensAndKeepsAnUnpairedDollar) {
  const std::time_t when = FifthOfMarch2026();
  EXPECT_EQ(ExpandExportNameTokens(L"exp_$YYYYMMDD$_$SEQUENCE$.txt", 42, when), L"exp_20260305_42.txt");
  EXPECT_EQ(ExpandExportNameTokens(L"$DDMMYY$", 42, when), L"260305");
  EXPECT_EQ(ExpandExportNameTokens(L"a$XYZ$b", 1, when), L"ab");
  EXPECT_EQ(ExpandExportNameTokens(L"cost$5.txt", 1, when), L"cost$5.txt");
  EXPECT_EQ(ExpandExportNameTokens(L"$SEQUENCE$ $", 7, when), L"7 $");
  EXPECT_EQ(ExpandExportNameTokens(L"a$$b$SEQUENCE$", 7, when), L"ab7");
  EXPECT_EQ(ExpandExportNameTokens(L"a$$b$SEQUENCE$", 7, when, true), L"a$$b7");
}

TEST(FastExportScriptTest, CompressArgumentsNameTheDataFileQuotedAndKeepPlainText) {
  EXPECT_EQ(ExpandCompressArguments(L"-9 $EXPFILE$", L"/w/it's.dat"), L"-9  '/w/it'\\''s.dat'");
  EXPECT_EQ(ExpandCompressArguments(L"-9 -f", L"/w/a.dat"), L"-9 -f");
  EXPECT_EQ(ExpandCompressArguments(L"$OTHER$ -k $", L"/w/a.dat"), L"  -k $");
}

FastExportInput DelimitedInput() {
  FastExportInput input;
  input.workDatabase = L"dw";
  input.sourceShortName = L"sales";
  input.sourceTable = L"\"dw\".\"sales\"";
  input.dataFile = L"/w/out.txt";
  input.format = L"D";
  input.headerIndicator = L"C";
  input.delimiter = L"|";
  input.metaPrefix = L"kvrepo.";
  input.exportName = L"Bob's export";
  input.columns = {{L"A", L"a", L"sales", L"Col A", L"VARCHAR(10)", 10}, {L"B", L"b", L"sales", L"", L"INTEGER", 11}};
  return input;
}

TEST(FastExportScriptTest, DelimitedScriptHasHeaderAndRecordWithQuotesDoubled) {
  FastExportInput input = DelimitedInput();
  input.options = L"DATEFORM ANSIDATE;SESSIONS 4";
  input.enclosure = L"'";
  const std::wstring script = BuildFastExportScript(input, 1234);
  EXPECT_THAT(script, HasSubstr(L".Logtable \"dw\".\"sales_e1\";\nDATEFORM ANSIDATE;\nSESSIONS 4;\n.Begin export sessions 2;\n"
                                L".Export outfile \"/w/out.txt\" format text mode record;\n"));
  EXPECT_THAT(script, HasSubstr(L"SELECT CAST('A|B|' AS CHAR(4))\nFROM kvrepo.kv_export_tab AS kv_export_tab \n"
                                L"WHERE UPPER(kv_export_tab.et_table_name) = UPPER('Bob''s export');\n"));
  EXPECT_THAT(script, HasSubstr(L"SELECT CAST(''''||(COALESCE(TRIM(CAST(a"));
  EXPECT_THAT(script, HasSubstr(L" AS VARCHAR(10)))||''''  ||'|','''|'))\n          ||(COALESCE(TRIM(CAST(b"));
  EXPECT_THAT(script, HasSubstr(L" AS CHAR(1234))\nFROM   \"dw\".\"sales\";\n.End export;\n"));
}

// A source column is padded to 30 characters; a longer one stays whole, as it names a column.
TEST(FastExportScriptTest, FixedWidthPadsSourceNamesToThirtyCharactersAndCutsNone) {
  FastExportInput input = DelimitedInput();
  input.format = L"W";
  input.columns = {{L"A", std::wstring(31, L'x'), L"sales", L"", L"CHAR", 0}, {L"B", L"b", L"sales", L"", L"CHAR(2)", 2}};
  input.condition = L"WHERE 1=1";
  const std::wstring script = BuildFastExportScript(input, 0);
  EXPECT_THAT(script, HasSubstr(L"SELECT CAST(" + std::wstring(31, L'x') + L" AS CHAR(256))\n     , CAST(b" +
                                std::wstring(29, L' ') + L" AS CHAR(2))\nFROM   \"dw\".\"sales\"\nWHERE 1=1;\n"));
  EXPECT_THAT(script, ::testing::Not(HasSubstr(L"kv_export_tab")));
}

TEST(FastExportScriptTest, TriggerScriptCountsRowsAndTitlesTheLastValue) {
  const std::wstring script = BuildTriggerScript({L"/t/kvl_x_3.trg", {L"ROWS", L"", L"MAX(b)"}, L";", L"\"dw\".\"sales\"", L""});
  EXPECT_EQ(script,
            L".export report file=/t/kvl_x_3.trg\n.set quiet on \n.set format off \n.set heading ' '\n"
            L"SELECT TRIM(CAST(COUNT(*) AS VARCHAR(100)))\n||';'||TRIM(CAST(MAX(b) AS VARCHAR(100))) (TITLE '')\n"
            L"FROM \"dw\".\"sales\";\n.set format off\n.export reset\n.logoff\n.exit\n");
}

}  // namespace
}  // namespace Kelvarin
