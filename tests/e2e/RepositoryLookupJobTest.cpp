// Loads whose repository lookups fail, run by the real job runner against a tdlite repository whose
// data source scripts the failures: a parameter whose read is refused (22018) in the pre-load SQL
// and in the data file's name, and the default database of a load table that names none, asked of
// DBC.Users and refused (42000). Each load fails with the driver's reason before its pre-load
// action, its target as it was and nothing loaded. Read as "no such parameter" or as the warehouse
// user's own database, the failures let the pre-load DELETE empty the target, a decoy file named
// as the token be loaded, and rows go into another database. Beside them, the same loads on a data
// source that answers load, and DBC.Users without a row of the user takes the user's own database.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kCrmPassword[] = "Crm'pw";
// The warehouse user of the job runner's command line: its own database holds the loads that name
// none when DBC.Users has no row of it.
constexpr char kOwnDatabaseUser[] = "kvuser";

class RepositoryLookupJobTest : public ::testing::Test {
 protected:
  RepositoryLookupJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Data());
    fixture_.AddDataSource("crm", {{"Databases", "crm=" + (fixture_.Folder() / "crm.db").string()},
                                   {"CreateDatabases", "Yes"},
                                   {"LogonUser", "crmuser"},
                                   {"LogonPassword", kCrmPassword}});
    Crm("CREATE TABLE crm.orders (id INTEGER, region VARCHAR(10))");
    for (int id = 1; id <= 12; ++id) Crm("INSERT INTO crm.orders VALUES (" + std::to_string(id) + ", 'R')");
    fixture_.AddWarehouseConnection();
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    crm_ = Seed().AddConnection({.name = "Crm",
                                 .type = "O",
                                 .odbcSource = "crm",
                                 .extractUser = "crmuser",
                                 .extractPassword = kCrmPassword,
                                 .attributes = "OdbcDsnArch~=2;64"});
    Seed().SetParameter("KEEP", "sentinel");
    Seed().SetParameter("LO_DATE", "2024-01-31");
    std::ofstream(Data() / "orders_2024-01-31.csv") << "1|N\n2|S\n3|E\n";
    // A file named as the token itself: taken for the data file, it would load its row.
    std::ofstream(Data() / "orders_$PLO_DATE$.csv") << "99|decoy\n";
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }
  void Crm(const std::string& sql) {
    TdLite::SessionOptions options;
    options.databases = {{"crm", fixture_.Folder() / "crm.db"}};
    options.createMissingDatabases = true;
    options.userName = "crmuser";
    TdLite::Session(options).Execute(sql);
  }
  // A session over the warehouse databases dw and the warehouse user's own.
  Rows Warehouse(const std::string& sql) {
    TdLite::SessionOptions options;
    options.databases = {{"dw", fixture_.Folder() / "dw.db"}, {kOwnDatabaseUser, OwnDatabase()}};
    options.createMissingDatabases = true;
    options.userName = kOwnDatabaseUser;
    return TdLite::TextRows(TdLite::Session(options).Execute(sql));
  }
  std::filesystem::path OwnDatabase() const { return fixture_.Folder() / "own.db"; }

  // A data source of the repository and the warehouse databases whose requests that hold a text
  // of `answers` get the answer scripted there.
  void AddScriptedDataSource(const std::string& name, const std::string& answers) {
    const std::filesystem::path file = fixture_.Folder() / (name + ".answers");
    std::ofstream(file) << answers;
    fixture_.AddDataSource(name, {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string() + ";dw=" +
                                                    (fixture_.Folder() / "dw.db").string() + ";" + kOwnDatabaseUser +
                                                    "=" + OwnDatabase().string()},
                                  {"CreateDatabases", "Yes"},
                                  {"LogonUser", "kvuser"},
                                  {"LogonPassword", "Pa55'word"},
                                  {"Answers", file.string()}});
  }

  // Three loads of a job, their names ending in `suffix`, each target holding a row "sentinel" and
  // a row "other": an ODBC transfer of the twelve orders whose pre-load SQL keeps the region the
  // parameter KEEP names; a FastLoad of orders_$PLO_DATE$.csv, whose pre-load SQL empties its
  // table; and an ODBC transfer into a table of the database a load table without one takes (the
  // warehouse user's default), whose pre-load SQL empties it.
  int AddLoads(const std::string& suffix) {
    const int job = Seed().AddJob({.name = "Lookups" + suffix});
    int order = 0;
    const auto addTask = [&](const std::string& name, int key) {
      Seed().AddTask(job, {.name = name,
                           .objectKey = key,
                           .objectType = ObjectType::LoadTable,
                           .actionType = ActionType::Load,
                           .order = order += 10});
    };
    const auto sentinels = [&](const std::string& table) {
      Warehouse("CREATE TABLE " + table + " (ID INTEGER, REGION VARCHAR(10))");
      Warehouse("INSERT INTO " + table + " VALUES (0, 'sentinel')");
      Warehouse("INSERT INTO " + table + " VALUES (0, 'other')");
    };
    const std::vector<Repository::LoadColumnSeed> transferColumns = {
        {.name = "ID", .dataType = "INTEGER", .sourceTable = "orders", .sourceColumn = "id"},
        {.name = "REGION", .dataType = "VARCHAR(10)", .sourceTable = "orders", .sourceColumn = "region"}};
    const auto transfer = [&](const std::string& name, const std::string& database, const std::string& preSql) {
      return Seed().AddLoadTable({.name = name,
                                  .loadType = "O",
                                  .connectionKey = crm_,
                                  .database = database,
                                  .columns = transferColumns,
                                  .otherColumns = {{"lt_from_table", std::string("orders")},
                                                   {"lt_transform_ind", std::string("Y")},
                                                   {"lt_pre_action", std::string("E")},
                                                   {"lt_pre_sql", preSql}}});
    };

    const std::string keep = "KEEP" + suffix;
    sentinels("dw." + keep);
    addTask(keep, transfer(keep, "dw", "DELETE FROM dw." + keep + " WHERE region <> '$PKEEP$'"));

    const std::string file = "FILE" + suffix;
    sentinels("dw." + file);
    addTask(file, Seed().AddLoadTable(
                      {.name = file,
                       .loadType = "F",
                       .connectionKey = fileHost_,
                       .database = "dw",
                       .loadOptions = "ROUTINE=0008 FastLoad;",
                       .fileName = "orders_$PLO_DATE$.csv",
                       .filePath = Data().string(),
                       .fileDelimiter = "|",
                       .waitAction = "E",
                       .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                   {.name = "REGION", .dataType = "VARCHAR(10)", .sourceColumn = "region"}},
                       .otherColumns = {{"lt_pre_action", std::string("E")},
                                        {"lt_pre_sql", "DELETE FROM dw." + file}}}));

    const std::string own = "OWN" + suffix;
    sentinels(std::string(kOwnDatabaseUser) + "." + own);
    addTask(own, transfer(own, "", "DELETE FROM " + std::string(kOwnDatabaseUser) + "." + own));
    return job;
  }

  void RunJob(const std::string& name, int job, const std::string& dataSource) {
    auto words = WithOptionValue(fixture_.JobCommandLine(name, job, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn", dataSource);
    auto runner = fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, name);
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }

  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg, wtr_inserted FROM kv_wrk_task_log "
                          "WHERE wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg, wtr_inserted FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }

  JobRunnerFixture fixture_;
  int fileHost_ = 0;
  int crm_ = 0;
};

