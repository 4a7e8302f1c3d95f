#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "metacom/ConnectionAttributes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/WarehouseMarkCases.h"

namespace Kelvarin {
namespace {

class CheckedStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.logFileName = Platform::FromUtf8((fixture_.Folder() / "unit.log").string());
    frame_.jobKey = 42;
    job_.jobName = L"O'Neil's job";
    job_.taskName = L"LOAD";
    job_.jobSequence = 3;
    job_.auditJobKey = 42;
    job_.auditTaskKey = 7;
    LogOn(job_, L"kvrepo");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocStmt(job_.connection1, &statement_)));
  }
  void TearDown() override {
    SQLFreeStmt(statement_, SQL_DROP);
    job_.OdbcLogoff();
  }

  // `runner` logged on to the repository through the data source `dataSource`.
  void LogOn(CBroWnd& runner, const std::wstring& dataSource) {
    runner.mainFrame = &frame_;
    runner.metaDataSource = dataSource;
    runner.metaUserName = L"kvuser";
    runner.metaPassword = L"Pa55'word";
    runner.dsnArchitecture = DsnArchitecture::Bits64;
    runner.metaDatabasePrefix = L"kvrepo.";
    runner.currentLogLevel = 9;
    ASSERT_EQ(runner.OdbcLogon(), 1);
  }

  // `other` logged on, as `job_` is, through a data source of the repository that gives the
  // scripted answers `answers` (the test data source's ScriptedAnswers.h) to the requests they match.
  void LogOnWithAnswers(CBroWnd& other, const std::string& answers) {
    fixture_.AddAnsweringDataSource("scripted", answers);
    other.jobName = job_.jobName;
    other.auditJobKey = job_.auditJobKey;
    LogOn(other, L"scripted");
  }

  Testing::JobRunnerFixture fixture_;
  CMainFrame frame_;
  CBroWnd job_;
  KvOdbcHandle statement_;
};

TEST_F(CheckedStatementTest, FailedStepWritesOneAuditRowAndTwoLogLines) {
  frame_.logLevel = 9;
  EXPECT_EQ(job_.ExecuteStatement(L"insert into kvrepo.kv_no_such_table values (1)", statement_, 2, L"F",
                                  L"create job run (JN0009)"),
            0);
  auto rows = fixture_.Query("SELECT wa_status, wa_job, wa_task, wa_sequence, wa_message, wa_task_key, wa_job_key "
                             "FROM kv_wrk_audit_log");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "F");
  EXPECT_EQ(rows[0][1], "O'Neil's job");
  EXPECT_EQ(rows[0][3], "3");
  EXPECT_TRUE(rows[0][4].starts_with("Attempt to create job run (JN0009) has failed!\n")) << rows[0][4];
  EXPECT_GT(rows[0][4].size(), std::string("Attempt to create job run (JN0009) has failed!\n").size());
  EXPECT_EQ(rows[0][5], "7");
  EXPECT_EQ(rows[0][6], "42");
  std::string log = fixture_.LogText("unit_000000000042_000.log");
  // The diagnostic that follows the line break stays on the entry's line.
  EXPECT_NE(log.find(" Attempt to create job run (JN0009) has failed!\\n[tdlite]"), std::string::npos) << log;
  EXPECT_NE(log.find(" insert into kvrepo.kv_no_such_table values (1)\n"), std::string::npos) << log;
}

TEST_F(CheckedStatementTest, UpdatesThatTouchNothingSucceedQuietly) {
  EXPECT_EQ(job_.ExecuteStatement(L"update kvrepo.kv_wrk_job_run set wjr_status = 'C' where wjr_job_key = -1",
                                  statement_, 2, L"F", L"complete job (JN0003)"),
            1);
  EXPECT_EQ(job_.ExecuteStatement(L"delete from kvrepo.kv_wrk_job_run where wjr_job_key = -1", statement_, 2, L"F",
                                  L"delete job run (JN0005)"),
            1);
  EXPECT_TRUE(fixture_.Query("SELECT * FROM kv_wrk_audit_log").empty());
}

