// Loads and a create whose repository lookups fail, run by the real job runner against a tdlite
// repository whose data source scripts the failures: a parameter whose read fails in the pre-load
// SQL and in the data file's name, the default database of a load table that names none, asked of
// DBC.Users, the parameters a script load's environment carries, read by a pattern of its name, and
// a table's stored create DDL. One data source refuses each read's execute (22018, 42000); another
// lets it run and loses the connection while its rows are fetched, after the first of them where
// there are two, with native error 100 where the read takes that for "no rows" of a statement
// that ran. Each task fails with the driver's reason before its pre-load action, its script or its
// DDL: the targets as they were, nothing loaded, no script run, no table made. Read as "no such
// parameter", as the parameters read so far, as the warehouse user's own database or as no stored
// DDL, the failures let the pre-load DELETE empty the target, a decoy file named as the token be
// loaded, rows go into another database, the script run without a parameter and a generated DDL
// make another table. Beside them, the same tasks on a data source that answers run, and DBC.Users
// without a row of the user takes the user's own database.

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
using ::testing::Contains;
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
    warehouseTarget_ =
        Seed().AddTarget({.name = "dw_target", .connectionKey = fixture_.AddWarehouseConnection(), .database = "dw"});
    fileHost_ = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    scriptHost_ = Seed().AddConnection({.name = "ScriptHost", .type = "W", .workDir = Work().string()});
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

  // The tasks of a job, their names ending in `suffix`. Three loads, each target holding a row
  // "sentinel" and a row "other": an ODBC transfer of the twelve orders whose pre-load SQL keeps
  // the region the parameter KEEP names; a FastLoad of orders_$PLO_DATE$.csv, whose pre-load SQL
  // empties its table; and an ODBC transfer into a table of the database a load table without one
  // takes (the warehouse user's default), whose pre-load SQL empties it. A script load PARAMS whose
  // script writes the parameters PARAMS<suffix>_A and _B of its environment into a file; and the
  // create of a table DDL<suffix> whose stored DDL makes it with a column k, where the one built
  // from its repository columns would have a column id.
  int AddTasks(const std::string& suffix) {
    const int job = Seed().AddJob({.name = "Lookups" + suffix});
    int order = 0;
    const auto addTask = [&](const std::string& name, int key, int objectType = ObjectType::LoadTable,
                             int actionType = ActionType::Load) {
      Seed().AddTask(job, {.name = name,
                           .objectKey = key,
                           .objectType = objectType,
                           .actionType = actionType,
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

    const std::string params = "PARAMS" + suffix;
    Seed().SetParameter(params + "_A", "first");
    Seed().SetParameter(params + "_B", "second");
    const int script = Seed().AddScript(
        {.name = "script" + suffix,
         .type = "W",
         .connectionKey = scriptHost_,
         .lines = {"echo 1", "echo Loaded.",
                   "printf '%s|%s\\n' \"$KVL_PARAM_A\" \"$KVL_PARAM_B\" > \"$KVL_WORKDIR/" + params + ".txt\"",
                   "printf 'Inserts: 2\\n' > \"$KVL_WORKDIR/kvl_" + params + "${KVL_SEQUENCE}.aud\""}});
    addTask(params, Seed().AddLoadTable({.name = params, .loadType = "S", .connectionKey = scriptHost_,
                                         .database = "dw", .scriptKey = script}));

    const std::string ddl = "DDL" + suffix;
    const int table = Seed().AddStageTable(ddl, warehouseTarget_);
    Seed().Insert("kv_stage_col", {{"sc_obj_key", Repository::SqlValue{std::int64_t{table}}},
                                   {"sc_col_name", std::string("id")},
                                   {"sc_data_type", std::string("INTEGER")},
                                   {"sc_order", Repository::SqlValue{std::int64_t{1}}}});
    Seed().AddTableAttributes(table, "D", {{"ta_text_1", std::string("CREATE TABLE $OBJECT$ (k INTEGER)")}});
    addTask(ddl, table, ObjectType::StageTable, ActionType::Create);
    return job;
  }

  // The audit rows of a task, each its status and message.
  std::vector<std::string> Audit(const std::string& task) { return fixture_.AuditMessages(task); }

  // The columns of a warehouse table of dw, none when it is not there.
  Rows Columns(const std::string& table) {
    return Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE DatabaseName = 'dw' AND TableName = '" + table + "'");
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
  int warehouseTarget_ = 0;
  int fileHost_ = 0;
  int scriptHost_ = 0;
  int crm_ = 0;
};

TEST_F(RepositoryLookupJobTest, ALookupThatFailsFailsItsTaskWithTheReasonBeforeThePreLoadAction) {
  const std::string badCharacter = "The format or data contains a bad character.";
  const std::string noAccess = "The user kvuser does not have SELECT access to DBC.Users.";
  const std::string linkLost = "Link lost while reading.";
  const std::string linkLostReason = "[tdlite][Teradata Database] " + linkLost;
  const auto refuse = [&](const std::string& match, const std::string& error) {
    return "match contains " + match + "\nerror " + error + "\nend\n";
  };
  // The statement runs; its rows are fetched up to `rows` of them (the engine's, or a row `row`),
  // then every fetch fails.
  const auto breakOff = [&](const std::string& match, int rows, int native, const std::string& row = "") {
    return "match contains " + match + "\n" + (row.empty() ? "engine" : "row " + row) + "\nfetchfails " +
           std::to_string(rows) + " 08S01 " + std::to_string(native) + " " + linkLost + "\nend\n";
  };
  struct Failing {
    std::string suffix;
    std::string dataSource;
    std::string answers;
    std::string parameterReason;  // the driver's, of a parameter read
    std::string databaseReason;   // of the DBC.Users read
    std::string attributeMessage;  // of the stored DDL's read
  } failings[] = {
      {"_REFUSED", "refusing",
       refuse("TRIM(BOTH FROM 'KEEP')", "22018 2620 " + badCharacter) +
           refuse("TRIM(BOTH FROM 'LO_DATE')", "22018 2620 " + badCharacter) +
           refuse("FROM DBC.Users where UserName", "42000 3523 " + noAccess) +
           refuse("FROM 'PARAMS_REFUSED%'", "22018 2620 " + badCharacter) +
           refuse("AND ta_type = 'D'", "22018 2620 " + badCharacter),
       badCharacter, noAccess, "Attempt to find Table Attributes has failed!\n"},
      // Native error 100 is what the attribute read takes for "no rows" of a statement that ran.
      {"_BROKEN", "breaking",
       breakOff("TRIM(BOTH FROM 'KEEP')", 0, 0) + breakOff("TRIM(BOTH FROM 'LO_DATE')", 0, 0) +
           breakOff("FROM DBC.Users where UserName", 0, 0, "dw") + breakOff("FROM 'PARAMS_BROKEN%'", 1, 0) +
           breakOff("AND ta_type = 'D'", 0, 100),
       linkLostReason, linkLostReason, "Attempt to read Table Attributes has failed!\n"},
  };
  for (const Failing& failing : failings) {
    AddScriptedDataSource(failing.dataSource, failing.answers);
    RunJob("Lookups" + failing.suffix, AddTasks(failing.suffix), failing.dataSource);
  }
  // DBC.Users without a row of the warehouse user: its own database.
  AddScriptedDataSource("answering", "match contains FROM DBC.Users where UserName\ncolumns DefaultDataBase\nend\n");
  RunJob("Lookups_ANSWERED", AddTasks("_ANSWERED"), "answering");

  for (const Failing& failing : failings) {
    const std::string& suffix = failing.suffix;
    const auto unread = [&](const std::string& name) {
      return "The repository parameter \"" + name + "\" could not be read: Attempt to read parameter has failed!\n " +
             failing.parameterReason;
    };
    EXPECT_THAT(Outcome("KEEP" + suffix),
                ElementsAre(ElementsAre("E", "E",
                                        "Attempt to execute Pre-SQL for load table has failed!\n" + unread("KEEP"),
                                        "<NULL>")));
    EXPECT_THAT(Outcome("FILE" + suffix), ElementsAre(ElementsAre("E", "E", unread("LO_DATE"), "<NULL>")));
    EXPECT_THAT(Outcome("OWN" + suffix),
                ElementsAre(ElementsAre(
                    "E", "E", "Attempt to find default database has failed!\n " + failing.databaseReason, "<NULL>")));
    EXPECT_THAT(Outcome("PARAMS" + suffix),
                ElementsAre(ElementsAre("E", "E",
                                        "The script's environment could not be made: The repository parameters named "
                                        "like \"PARAMS" + suffix + "%\" could not be read: Attempt to read parameters "
                                        "has failed!\n " + failing.parameterReason,
                                        "<NULL>")));
    // A create says why in its audit rows.
    EXPECT_THAT(Outcome("DDL" + suffix), ElementsAre(ElementsAre("E", "E", "Create of object FAILED", "<NULL>")));
    EXPECT_THAT(Audit("DDL" + suffix),
                Contains(HasSubstr(failing.attributeMessage + " " + failing.parameterReason)));
    for (const std::string& table : {"dw.KEEP" + suffix, "dw.FILE" + suffix, "kvuser.OWN" + suffix}) {
      EXPECT_EQ(Warehouse("SELECT ID, REGION FROM " + table + " ORDER BY REGION"),
                (Rows{{"0", "other"}, {"0", "sentinel"}}))
          << table;
    }
    EXPECT_FALSE(std::filesystem::exists(Work() / ("PARAMS" + suffix + ".txt"))) << suffix;
    EXPECT_EQ(Columns("DDL" + suffix), Rows{}) << suffix;
  }
  // No utility ran for the failed file loads: the only fastload run is the answered one's.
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
  EXPECT_THAT(Outcome("PARAMS_ANSWERED"), ElementsAre(ElementsAre("S", "C", "Loaded. 2 rows inserted.", "2")));
  std::string written;
  std::getline(std::ifstream(Work() / "PARAMS_ANSWERED.txt"), written);
  EXPECT_EQ(written, "first|second");
  EXPECT_THAT(Outcome("DDL_ANSWERED"), ElementsAre(ElementsAre("S", "C", "Create completed. Table created.", "<NULL>")));
  EXPECT_EQ(Columns("DDL_ANSWERED"), (Rows{{"k"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing
