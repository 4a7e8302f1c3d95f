// The TPT load from an ODBC source through the tbuild and tlogview stand-ins: the source rows in
// the warehouse, the counts and outcomes, the job and cleanup scripts, the work files, and the
// passwords kept off every command line and file.

#include <gmock/gmock.h>

#include <optional>

#include "platform/Text.h"
#include "testing/standins/StandInJournal.h"
#include "tests/loads/LoadFixture.h"
#include "tests/support/LogonRefusalTexts.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class TptOdbcLoadTest : public LoadFixture {
 protected:
  void SetUp() override {
    LoadFixture::SetUp();
    Source("CREATE TABLE src.customers (id INTEGER, name VARCHAR(40))");
    Source("INSERT INTO src.customers VALUES (1, 'O''Brien')");
    Source("INSERT INTO src.customers VALUES (2, 'Smith')");
    Source("INSERT INTO src.customers VALUES (3, NULL)");
    Warehouse("CREATE TABLE dw.CUSTOMERS (CUST_ID INTEGER, CUST_NAME VARCHAR(40), TAG VARCHAR(20), SEG VARCHAR(5))");
    tptSource_ = AddSourceConnection("TptSource", "OdbcDsnArch~=2;64");
  }

  // A connection of the test's source data source with the given attributes.
  int AddSourceConnection(const std::string& name, const std::string& attributes) {
    return Seed().AddConnection({.name = name,
                                 .type = "O",
                                 .odbcSource = "source_" + folder_.Path().filename().string(),
                                 .databaseId = "src",
                                 .workDir = Work().string(),
                                 .extractUser = "srcuser",
                                 .extractPassword = kSourcePassword,
                                 .attributes = attributes});
  }

  // The load of the source's customers, over the connection `connection` (0: the test's source).
  int AddCustomersLoad(const std::string& options, const Repository::ColumnValues& more = {}, int connection = 0) {
    Repository::ColumnValues other = {{"lt_from_table", std::string("customers")}};
    other.insert(other.end(), more.begin(), more.end());
    return Seed().AddLoadTable(
        {.name = "CUSTOMERS",
         .loadType = "T",
         .connectionKey = connection == 0 ? tptSource_ : connection,
         .database = "dw",
         .loadOptions = options,
         .columns = {{.name = "CUST_ID", .dataType = "INTEGER", .sourceTable = "customers", .sourceColumn = "id"},
                     {.name = "CUST_NAME", .dataType = "VARCHAR(40)", .sourceTable = "customers", .sourceColumn = "name"},
                     {.name = "TAG", .dataType = "VARCHAR(20)", .transformType = "D",
                      .transformCode = "'it''s ' || CAST(%SEQUENCE% AS VARCHAR(5)) -- the run\n"},
                     {.name = "NOTHING", .dataType = "VARCHAR(5)"},
                     {.name = "SEG", .dataType = "VARCHAR(5)", .sourceTable = "customers", .sourceColumn = "segment"}},
         .otherColumns = other});
  }

  std::vector<std::filesystem::path> WorkFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Work())) files.push_back(entry.path().filename());
    return files;
  }

  int tptSource_ = 0;
};

TEST_F(TptOdbcLoadTest, CopiesTheSourceRowsWithOneJobAndRemovesItsWorkFiles) {
  const int key = AddCustomersLoad("CHARSET=0004 UTF8;", {{"lt_non_mandatory_ind", std::string("Y")},
                                                          {"lt_missing_col_act", std::string("W")}});

  ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << Platform::ToUtf8(LastError());

  EXPECT_EQ(load_->resultCode, -1);
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 3 rows sent. 3 rows inserted.");
  EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME, TAG, SEG FROM dw.CUSTOMERS ORDER BY 1"),
            (Rows{{"1", "O'Brien", "it's 3", "<NULL>"}, {"2", "Smith", "it's 3", "<NULL>"},
                  {"3", "<NULL>", "it's 3", "<NULL>"}}));
  const std::vector<std::wstring> information = Messages(1);
  EXPECT_THAT(information, Contains(L"Loader routine is not set on the table. Defaulting to repository default: "
                                    L"Load TPT."));
  EXPECT_THAT(information, Contains(L"Maximum Sessions is not set on the table. System has 21 AMPs, so defaulting "
                                    L"to 20 sessions."));
  EXPECT_THAT(information, Contains(L"Performing load with TPT LOAD operator."));
  EXPECT_THAT(Messages(3), Contains(L"The following column(s) where missing from the source system: "
                                    L"customers.segment"));
  // Only tbuild's own job log is left.
  EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{"CUSTOMERS-1.out"});

  std::vector<StandIns::JournalEntry> runs = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "tbuild");
  EXPECT_EQ(runs[1].program, "tlogview");
  for (const auto& run : runs) {
    for (const std::string& argument : run.arguments) {
      EXPECT_THAT(argument, Not(HasSubstr("Pa55"))) << run.program;
      EXPECT_THAT(argument, Not(HasSubstr(kSourcePassword))) << run.program;
    }
  }
  EXPECT_THAT(Platform::ToUtf8(frame_->LastStatement()), Not(HasSubstr("Pa55")));
}

// tbuild's and tlogview's options are the text with the repository's parameters put in, up to the
// 4,000 characters such a value may have: options that their parameters would make longer fail the
// load by their length before any file is written, instead of reaching tbuild or tlogview with the
// token left in; the controls, made exactly that long, reach them whole.
TEST_F(TptOdbcLoadTest, TbuildOptionsThatTheirParametersWouldMakeTooLongFailTheLoadBeforeAnythingActs) {
  Seed().SetParameter("OPTS", std::string(4000, 'o'));
  struct Case {
    std::string options;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"TBOPT=008 x$POPTS$",
       L"Parameter substitution would have exceeded 4000 characters. The tbuild options (TBOPT=) would be 4001 "
       L"characters long with the repository's parameters put in: nothing is loaded."},
      // tlogview's options, which it gets once tbuild has run, are judged with them.
      {"TLOPT=008 x$POPTS$",
       L"Parameter substitution would have exceeded 4000 characters. The tlogview options (TLOPT=) would be 4001 "
       L"characters long with the repository's parameters put in: nothing is loaded."},
      {"TBOPT=007 $POPTS$", std::nullopt},
      {"TLOPT=007 $POPTS$", std::nullopt},
  };
  for (const Case& c : cases) {
    // Its missing column loaded as NULL, the job ends well and tlogview is run.
    const int key = AddCustomersLoad(c.options, {{"lt_non_mandatory_ind", std::string("Y")}});
    EXPECT_EQ(RunLoad(key, "CUSTOMERS"), !c.refusal) << c.options << ": " << Platform::ToUtf8(LastError());
    if (c.refusal) {
      EXPECT_EQ(LastError(), *c.refusal);
      EXPECT_TRUE(WorkFiles().empty());
      EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
    }
  }
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal[0].program, "tbuild");
  EXPECT_THAT(journal[0].arguments, Contains(std::string(4000, 'o')));
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[3].program, "tlogview");
  EXPECT_THAT(journal[3].arguments, Contains(std::string(4000, 'o')));
}