TEST_F(CheckedStatementTest, OnlyNativeErrorTenThousandFiveHundredTenOrAWarningWithNativeErrorZeroCountAsSuccess) {
  ASSERT_EQ(job_.ExecuteStatement(L"INSERT INTO tdlite.user_procedure (database_name, procedure_name, error_sqlstate, "
                                  L"error_code, error_text) VALUES ('kvrepo', 'Nothing_To_Do', '01000', -10510, 'none')",
                                  statement_, 2, L"F", L"define procedure (JN9999)"),
            1);
  EXPECT_EQ(job_.ExecuteStatement(L"call kvrepo.Nothing_To_Do()", statement_, 2, L"F", L"set job running (JN0011)"), 1);
  EXPECT_TRUE(fixture_.Query("SELECT * FROM kv_wrk_audit_log").empty());

  // A failure the driver gives no native error (a value too large for the database) still fails.
  EXPECT_EQ(job_.ExecuteStatement(L"select zeroblob(2000000000)", statement_, 2, L"F", L"read job run (JN0031)"), 0);
  auto rows = fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0][0].starts_with("Attempt to read job run (JN0031) has failed!\n")) << rows[0][0];
  EXPECT_NE(rows[0][0].find("too big"), std::string::npos) << rows[0][0];
}

TEST_F(CheckedStatementTest, AFailedWarehouseReadTakesTheNewestMessageWithoutMovingTheOthers) {
  frame_.messageHistory = {L"newest", L"middle", L"oldest"};
  job_.metaDatabasePrefix = L"nosuchdb.";
  EXPECT_EQ(job_.GetDataWarehouseDatabase(), L"");
  EXPECT_EQ(frame_.messageHistory,
            (std::array<std::wstring, 3>{L"Select dc_obj_key, dc_name, dc_database_id, dc_attributes from "
                                         L"nosuchdb.kv_dbc_connect "
                                         L"where UPPER(dc_attributes) LIKE '%DATAWAREHOUSE;%' ",
                                         L"middle", L"oldest"}));
  // The tasks whose utilities would log on with the id say why it is not there.
  const std::string failure = Platform::ToUtf8(frame_.dataWarehouseDatabaseFailure);
  EXPECT_TRUE(failure.starts_with("The data-warehouse database id, which names the system a utility logs on to, could "
                                  "not be read: [tdlite]"))
      << failure;
  EXPECT_NE(failure.find("nosuchdb"), std::string::npos) << failure;
}

// The id arrives whole, a NUL in it too, for the logon's check to refuse; cut at the NUL it would
// name another system. A read that works leaves no failure behind.
TEST_F(CheckedStatementTest, TheWarehouseIdArrivesWholeWithItsNul) {
  Testing::Repository::RepositorySeed(fixture_.Repository(), "main")
      .AddConnection(
          {.name = "DataWarehouse", .databaseId = std::string("kvrepo\0;x", 9), .attributes = "DataWarehouse;"});
  frame_.dataWarehouseDatabaseFailure = L"an earlier failure";
  EXPECT_EQ(job_.GetDataWarehouseDatabase(), std::wstring(L"kvrepo\0;x", 9));
  EXPECT_EQ(frame_.dataWarehouseDatabaseFailure, L"");
}

