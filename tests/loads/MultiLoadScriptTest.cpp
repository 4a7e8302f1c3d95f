// The MultiLoad control script of a file load, whole, for each record format.

#include <gtest/gtest.h>

#include "loads/MultiLoadScript.h"
#include "platform/Text.h"
#include "tests/loads/SalesScriptInput.h"

namespace Kelvarin {
namespace {

TEST(MultiLoadScriptTest, WritesTheWholeControlScriptForEachRecordFormat) {
  struct Case {
    std::string name;
    FastLoadScriptInput input;
    std::wstring expected;
  };
  std::vector<Case> cases;

  // The sessions clause goes under the import's begin, the other options after the log table.
  // Names are quoted; a field is padded to the width of a quoted name of 30, and a longer one
  // stays whole, as the insert's value and its NULLIF name it; fixed-width fields start one after
  // the other from the record's first character; a date or time column with a picture code reads
  // it as its format; a derived column is no field and its code, on one line, the value. A quote
  // in the loaded file's folder or name is doubled.
  FastLoadScriptInput delimited = SalesScriptInput();
  delimited.loadedFile = L"/data/o'brien/it's.dat";
  delimited.options = L"errlimit 5;sessions 4;checkpoint 100";
  delimited.fileDelimiter = L"|";
  delimited.fileHeaderLine = L"Y";
  delimited.columns = {
      {.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"},
      {.name = L"CUSTOMER_ACCOUNT_CLASSIFICATION_ABC", .dataType = L"VARCHAR(20)", .sourceColumn = L"class",
       .nullIf = L"X"},
      {.name = L"AMOUNT", .dataType = L"DECIMAL(10,2)", .sourceColumn = L"AMOUNT_width_12"},
      {.name = L"CODE", .dataType = L"CHAR(4)", .sourceColumn = L"CODE_width_4"},
      {.name = L"SOLD", .dataType = L"date", .transformCode = L"YYYY-MM-DD", .sourceColumn = L"sold"},
      {.name = L"STAMP", .dataType = L"TIMESTAMP(0)", .transformCode = L"HH:MI:SS", .sourceColumn = L"stamp"},
      {.name = L"DERIVED", .dataType = L"INTEGER", .transformCode = L"CASE WHEN 1 = 1\nTHEN 2\r\nEND"},
      {.name = L"OTHER", .dataType = L"INTEGER", .transformCode = L"COALESCE(:OTHER, 0)", .sourceColumn = L"other"}};
  cases.push_back({"delimited", delimited,
                   L".Logtable \"dw_work\".\"SALES_e1\";\n"
                   L"ERRLIMIT 5;\n\n"
                   L"CHECKPOINT 100;\n\n"
                   L"DROP TABLE \"dw_work\".\"ET_SALES\";\n"
                   L"DROP TABLE \"dw_work\".\"UV_SALES\";\n"
                   L"DROP TABLE \"dw_work\".\"WT_SALES\";\n\n"
                   L".Begin Import Mload tables \"dw\".\"SALES_IN\"\n"
                   L"  SESSIONS 4\n"
                   L"  Worktables \"dw_work\".\"WT_SALES\"\n"
                   L"  Errortables \"dw_work\".\"ET_SALES\"\n"
                   L"              \"dw_work\".\"UV_SALES\";\n\n"
                   L".Layout Transaction;\n"
                   L"  .Field  \"ID\"                             *         VARCHAR(50);\n"
                   L"  .Field  \"CUSTOMER_ACCOUNT_CLASSIFICATION_ABC\" *         VARCHAR(23)    NULLIF "
                   L"\"CUSTOMER_ACCOUNT_CLASSIFICATION_ABC\" = X;\n"
                   L"  .Field  \"AMOUNT\"                         1         CHAR(12);\n"
                   L"  .Field  \"CODE\"                           13         CHAR(4);\n"
                   L"  .Field  \"SOLD\"                           *         VARCHAR(50);\n"
                   L"  .Field  \"STAMP\"                          *         VARCHAR(50);\n"
                   L"  .Field  \"OTHER\"                          *         VARCHAR(50);\n"
                   L"\n.DML Label Inserts;\n"
                   L"  INSERT INTO \"dw\".\"SALES_IN\"\n"
                   L"  ( \"ID\"\n"
                   L"  , \"CUSTOMER_ACCOUNT_CLASSIFICATION_ABC\"\n"
                   L"  , \"AMOUNT\"\n"
                   L"  , \"CODE\"\n"
                   L"  , \"SOLD\"\n"
                   L"  , \"STAMP\"\n"
                   L"  , \"DERIVED\"\n"
                   L"  , \"OTHER\"\n"
                   L"  )\n"
                   L"  VALUES\n"
                   L"  ( :\"ID\"\n"
                   L"  , :\"CUSTOMER_ACCOUNT_CLASSIFICATION_ABC\"\n"
                   L"  , :\"AMOUNT\"\n"
                   L"  , :\"CODE\"\n"
                   L"  , :\"SOLD\" ( FORMAT 'YYYY-MM-DD') \n"
                   L"  , :\"STAMP\" ( FORMAT 'HH:MI:SS') \n"
                   L"  , CASE WHEN 1 = 1 THEN 2  END\n"
                   L"  , COALESCE(:OTHER, 0)\n"
                   L"  );\n\n"
                   L".Import Infile '/data/o''brien/it''s.dat'\n"
                   L"  From 2\n"
                   L"  Format Vartext '|'\n"
                   L"  Layout Transaction\n"
                   L"  Apply Inserts;\n\n"
                   L".End Mload;\n\n"
                   L".Logoff;\n"});

  // Without sessions there is no sessions line; every piece of the options is a line, the empty
  // one after the last ";" too. Records end at line ends when the file is neither delimited nor
  // parsed.
  FastLoadScriptInput lines = SalesScriptInput();
  lines.options = L"checkpoint 50;";
  lines.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"}};
  const std::wstring tail = L"\n.DML Label Inserts;\n"
                            L"  INSERT INTO \"dw\".\"SALES_IN\"\n"
                            L"  ( \"ID\"\n"
                            L"  )\n"
                            L"  VALUES\n"
                            L"  ( :\"ID\"\n"
                            L"  );\n\n"
                            L".Import Infile '/data/in/sales.dat'\n";
  const std::wstring head = L"DROP TABLE \"dw_work\".\"ET_SALES\";\n"
                            L"DROP TABLE \"dw_work\".\"UV_SALES\";\n"
                            L"DROP TABLE \"dw_work\".\"WT_SALES\";\n\n"
                            L".Begin Import Mload tables \"dw\".\"SALES_IN\"\n"
                            L"  Worktables \"dw_work\".\"WT_SALES\"\n"
                            L"  Errortables \"dw_work\".\"ET_SALES\"\n"
                            L"              \"dw_work\".\"UV_SALES\";\n\n"
                            L".Layout Transaction;\n"
                            L"  .Field  \"ID\"                             *         VARCHAR(50);\n";
  const std::wstring end = L"  Layout Transaction\n  Apply Inserts;\n\n.End Mload;\n\n.Logoff;\n";
  cases.push_back({"lines", lines,
                   L".Logtable \"dw_work\".\"SALES_e1\";\nCHECKPOINT 50;\n\n;\n\n" + head + tail + L"  Format Vartext '\n'\n" +
                       end});

  // A parsed file is read unformatted; no options, no option lines.
  FastLoadScriptInput parsed = lines;
  parsed.options.clear();
  parsed.fileParsed = L"Y";
  cases.push_back({"parsed", parsed, L".Logtable \"dw_work\".\"SALES_e1\";\n" + head + tail + L"  Format Unformat\n" + end});

  for (const Case& c : cases) {
    const std::wstring script = BuildMultiLoadControlScript(c.input).Text();
    EXPECT_EQ(script, c.expected) << c.name << ":\n" << Platform::ToUtf8(script);
  }
}

}  // namespace
}  // namespace Kelvarin