TEST_F(TptOdbcLoadTest, WritesTheJobAndCleanupScriptsAndKeepsThemWhenTheJobFails) {
  const int key = AddCustomersLoad("TPTMODE=0009 MultiLoad;TPTLOAATT=0042 VARCHAR X = [a,b], INTEGER MaxSessions = 2;");
  WriteScenario("[tbuild]\nexit=12\nstdout=TPT_INFRA: fatal\n");

  ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << Platform::ToUtf8(LastError());

  EXPECT_EQ(load_->resultCode, -3);
  EXPECT_EQ(load_->resultText, L"Load Failed.  A fatal error occurred in TPT.");
  EXPECT_THAT(Messages(1), Contains(L"Temporary Files not removed as load failed."));
  EXPECT_THAT(Messages(4), Contains(L"No TPT error log file"));
  EXPECT_THAT(Messages(0), Contains(L"TPT_INFRA: fatal"));
  const std::string script = FileText(Work() / "kvl_CUSTOMERS_3.ctl");
  EXPECT_THAT(script, HasSubstr("DEFINE JOB CUSTOMERS_LOAD\r\nDESCRIPTION 'LOAD CUSTOMERS TABLE'\r\n(\r\n\r\n"
                                "  DEFINE SCHEMA CUSTOMERS_ODBC_SCHEMA\r\n"));
  EXPECT_THAT(script, HasSubstr("    SourceCol_1          INTEGER,\r\n    SourceCol_2          VARCHAR(40),\r\n"
                                "    SourceCol_3          VARCHAR(20),\r\n    SourceCol_5          VARCHAR(5)\r\n  );"));
  EXPECT_THAT(script, HasSubstr("  TYPE UPDATE\r\n  SCHEMA *\r\n  ATTRIBUTES\r\n  (\r\n    VARCHAR X = [a,b],\r\n"
                                "     INTEGER MaxSessions = 2,\r\n    INTEGER MinSessions = 1,\r\n"));
  EXPECT_THAT(script, Not(HasSubstr("INTEGER MaxSessions = 20")));
  EXPECT_THAT(script, HasSubstr("VARCHAR SelectStmt = 'SELECT customers.id\r\n"
                                "                               , customers.name\r\n"
                                "                               , ''it''''s '' || CAST(3 AS VARCHAR(5))\r\n"
                                "                               , customers.segment\r\n"
                                "                          FROM customers'"));
  EXPECT_THAT(script, HasSubstr("      'INSERT INTO \"dw\".\"CUSTOMERS\"\r\n"
                                "      ( \"CUST_ID\"\r\n      , \"CUST_NAME\"\r\n      , \"TAG\"\r\n"
                                "      , \"SEG\"\r\n      )\r\n"
                                "      VALUES\r\n      ( :SourceCol_1\r\n      , :SourceCol_2\r\n      , :SourceCol_3\r\n"
                                "      , :SourceCol_5\r\n      );'\r\n"));
  EXPECT_THAT(script, HasSubstr("VARCHAR UserPassword = @SRCPassword,"));
  EXPECT_THAT(script, Not(HasSubstr(kSourcePassword)));
  const std::string cleanup = FileText(Work() / "kvl_CUSTOMERS_3_2.ctl");
  EXPECT_THAT(cleanup, HasSubstr("USING CHARACTER SET ASCII\r\nDEFINE JOB CUSTOMERS_LOAD\r\n"));
  EXPECT_THAT(cleanup, HasSubstr("    SourceCol_1          varchar(4000),\r\n"));
  EXPECT_THAT(cleanup, HasSubstr("SELECT * FROM OPERATOR ( CUSTOMERS_FILE_OPERATOR[1] );"));
  EXPECT_TRUE(std::filesystem::exists(Work() / "kvl_CUSTOMERS_3_2.emp"));
  EXPECT_FALSE(std::filesystem::exists(Work() / "kvl_CUSTOMERS_3.vars"));
}