// The warehouse's id is the one of the last connection read whose attributes hold the item
// "DataWarehouse;" by the list's grammar. Where none is marked but lists hold the mark's text, the id
// is not read, and the failure names each of those connections with why its text is no mark, as
// the lookup of the warehouse's connection does; where no list holds the text, the id is empty.
TEST_F(CheckedStatementTest, TheWarehouseConnectionIsMarkedByAnItemOfItsAttributes) {
  std::vector<Testing::WarehouseMarkCase> cases = Testing::WarehouseMarkCases();
  cases.push_back({{{"Port=1;", false}, {"Notes~=4;Data", false}}});
  for (const Testing::WarehouseMarkCase& c : cases) {
    SCOPED_TRACE(c.connections.back().attributes);
    fixture_.Query("DELETE FROM kv_dbc_connect");
    std::vector<std::wstring> ids;
    std::wstring unmarked;
    for (const auto& connection : c.connections) {
      const std::string id = "db" + std::to_string(ids.size());
      const int key = Testing::Repository::RepositorySeed(fixture_.Repository(), "main")
                          .AddConnection({.name = "Connection" + id,
                                          .databaseId = id,
                                          .attributes = connection.attributes});
      ids.push_back(Platform::FromUtf8(id));
      if (const auto whyNot = ReadDataWarehouseMark(Platform::FromUtf8(connection.attributes)).whyNot) {
        unmarked += Platform::Format(L"\nThe connection \"Connection%s\" (key %d): %s.", ids.back(), key, *whyNot);
      }
    }
    EXPECT_EQ(job_.GetDataWarehouseDatabase(), c.Warehouse() < 0 ? L"" : ids[c.Warehouse()]);
    const bool notRead = c.Warehouse() < 0 && !unmarked.empty();
    EXPECT_EQ(frame_.dataWarehouseDatabaseFailure,
              notRead ? L"The data-warehouse database id, which names the system a utility logs on to, could not be "
                        L"read: No connection's attribute list holds the item \"DataWarehouse;\" that marks the data "
                        L"warehouse's; where these hold its text, it is no item:" +
                            unmarked
                      : L"");
  }
}

// Of many lists holding the mark's text without the mark, the failure names the first ten read and
// says how many more; a marked row read after them is the warehouse's, and nothing of them is said.
TEST_F(CheckedStatementTest, OfManyUnmarkedListsTheFailureNamesTenAndHowManyMoreUntilOneIsMarked) {
  Testing::Repository::RepositorySeed seed(fixture_.Repository(), "main");
  std::wstring named;
  for (int i = 1; i <= 13; ++i) {
    const int key = seed.AddConnection(
        {.name = "Noted" + std::to_string(i), .databaseId = "noted", .attributes = "Notes~=16;x;DataWarehouse;"});
    if (i > 10) continue;
    named += Platform::Format(L"\nThe connection \"Noted%d\" (key %d): \"DataWarehouse;\" at character 13 stands "
                              L"inside the value of \"Notes~\" (the item at character 1).",
                              i, key);
  }
  EXPECT_EQ(job_.GetDataWarehouseDatabase(), L"");
  EXPECT_EQ(frame_.dataWarehouseDatabaseFailure,
            L"The data-warehouse database id, which names the system a utility logs on to, could not be read: No "
            L"connection's attribute list holds the item \"DataWarehouse;\" that marks the data warehouse's; where "
            L"these hold its text, it is no item:" +
                named + L"\n... and 3 more connections whose lists hold its text.");
  seed.AddConnection({.name = "Marked", .databaseId = "dw", .attributes = "DataWarehouse;"});
  EXPECT_EQ(job_.GetDataWarehouseDatabase(), L"dw");
  EXPECT_EQ(frame_.dataWarehouseDatabaseFailure, L"");
}