TEST_F(RepositoryLookupJobTest, ALookupThatFailsFailsItsLoadWithTheReasonBeforeThePreLoadAction) {
  const int refusedJob = AddLoads("_REFUSED");
  const int answeredJob = AddLoads("_ANSWERED");
  const std::string badCharacter = "error 22018 2620 The format or data contains a bad character.\nend\n";
  AddScriptedDataSource("refusing", "match contains TRIM(BOTH FROM 'KEEP')\n" + badCharacter +
                                        "match contains TRIM(BOTH FROM 'LO_DATE')\n" + badCharacter +
                                        "match contains FROM DBC.Users where UserName\nerror 42000 3523 The user "
                                        "kvuser does not have SELECT access to DBC.Users.\nend\n");
  // DBC.Users without a row of the warehouse user: its own database.
  AddScriptedDataSource("answering", "match contains FROM DBC.Users where UserName\ncolumns DefaultDataBase\nend\n");

  RunJob("Lookups_REFUSED", refusedJob, "refusing");
  RunJob("Lookups_ANSWERED", answeredJob, "answering");

  const std::string unreadParameter = "The repository parameter \"%s\" could not be read: Attempt to read parameter "
                                      "has failed!\n The format or data contains a bad character.";
  const auto unread = [&](const std::string& name) {
    return std::string(unreadParameter).replace(unreadParameter.find("%s"), 2, name);
  };
  EXPECT_THAT(Outcome("KEEP_REFUSED"),
              ElementsAre(ElementsAre("E", "E",
                                      "Attempt to execute Pre-SQL for load table has failed!\n" + unread("KEEP"),
                                      "<NULL>")));
  EXPECT_THAT(Outcome("FILE_REFUSED"), ElementsAre(ElementsAre("E", "E", unread("LO_DATE"), "<NULL>")));
  EXPECT_THAT(Outcome("OWN_REFUSED"),
              ElementsAre(ElementsAre("E", "E",
                                      "Attempt to find default database has failed!\n The user kvuser does not "
                                      "have SELECT access to DBC.Users.",
                                      "<NULL>")));
  for (const std::string table : {"dw.KEEP_REFUSED", "dw.FILE_REFUSED", "kvuser.OWN_REFUSED"}) {
    EXPECT_EQ(Warehouse("SELECT ID, REGION FROM " + table + " ORDER BY REGION"),
              (Rows{{"0", "other"}, {"0", "sentinel"}}))
        << table;
  }
  // No utility ran for the refused file load: the only fastload run is the answered one's.
  std::vector<std::string> programs;
  for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
    if (entry.program == "fastload") programs.push_back(entry.program);
  }
  EXPECT_EQ(programs.size(), 1u);

  EXPECT_THAT(Outcome("KEEP_ANSWERED"),
              ElementsAre(ElementsAre("S", "C", "Load Completed Normally. 12 rows inserted.", "12")));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.KEEP_ANSWERED WHERE REGION = 'R'"), (Rows{{"12"}}));
  EXPECT_EQ(Warehouse("SELECT ID FROM dw.KEEP_ANSWERED WHERE REGION <> 'R'"), (Rows{{"0"}}));
  EXPECT_THAT(Outcome("FILE_ANSWERED"),
              ElementsAre(ElementsAre("S", "C", "Load Completed Normally. 3 rows inserted.", "3")));
  EXPECT_EQ(Warehouse("SELECT ID, REGION FROM dw.FILE_ANSWERED ORDER BY ID"), (Rows{{"1", "N"}, {"2", "S"}, {"3", "E"}}));
  EXPECT_THAT(Outcome("OWN_ANSWERED"),
              ElementsAre(ElementsAre("S", "C", "Load Completed Normally. 12 rows inserted.", "12")));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM kvuser.OWN_ANSWERED WHERE REGION = 'R'"), (Rows{{"12"}}));
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM kvuser.OWN_ANSWERED WHERE REGION <> 'R'"), (Rows{{"0"}}));
  EXPECT_TRUE(std::filesystem::exists(Data() / "orders_$PLO_DATE$.csv"));
}

}  // namespace
}  // namespace Kelvarin::Testing