// A source whose rows stop coming part-way (the select ran, a fetch after its first row failed, as
// a connection lost while the rows are read) fails the TPT job, as the utility's ODBC reader does:
// the load fails with the reader's reason in the error log, and neither the rows read before nor
// any count is taken for the whole. The control, the same load over the source that answers whole,
// loads every row.
TEST_F(TptOdbcLoadTest, ASourceLostPartWayFailsTheJob) {
  const std::filesystem::path fetchBreaks = folder_ / "fetch-breaks.txt";
  WriteFile(fetchBreaks, "match contains FROM customers\nengine\nfetchfails 1 08S01 0 Link lost while the rows were "
                         "read\nend\n");
  const std::filesystem::path columnsLost = folder_ / "columns-lost.txt";
  WriteFile(columnsLost, "match contains FROM customers\nengine\ncolumncountfails 08S01 0 Link lost while the "
                         "columns were counted\nend\n");
  struct Case {
    std::string name;
    int connection;
    std::wstring reason;  // empty: the rows arrive whole
  } cases[] = {{"CUT_SHORT", AddSourceDriver("FetchBreaks", {{"Answers", fetchBreaks.string()}}),
                L"ODBC fetch failed after 1 rows: 08S01 [tdlite][Teradata Database] Link lost while the rows were "
                L"read"},
               {"UNCOUNTED", AddSourceDriver("ColumnsLost", {{"Answers", columnsLost.string()}}),
                L"ODBC select's columns could not be counted: 08S01 [tdlite][Teradata Database] Link lost while the "
                L"columns were counted"},
               {"WHOLE", tptSource_, L""}};
  for (const Case& c : cases) {
    Warehouse("DELETE FROM dw.CUSTOMERS");
    owner_->messages.clear();
    const int key = AddCustomersLoad("", {{"lt_non_mandatory_ind", std::string("Y")}}, c.connection);
    ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.reason.empty()) {
      EXPECT_EQ(load_->resultText, L"Load Completed Normally. 3 rows sent. 3 rows inserted.");
      EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.CUSTOMERS"), (Rows{{"3"}}));
      continue;
    }
    EXPECT_EQ(load_->resultCode, -3);
    EXPECT_EQ(load_->resultText, L"Load Failed.  A fatal error occurred in TPT.");
    EXPECT_THAT(Messages(0), Contains(L"Error Log: TPT_INFRA: " + c.reason)) << c.name;
    EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.CUSTOMERS"), (Rows{{"0"}}));
  }
}

TEST_F(TptOdbcLoadTest, JudgesTheCountsAndStopsOnAnUnknownMode) {
  struct Case {
    std::string options;
    std::string scenario;
    std::int32_t code;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {"", "[tbuild]\nstdout=LOAD_OPERATOR: Rows sent:     10\nstdout=LOAD_OPERATOR: Rows Applied:  9\n", 1,
       L"Load Completed Normally, but not all rows loaded. 10 rows sent. 9 rows inserted."},
      {"FAIL_INCOMPLETE_LOAD;", "[tbuild]\nstdout=LOAD_OPERATOR: Rows sent:     10\nstdout=LOAD_OPERATOR: Rows Applied:  9\n",
       -3, L"Load Completed Normally, but not all rows loaded. 10 rows sent. 9 rows inserted."},
      {"", "[tbuild]\nexit=4\nstdout=Total Rows Received: 7, Total Rows Sent: 7\n", -1,
       L"Load Completed Normally, with warnings from TPT. 7 rows sent. 7 rows inserted."},
      {"", "[tbuild]\nexit=8\n", -3, L"Load Failed.  A user error occurred in TPT."},
  };
  for (const Case& c : cases) {
    const int key = AddCustomersLoad(c.options);
    WriteScenario(c.scenario);
    ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultCode, c.code) << c.options << c.scenario;
    EXPECT_EQ(load_->resultText, c.text) << c.options << c.scenario;
  }
  // An incomplete load's output goes into the error log; a completed one leaves no files.
  EXPECT_THAT(Messages(0), Contains(L"LOAD_OPERATOR: Rows sent:     10"));

  const int key = AddCustomersLoad("TPTMODE=0005 TPump;");
  EXPECT_FALSE(RunLoad(key, "CUSTOMERS"));
  EXPECT_EQ(LastError(), L"Load Routine not set, aborting!\n");
}