// A fetch that fails once the read's statement succeeded fails the read as a refused statement
// does: the id of the row read before it is not taken for the warehouse's.
TEST_F(CheckedStatementTest, AWarehouseReadWhoseFetchFailsIsAFailedRead) {
  Testing::Repository::RepositorySeed seed(fixture_.Repository(), "main");
  seed.AddConnection({.name = "First", .databaseId = "dwfirst", .attributes = "DataWarehouse;"});
  seed.AddConnection({.name = "Second", .databaseId = "dwsecond", .attributes = "DataWarehouse;"});
  CBroWnd scripted;
  LogOnWithAnswers(scripted, "match contains kv_dbc_connect\nengine\nfetchfails 1 08S01 -1 Link lost while reading\nend\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(scripted.GetDataWarehouseDatabase(), L"");
  const std::string failure = Platform::ToUtf8(frame_.dataWarehouseDatabaseFailure);
  EXPECT_TRUE(failure.starts_with("The data-warehouse database id, which names the system a utility logs on to, could "
                                  "not be read: "))
      << failure;
  EXPECT_NE(failure.find("Link lost while reading"), std::string::npos) << failure;
  scripted.OdbcLogoff();
}

// A count of the rows a statement wrote that cannot be read is a failure with the reason, the
// statement having run: a guarded write is not taken for one that found what it guards against
// (its refusal), nor a data statement's count for 0. Beside each, the same on the repository's own
// data source, whose count is read.
TEST_F(CheckedStatementTest, ACountOfTheRowsWrittenThatCannotBeReadIsAFailure) {
  CBroWnd scripted;
  LogOnWithAnswers(scripted, "match contains kv_wrk_job_thread values\nengine\nrowcountfails HY000 0 Count lost\nend\n");
  if (HasFatalFailure()) return;
  KvOdbcHandle statement;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocStmt(scripted.connection1, &statement)));
  const std::wstring refusal = L"Job thread 1 of job O'Neil's job, sequence 3, is already running.";
  const auto guarded = [&](int sequence) {
    return CBroWnd::LabelledStep{
        L"insert into kvrepo.kv_wrk_job_thread values (42, " + std::to_wstring(sequence) + L", 1, 0, 0)",
        L"create thread record (JN0008)", refusal};
  };
  EXPECT_EQ(job_.ExecuteStep(guarded(1), statement_, 2, L"F"), 1);
  EXPECT_EQ(scripted.ExecuteStep(guarded(2), statement, 2, L"F"), 0);
  const auto audit = fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log");
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_TRUE(audit[0][0].starts_with("Attempt to create thread record (JN0008) has failed!\nThe rows it wrote could "
                                      "not be counted: "))
      << audit[0][0];
  EXPECT_NE(audit[0][0].find("Count lost"), std::string::npos) << audit[0][0];

  OdbcDiagnostic failure;
  SQLLEN rows = 0;
  EXPECT_TRUE(DataStatement(L"insert into kvrepo.kv_wrk_job_thread values (42, 3, 1, 0, 0)")
                  .Execute(job_.environment, job_.connection1, statement_, &failure, &rows));
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(DataStatement(L"insert into kvrepo.kv_wrk_job_thread values (42, 4, 1, 0, 0)")
                   .Execute(scripted.environment, scripted.connection1, statement, &failure, &rows));
  EXPECT_EQ(rows, -1);
  EXPECT_TRUE(failure.message.starts_with(L"The rows it touched could not be counted: ")) << failure.message;
  EXPECT_NE(failure.message.find(L"Count lost"), std::wstring::npos) << failure.message;
  SQLFreeStmt(statement, SQL_DROP);
  scripted.OdbcLogoff();
}

TEST_F(CheckedStatementTest, AtLevelOneTheAuditRowStillArrives) {
  job_.currentLogLevel = 1;
  EXPECT_EQ(job_.ExecuteStatement(L"select * from kvrepo.kv_missing", statement_, 2, L"F", L"fail job (JN0002)"), 0);
  EXPECT_EQ(fixture_.Query("SELECT count(*) FROM kv_wrk_audit_log")[0][0], "1");
  EXPECT_EQ(fixture_.LogText("unit_000000000042_000.log").find("has failed"), std::string::npos);
}

TEST_F(CheckedStatementTest, AuditMessagesAreCutErrorMessagesAreNot) {
  std::wstring quotes = L"''''''''''";
  std::wstring message = quotes + std::wstring(290, L'x');
  job_.WriteAuditRow(message, L"I");
  job_.WriteErrorRow(message, L"I");
  auto audit = fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log");
  auto error = fixture_.Query("SELECT wd_message FROM kv_wrk_error_log");
  ASSERT_EQ(audit.size(), 1u);
  ASSERT_EQ(error.size(), 1u);
  EXPECT_EQ(audit[0][0], Platform::ToUtf8(message.substr(0, 256)));
  EXPECT_EQ(error[0][0], Platform::ToUtf8(message));
}

}  // namespace
}  // namespace Kelvarin
