// The TPT job script of a file load, whole, for each form of its insert; and the counts the log
// viewer's report of the job gives.

#include <gtest/gtest.h>

#include "loads/TptJobScript.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// With its two quotes the name is 47 characters wide, more than the schema's name column, so the
// expected schema line has the type right after the closing quote with no blank between. A shorter
// name here would get padding, and the case for a long name would be lost.
constexpr wchar_t kLongTptColumnName[] = L"CUSTOMER_ACCOUNT_CLASSIFICATION_CODE_VALUE_XY";  // 45 characters

// The names and the file path set here appear as fixed text in TptScript, so a change to one needs
// the same change there. Options, columns and the form of the file stay unset for each case to
// fill in.
TptJobInput SalesJobInput() {
  TptJobInput input;
  input.tableName = L"SALES_IN";
  // The short name, not the table name, forms the job and schema names, the private log name and
  // the four helper tables, such as SALES_E1 and SALES_LT.
  input.shortName = L"SALES";
  input.database = L"dw";
  // A work database other than the target's shows which one qualifies each table: the target is
  // expected in "dw", the error, work and log tables in "dw_work".
  input.workDatabase = L"dw_work";
  input.tdpid = L"tdp1";
  input.loadedFile = L"/data/in/sales.dat";
  return input;
}

// The parts every job script shares, around the schema, the file reader's attributes and the
// load step.
std::wstring TptScript(const std::wstring& mode, const std::wstring& characterSet, const std::wstring& schema,
                    const std::wstring& sessions, const std::wstring& readerAttributes, const std::wstring& loadStep) {
  // The arguments go in verbatim, so each must fit the text around it. The schema, sessions and
  // reader attributes end with a line break, and the latter two also with a comma, because more
  // attributes follow. The load step starts inside the open parenthesis of the INSERT and has to
  // close that list, the quoted statement and the APPLY before the step's own end. The comparison
  // is exact, so the blanks before some line breaks, as after the character set and the operator
  // type, are part of the expected text.
  return L"USING CHARACTER SET " + characterSet + L" \n"
         L"DEFINE JOB SALES_INTABLE_FROM_FILE\n"
         L"DESCRIPTION 'LOAD SALES_IN TABLE FROM A FILE'\n"
         L"(\n"
         L"  DEFINE SCHEMA SALES_SCHEMA\n"
         L"  DESCRIPTION 'TABLE SALES_IN SCHEMA'\n"
         L"  (\n" +
         schema +
         L"  );\n\n"
         L"  DEFINE OPERATOR DDL_OPERATOR()\n"
         L"  DESCRIPTION 'TERADATA PARALLEL TRANSPORTER DDL OPERATOR'\n"
         L"  TYPE DDL\n"
         L"  ATTRIBUTES\n"
         L"  (\n"
         L"    VARCHAR PrivateLogName = 'SALES_DDL',\n"
         L"    VARCHAR TdpId = 'tdp1',\n"
         L"    VARCHAR UserName = @KVL_USER,\n"
         L"    VARCHAR UserPassword = @KVL_PWD,\n"
         L"    VARCHAR AccountID,\n"
         L"    VARCHAR ErrorList = '3807'\n"
         L"  );\n\n"
         L"  DEFINE OPERATOR " + mode + L"_OPERATOR()\n"
         L"  DESCRIPTION 'TERADATA PARALLEL TRANSPORTER " + mode + L" OPERATOR'\n"
         L"  TYPE " + mode + L" \n"
         L"  SCHEMA SALES_SCHEMA\n"
         L"  ATTRIBUTES\n"
         L"  (\n" +
         sessions +
         L"    VARCHAR TargetTable = '\"dw\".\"SALES_IN\"',\n"
         L"    VARCHAR TdpId = 'tdp1',\n"
         L"    VARCHAR UserName = @KVL_USER,\n"
         L"    VARCHAR UserPassword = @KVL_PWD,\n"
         L"    VARCHAR AccountId,\n"
         L"    VARCHAR ErrorTable1 = '\"dw_work\".\"SALES_E1\"',\n"
         L"    VARCHAR ErrorTable2 = '\"dw_work\".\"SALES_E2\"',\n"
         L"    VARCHAR WorkTable = '\"dw_work\".\"SALES_WT\"',\n"
         L"    VARCHAR LogTable = '\"dw_work\".\"SALES_LT\"'\n"
         L"  );\n\n"
         L"  DEFINE OPERATOR FILE_READER()\n"
         L"  DESCRIPTION 'TERADATA PARALLEL TRANSPORTER DATA CONNECTOR OPERATOR'\n"
         L"  TYPE DATACONNECTOR PRODUCER\n"
         L"  SCHEMA SALES_SCHEMA\n"
         L"  ATTRIBUTES\n"
         L"  (\n" +
         readerAttributes +
         L"    VARCHAR IndicatorMode = 'N',\n"
         L"    VARCHAR OpenMode = 'Read',\n"
         L"    VARCHAR FileName = '/data/in/sales.dat'\n"
         L"  );\n\n"
         L"  STEP setup_tables\n"
         L"  (\n"
         L"    APPLY\n"
         L"    ('DROP TABLE \"dw_work\".\"SALES_E1\";'),\n"
         L"    ('DROP TABLE \"dw_work\".\"SALES_E2\";'),\n"
         L"    ('DROP TABLE \"dw_work\".\"SALES_WT\";'),\n"
         L"    ('DROP TABLE \"dw_work\".\"SALES_LT\";')\n"
         L"    TO OPERATOR (DDL_OPERATOR () );\n"
         L"  );\n\n"
         L"  STEP load_data_to_table\n"
         L"  (\n"
         L"    APPLY\n"
         L"    (\n"
         L"      'INSERT INTO \"dw\".\"SALES_IN\"\n"
         L"      (\n" +
         loadStep +
         L"  );\n\n"
         L");\n\n";
}