// The job script's TdpId names the system tbuild logs on to: a system name that would end its
// literal or split the logon is refused before any script is written and tbuild never starts.
TEST_F(TptOdbcLoadTest, ASystemNameThatWouldEndOrSplitTheLogonIsRefusedBeforeAnyFileIsWritten) {
  frame_->dataWarehouseDatabase = L"kvrepo',\nVARCHAR LogonMech = 'x";
  const int key = AddCustomersLoad("");
  EXPECT_FALSE(RunLoad(key, "CUSTOMERS"));
  EXPECT_EQ(LastError(), L"The data-warehouse database id \"kvrepo',\\nVARCHAR LogonMech = 'x\" holds a single quote, "
                         L"which would end or split the name of the system the utility logs on to: nothing is written "
                         L"or run.");
  EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The users stand in the job script's single-quoted literals and the passwords in the job
// variables file's: a line break or another control character in either, of the warehouse logon
// or of the source connection, is refused before any script is written and tbuild never starts.
// The refusal names the connection and never shows the password.
TEST_F(TptOdbcLoadTest, AUserOrPasswordThatTheJobCannotCarryIsRefusedBeforeAnyFileIsWritten) {
  struct Case {
    std::wstring warehouseUser;
    std::wstring warehousePassword;
    std::string sourceUser;
    std::string sourcePassword;
    std::wstring refusal;
  };
  const std::wstring source = L"source connection \"TptSource\"";
  const Case cases[] = {
      {L"kvuser',\nVARCHAR LogonMech = 'x", L"Pa55'word", "srcuser", kSourcePassword,
       UserRefusal(L"kvuser',\\nVARCHAR LogonMech = 'x", L"a line break")},
      {L"kvuser", L"Sekr1t\x1B[2J", "srcuser", kSourcePassword, PasswordRefusal(L"a control character (U+001B)")},
      {L"kvuser", L"Pa55'word", "srcuser\r", kSourcePassword, UserRefusal(L"srcuser\\r", L"a line break", source)},
      {L"kvuser", L"Pa55'word", "srcuser", "Sekr1t',\nTDPassword = 'x", PasswordRefusal(L"a line break", source)},
  };
  const int key = AddCustomersLoad("");
  for (const Case& c : cases) {
    frame_->metaUserName = c.warehouseUser;
    frame_->metaPassword = c.warehousePassword;
    Repository("UPDATE kv_dbc_connect SET dc_extract_userid = '" + c.sourceUser + "', dc_extract_pwd = '" +
               Platform::ToUtf8(Platform::Replace(Platform::FromUtf8(c.sourcePassword), L"'", L"''")) +
               "' WHERE dc_obj_key = " + std::to_string(tptSource_));
    EXPECT_FALSE(RunLoad(key, "CUSTOMERS"));
    EXPECT_EQ(LastError(), c.refusal);
    EXPECT_EQ(LastError().find(L"Sekr1t"), std::wstring::npos);
  }
  EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// Before it checks which load columns its source has, the load logs on to the source over ODBC with
// the connection's own user and password, whatever pair the job logs on with (a non-Teradata
// source's wallet pair): a password that holds a NUL, or that is longer than the 16-bit length that
// logon carries it with, would arrive cut. It is refused by the connect's own check with the
// connection named, before the pre-load action, and tbuild never starts.
TEST_F(TptOdbcLoadTest, ASourcePasswordThatTheLogonCannotCarryIsRefusedBeforeThePreLoadAction) {
  Warehouse("INSERT INTO dw.CUSTOMERS VALUES (9, 'kept', NULL, NULL)");
  const struct {
    std::string name;
    std::string password;
    std::wstring refusal;
  } cases[] = {
      {"NulSource", kSourcePassword + std::string(1, '\0') + "x",
       L"The password of the source connection \"NulSource\" holds a NUL (U+0000), which would cut it short: nothing "
       L"was connected."},
      {"LongSource", std::string(70000, 'p'),
       L"The password of the source connection \"LongSource\" is longer than the 32767 characters a logon carries: "
       L"nothing was connected."},
  };
  for (const auto& c : cases) {
    tptSource_ = Seed().AddConnection({.name = c.name,
                                       .type = "O",
                                       .databaseType = 2,
                                       .odbcSource = "source_" + folder_.Path().filename().string(),
                                       .workDir = Work().string(),
                                       .extractUser = "srcuser",
                                       .extractPassword = c.password,
                                       .attributes = "OdbcDsnArch~=2;64",
                                       .authentication = "TDWalletUser~=007;srcuserTDWalletStr~=006;wallet"});
    const int key = AddCustomersLoad("", {{"lt_non_mandatory_ind", std::string("Y")},
                                          {"lt_pre_action", std::string("E")},
                                          {"lt_pre_sql", std::string("DELETE FROM dw.CUSTOMERS")}});
    EXPECT_FALSE(RunLoad(key, "CUSTOMERS")) << c.name;
    EXPECT_EQ(LastError(), c.refusal) << c.name;
  }
  EXPECT_EQ(Warehouse("SELECT CUST_ID FROM dw.CUSTOMERS"), (Rows{{"9"}}));
  EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// tbuild reads the data source that its job script names: the one the connection's TptODBCSource~
// item names, read by the list's grammar. After an empty note ("Notes~=0;") the item is read (it
// was lost, and the job read the connection's own data source); after a note whose length ends
// inside a character nothing is, and the job reads the connection's own.
TEST_F(TptOdbcLoadTest, TheJobReadsTheDataSourceItsConnectionsItemNamesAfterAnEmptyNote) {
  const std::string own = "source_" + folder_.Path().filename().string();
  const struct {
    std::string attributes, dataSource;
  } cases[] = {
      {"OdbcDsnArch~=2;64TptODBCSource~=9;elsewhere", "elsewhere"},
      {"OdbcDsnArch~=2;64Notes~=0;TptODBCSource~=9;elsewhere", "elsewhere"},
      {"OdbcDsnArch~=2;64Notes~=;TptODBCSource~=9;elsewhere", "elsewhere"},
      {"OdbcDsnArch~=2;64Notes~=1;\xF0\x9F\x98\x80" "TptODBCSource~=9;elsewhere", own},
  };
  // The job fails, so that its script is kept.
  WriteScenario("[tbuild]\nexit=12\nstdout=TPT_INFRA: fatal\n");
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    for (const auto& file : std::filesystem::directory_iterator(Work())) std::filesystem::remove(file.path());
    tptSource_ = AddSourceConnection("Named" + std::to_string(++number), c.attributes);
    const int key = AddCustomersLoad("");
    ASSERT_TRUE(RunLoad(key, "CUSTOMERS")) << Platform::ToUtf8(LastError());
    EXPECT_EQ(load_->resultText, L"Load Failed.  A fatal error occurred in TPT.");
    EXPECT_THAT(FileText(Work() / "kvl_CUSTOMERS_3.ctl"), HasSubstr("VARCHAR DSNName = '" + c.dataSource + "',"));
  }
}

// tbuild reads the data source that its job script names: the one the connection's TptODBCSource~
// attribute names, when it names one. Cut at a NUL, it would name another ("src"): refused, the
// connection named, before any file is written, and tbuild never starts.
TEST_F(TptOdbcLoadTest, ADataSourceAttributeThatHoldsANulIsRefusedBeforeAnyFileIsWritten) {
  tptSource_ = AddSourceConnection("NamedSource", "OdbcDsnArch~=2;64TptODBCSource~=5;src" + std::string(1, '\0') + "x");
  const int key = AddCustomersLoad("");
  EXPECT_FALSE(RunLoad(key, "CUSTOMERS"));
  EXPECT_EQ(LastError(), L"The data source name \"src\\x00x\" of the source connection \"NamedSource\" holds a control "
                         L"character (U+0000), which would cut the value short: nothing is written, run or connected.");
  EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

// The load asks the source's catalog for a column that need not be there as the transfer does: a
// table beside its own whose name the catalog's pattern would match as well never answers for it,
// whether the driver escapes its patterns or not (the column is missing, loaded as NULL, the load
// completes after its pre-load action, as without that table); an answer that cannot be fetched
// once the catalog call succeeded is no answer: the load fails with the driver's reason before its
// pre-load action, nothing written or started, the target as it was.
TEST_F(TptOdbcLoadTest, ASourceColumnIsAnsweredOnlyByItsOwnTableAndAnUnreadAnswerFailsTheLoad) {
  const int escaping = AddSourceDriver("Escaping", {});
  const int unescaped = AddSourceDriver("NoEscape", {{"NoSearchPatternEscape", "Yes"}});
  const int unfetched = AddSourceDriver("FailingFetch", {{"FailingCatalogFetch", "Yes"}});
  struct Case {
    std::string name;
    int connection;
    std::optional<std::wstring> failure;
  } cases[] = {
      {"ORDERS_ALONE", tptSource_, std::nullopt},
      {"ORDERS_ESCAPED", escaping, std::nullopt},
      {"ORDERS_UNESCAPED", unescaped, std::nullopt},
      {"ORDERS_FETCH", unfetched,
       L"Attempt to look up the source's columns has failed!\nThe source of the load column \"ORDER_ID\" could not "
       L"be looked up: [tdlite][Teradata Database] Communication link failure while the catalog's answer was read "
       L"(FailingCatalogFetch)."},
  };
  for (const Case& c : cases) {
    if (c.connection == escaping) Source("CREATE TABLE src.loadXorders (regionx VARCHAR(10))");
    const int key = AddOrdersLoad(c.name, "T", c.connection);
    owner_->messages.clear();
    EXPECT_EQ(RunLoad(key, c.name), !c.failure) << c.name << ": " << Platform::ToUtf8(LastError());
    if (c.failure) {
      EXPECT_EQ(LastError(), *c.failure);
      EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name), (Rows{{"99", "kept"}}));
      EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
      continue;
    }
    EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows sent. 2 rows inserted.") << c.name;
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, REGIONX FROM dw." + c.name + " ORDER BY 1"),
              (Rows{{"1", "<NULL>"}, {"2", "<NULL>"}}))
        << c.name;
    EXPECT_THAT(Messages(1), Contains(L"The following column(s) where missing from the source system: "
                                      L"load_orders.regionx"))
        << c.name;
    for (const auto& file : std::filesystem::directory_iterator(Work())) std::filesystem::remove(file.path());
  }
}