TEST(TptJobScriptTest, WritesTheWholeJobForEachFormOfTheInsert) {
  // The name only labels a failure; the input and the whole expected script are held by value, so
  // a case doesn't change when the variable it was built from does.
  struct Case {
    std::string name;
    TptJobInput input;
    std::wstring expected;
  };
  std::vector<Case> cases;

  // An update job lists names and values: a column's own transform (type "D") and a derived
  // column's become values, a derived column of another type NULL; a column with neither source
  // nor code is left out. Fixed-width, long and widened names in the schema; a bracketed list
  // among the options, which name FORMAT, so that the reader gets no format line of its own.
  TptJobInput update = SalesJobInput();
  update.options.routine = L"Update TPT";
  update.options.characterSet = L"UTF8";
  // The comma inside the brackets must not split the list: two options are expected, each on a
  // line of its own and without indentation, ahead of the attributes the job adds itself.
  update.options.options = L"ARRAY Lists = ['a','b'],VARCHAR Format = 'Binary'";
  // Both session counts differ from the 4 and 1 expected in the jobs that set neither, so this
  // case shows that the job's own values reach the script.
  update.options.maxSessions = L"8";
  update.options.minSessions = L"2";
  // Different counts tell the two sides apart: 2 belongs to FILE_READER in the FROM clause, 3 to
  // the UPDATE operator that the rows are applied to.
  update.options.readInstances = 2;
  update.options.writeInstances = 3;
  update.fileDelimiter = L"|";
  // A header line turns into SkipRows = 1; the other two jobs set none and expect no such
  // attribute.
  update.fileHeaderLine = L"Y";
  // The schema widths follow from type and character set. Under UTF8 a text column gets three
  // times its length plus three: VARCHAR(20) gives (20 + 3) * 3 = 69, CHAR(4) gives 21 and
  // VARCHAR(5) gives 24. An INTEGER gets 50 in either character set. AMOUNT takes neither path:
  // the ending "_width_12" of its source column makes it CHAR(12), whatever its DECIMAL type.
  update.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"},
                    {.name = L"NAME", .dataType = L"VARCHAR(20)", .transformCode = L"UPPER(:NAME)",
                     .sourceColumn = L"name", .transformType = L"D"},
                    {.name = L"CODE", .dataType = L"CHAR(4)", .transformCode = L"TRIM(:CODE)", .sourceColumn = L"code",
                     .transformType = L"A"},
                    {.name = L"AMOUNT", .dataType = L"DECIMAL(10,2)", .sourceColumn = L"AMOUNT_width_12"},
                    {.name = kLongTptColumnName, .dataType = L"VARCHAR(5)", .sourceColumn = L"long"},
                    {.name = L"DERIVED", .dataType = L"CHAR(1)", .transformCode = L"'x'", .transformType = L"D"},
                    {.name = L"NOTE", .dataType = L"VARCHAR(9)", .transformCode = L"1", .transformType = L"A"},
                    {.name = L"UNUSED", .dataType = L"INTEGER"}};
  // The schema lists just the five columns with a source, while the insert also names DERIVED and
  // NOTE, which the file doesn't supply. CODE has a transform, but of type "A", so its plain field
  // is the value. The whole INSERT stands inside single quotes, so the quotes of the code 'x' are
  // doubled. Names and values must stay in the same order, as SQL pairs them by position.
  cases.push_back({"update", update,
                   TptScript(L"UPDATE", L"UTF8",
                          L"      \"ID\"                                       VARCHAR(50)\n"
                          L"    , \"NAME\"                                     VARCHAR(69)\n"
                          L"    , \"CODE\"                                     VARCHAR(21)\n"
                          L"    , \"AMOUNT\"                                 CHAR(12)\n"
                          L"    , \"CUSTOMER_ACCOUNT_CLASSIFICATION_CODE_VALUE_XY\"VARCHAR(24)\n",
                          L"    INTEGER MaxSessions = 8,\n"
                          L"    INTEGER MinSessions = 2,\n",
                          L"ARRAY Lists = ['a','b'],\n"
                          L"VARCHAR Format = 'Binary',\n"
                          L"    VARCHAR TextDelimiter = '|',\n"
                          L"    INTEGER SkipRows = 1,\n",
                          L"          \"ID\"\n"
                          L"        , \"NAME\"\n"
                          L"        , \"CODE\"\n"
                          L"        , \"AMOUNT\"\n"
                          L"        , \"CUSTOMER_ACCOUNT_CLASSIFICATION_CODE_VALUE_XY\"\n"
                          L"        , \"DERIVED\"\n"
                          L"        , \"NOTE\"\n"
                          L"      ) VALUES (\n"
                          L"          :\"ID\"\n"
                          L"        , UPPER(:NAME)\n"
                          L"        , :\"CODE\"\n"
                          L"        , :\"AMOUNT\"\n"
                          L"        , :\"CUSTOMER_ACCOUNT_CLASSIFICATION_CODE_VALUE_XY\"\n"
                          L"        , ''x''\n"
                          L"        , NULL\n"
                          L"      );'\n"
                          L"    )\n"
                          L"    TO OPERATOR ( UPDATE_OPERATOR () [3] )\n"
                          L"    SELECT  * \n"
                          L"    FROM OPERATOR (FILE_READER() [2] );\n")});

  // The load and the stream job can share this schema because the stream job's extra column has no
  // source and so adds no field. ASCII text gets its length plus three, here 10 + 3 = 13, without
  // the factor of three that UTF8 brings.
  const std::wstring plainSchema = L"      \"ID\"                                       VARCHAR(50)\n"
                                    L"    , \"NAME\"                                     VARCHAR(13)\n";
  // Expected where the job's options give no session counts.
  const std::wstring defaultSessions = L"    INTEGER MaxSessions = 4,\n    INTEGER MinSessions = 1,\n";
  // A load job without derived columns names the fields and selects them by name; a parsed file
  // takes the format of its "FILEFMT=" option, "Text" without one.
  TptJobInput load = SalesJobInput();
  load.options.routine = L"Load TPT";
  load.options.characterSet = L"ASCII";
  // Being parsed, the file needs no delimiter: the reader's only attribute of its own is the
  // format, with no TextDelimiter line.
  load.fileParsed = L"Y";
  load.columns = {{.name = L"ID", .dataType = L"INTEGER", .sourceColumn = L"id"},
                  {.name = L"NAME", .dataType = L"VARCHAR(10)", .sourceColumn = L"name"}};
  // The expected step has a single parenthesised list, the field references, with no column names
  // and no VALUES. The SELECT therefore spells out the fields, where the forms with a derived
  // column use an asterisk.
  cases.push_back({"load", load,
                   TptScript(L"LOAD", L"ASCII",
                          plainSchema, defaultSessions,
                          L"    VARCHAR Format = 'Text',\n",
                          L"          :\"ID\"\n"
                          L"        , :\"NAME\"\n"
                          L"      );'\n"
                          L"    )\n"
                          L"    TO OPERATOR ( LOAD_OPERATOR () [1] )\n"
                          L"    SELECT \n"
                          L"            \"ID\"\n"
                          L"          , \"NAME\"\n"
                          L"    FROM OPERATOR (FILE_READER() [1] );\n")});

  // A derived column makes a stream job name its columns too; its code is a value only in an
  // update job. Records end at line ends when the file is neither delimited nor parsed, unless the
  // options say it.
  TptJobInput stream = load;
  // The copy brings along the character set and both columns of the load job, so a change to those
  // above changes this case too. The load case already holds its own copy and isn't touched by
  // what follows.
  stream.options.routine = L"Stream TPT";
  // The delimiter comes from the options alone, not from fileDelimiter. It is expected once, as
  // written there, and it still makes the format 'Delimited', although fileFormat says "Binary".
  stream.options.options = L"VARCHAR TextDelimiter = ';'";
  stream.fileParsed.clear();
  stream.fileFormat = L"Binary";
  // Type "D" with code 2 would give the value 2 in an update job, as DERIVED gives its code there;
  // here NULL is expected.
  stream.columns.push_back({.name = L"NOTE", .dataType = L"INTEGER", .transformCode = L"2", .transformType = L"D"});
  cases.push_back({"stream", stream,
                   TptScript(L"STREAM", L"ASCII",
                          plainSchema, defaultSessions,
                          L"VARCHAR TextDelimiter = ';',\n"
                          L"    VARCHAR Format = 'Delimited',\n",
                          L"          \"ID\"\n"
                          L"        , \"NAME\"\n"
                          L"        , \"NOTE\"\n"
                          L"      ) VALUES (\n"
                          L"          :\"ID\"\n"
                          L"        , :\"NAME\"\n"
                          L"        , NULL\n"
                          L"      );'\n"
                          L"    )\n"
                          L"    TO OPERATOR ( STREAM_OPERATOR () [1] )\n"
                          L"    SELECT  * \n"
                          L"    FROM OPERATOR (FILE_READER() [1] );\n")});

  // A failed EXPECT_EQ doesn't end the loop, so one run reports on every form. The script is added
  // as UTF-8 below the case name, which lets the built text be read as a whole.
  for (const Case& c : cases) {
    const std::wstring script = BuildTptJobScript(c.input).Text();
    EXPECT_EQ(script, c.expected) << c.name << ":\n" << Platform::ToUtf8(script);
  }
}