// A load column's name with a line break would stand on a line of its own in the job script: the
// load is refused where its job is made, before its pre-load action, with nothing written or
// started and the target as it was. The control, the same load with the name as the target has
// it, loads.
TEST_F(TptOdbcLoadTest, AColumnNameWithALineBreakIsRefusedBeforeThePreLoadAction) {
  struct Case {
    std::string name;
    std::optional<std::wstring> refusal;
  } cases[] = {
      {"CUST\nNAME", L"The column name \"CUST\\nNAME\" holds a line break, which would stand on a line of its own in "
                     L"the utility's script: nothing is written or run."},
      {"CUST_NAME", std::nullopt},
  };
  for (const Case& c : cases) {
    Warehouse("DELETE FROM dw.CUSTOMERS");
    Warehouse("INSERT INTO dw.CUSTOMERS VALUES (9, 'kept', NULL, NULL)");
    const int key = Seed().AddLoadTable(
        {.name = "CUSTOMERS",
         .loadType = "T",
         .connectionKey = tptSource_,
         .database = "dw",
         .columns = {{.name = "CUST_ID", .dataType = "INTEGER", .sourceTable = "customers", .sourceColumn = "id"},
                     {.name = c.name, .dataType = "VARCHAR(40)", .sourceTable = "customers", .sourceColumn = "name"}},
         .otherColumns = {{"lt_from_table", std::string("customers")},
                          {"lt_pre_action", std::string("E")},
                          {"lt_pre_sql", std::string("DELETE FROM dw.CUSTOMERS")}}});
    EXPECT_EQ(RunLoad(key, "CUSTOMERS"), !c.refusal) << Platform::ToUtf8(LastError());
    if (c.refusal) {
      EXPECT_EQ(LastError(), *c.refusal);
      EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME FROM dw.CUSTOMERS"), (Rows{{"9", "kept"}}));
      EXPECT_EQ(WorkFiles(), std::vector<std::filesystem::path>{});
      EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
    } else {
      EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME FROM dw.CUSTOMERS ORDER BY 1"),
                (Rows{{"1", "O'Brien"}, {"2", "Smith"}, {"3", "<NULL>"}}));
    }
  }
}

// The sessions the target offers are asked before the pre-load action, as asking changes nothing: a
// count of its AMPs that cannot be made or read (its execute fails; a fetch fails once it ran)
// fails the load with the reason, its target as it was and nothing run. The control, the count
// that answers, loads.
TEST_F(TptOdbcLoadTest, AnAmpCountThatCannotBeReadFailsTheLoadBeforeItsPreLoadAction) {
  // A target whose connection's count fails the first time and the second, and answers after.
  const std::filesystem::path answers = folder_ / "amps.txt";
  WriteFile(answers, "match contains hashamp()\ntimes 1\nerror HY000 2646 No more spool space\nend\n"
                     "match contains hashamp()\ntimes 1\ncolumns amps\nrow 21\n"
                     "fetchfails 0 08S01 0 Link lost while the AMPs were counted\nend\n");
  const std::string dataSource = "counting_" + folder_.Path().filename().string();
  odbc_->AddDataSource(dataSource, TDLITE_DRIVER_PATH,
                       {{"Databases", "dw=" + (folder_ / "dw.db").string()},
                        {"LogonUser", "kvuser"},
                        {"LogonPassword", kRepositoryPassword},
                        {"Answers", answers.string()}});
  odbc_->Write();
  const int connection = Seed().AddConnection({.name = "Counting", .odbcSource = dataSource, .databaseId = dataSource,
                                               .extractUser = "kvuser", .extractPassword = kRepositoryPassword,
                                               .attributes = "OdbcDsnArch~=2;64"});
  const int target = Seed().AddTarget({.name = "counting", .connectionKey = connection, .database = "dw"});
  const int key = AddCustomersLoad("", {{"lt_non_mandatory_ind", std::string("Y")},
                                        {"lt_pre_action", std::string("E")},
                                        {"lt_pre_sql", std::string("DELETE FROM dw.CUSTOMERS")}});
  Repository("UPDATE kv_obj_object SET oo_target_key = " + std::to_string(target) +
             " WHERE oo_obj_key = " + std::to_string(key));
  const std::optional<std::wstring> outcomes[] = {
      L"Attempt to count AMPS has failed!\nNo more spool space",
      L"Attempt to count AMPS has failed!\n[tdlite][Teradata Database] Link lost while the AMPs were counted",
      std::nullopt};
  for (const std::optional<std::wstring>& failure : outcomes) {
    Warehouse("DELETE FROM dw.CUSTOMERS");
    Warehouse("INSERT INTO dw.CUSTOMERS (CUST_ID, CUST_NAME) VALUES (9, 'kept')");
    EXPECT_EQ(RunLoad(key, "CUSTOMERS"), !failure) << Platform::ToUtf8(LastError());
    if (failure) {
      EXPECT_EQ(LastError(), *failure);
      EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME FROM dw.CUSTOMERS"), (Rows{{"9", "kept"}}));
      EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
    } else {
      EXPECT_EQ(load_->resultCode, 1) << Platform::ToUtf8(load_->resultText);
      EXPECT_EQ(Warehouse("SELECT CUST_ID, CUST_NAME FROM dw.CUSTOMERS ORDER BY 1"),
                (Rows{{"1", "O'Brien"}, {"2", "Smith"}, {"3", "<NULL>"}}));
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