// A report is read line by line into one TptJobCounts, so the result depends on the order of the
// lines. "Rows Applied" counts as inserted rows, and the blanks before its number are skipped.
// Versions 12 and 13 mark the executor as old, 16.20 doesn't. For rows sent the last line wins, 7
// then 8 giving 8, unlike the inserted and deleted counts, which keep their first. Fields a case
// doesn't name are expected to hold what a fresh TptJobCounts has.
TEST(TptJobScriptTest, TheReportGivesTheCountsAndTheExecutorsAge) {
  struct Case {
    std::vector<std::wstring> lines;
    TptJobCounts expected;
  } cases[] = {
      {{L"Teradata Parallel Transporter Executor Version 13.00.00.02", L"LOAD_OPERATOR: Rows sent: 10",
        L"LOAD_OPERATOR: Rows Applied:        9"},
       {.rowsSent = 10, .rowsInserted = 9, .oldExecutor = true}},
      {{L"Teradata Parallel Transporter Executor Version 12.00.00.00"}, {.oldExecutor = true}},
      {{L"Teradata Parallel Transporter Executor Version 16.20.00.00", L"Rows sent: 7", L"Rows sent: 8"},
       {.rowsSent = 8}},
      // Only the first count of a kind is taken.
      {{L"UPDATE_OPERATOR: Rows Inserted: 3", L"UPDATE_OPERATOR: Rows Inserted: 4", L"UPDATE_OPERATOR: Rows Updated: 5",
        L"UPDATE_OPERATOR: Rows Deleted: 6", L"UPDATE_OPERATOR: Rows Deleted: 7"},
       {.rowsInserted = 3, .rowsUpdated = 5, .rowsDeleted = 6}},
  };
  // The first line of a report labels its failures, so a case needs at least one line; with an
  // empty list, lines[0] would read past the end as soon as a check failed.
  for (const Case& c : cases) {
    // Fresh for each case: since some counts keep the first value they get, counts carried over
    // from an earlier report would spoil the next one.
    TptJobCounts counts;
    for (const std::wstring& line : c.lines) ReadTptReportLine(line, counts);
    EXPECT_EQ(counts.rowsSent, c.expected.rowsSent) << Platform::ToUtf8(c.lines[0]);
    EXPECT_EQ(counts.rowsInserted, c.expected.rowsInserted) << Platform::ToUtf8(c.lines[0]);
    EXPECT_EQ(counts.rowsUpdated, c.expected.rowsUpdated) << Platform::ToUtf8(c.lines[0]);
    EXPECT_EQ(counts.rowsDeleted, c.expected.rowsDeleted) << Platform::ToUtf8(c.lines[0]);
    EXPECT_EQ(counts.oldExecutor, c.expected.oldExecutor) << Platform::ToUtf8(c.lines[0]);
  }
}

}  // namespace
}  // namespace Kelvarin
