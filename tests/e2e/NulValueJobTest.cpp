// Stored texts that hold a NUL, run by the real job runner on every road where such a text was once
// read only up to its NUL and the part before it acted on: a repository parameter in a pre-load
// SQL, the pre-load SQL itself, a database link id, a parameter token in a host script's line, and
// a connection's data source name (an index build's target, an ODBC transfer's and a TPT ODBC
// load's source, the data-warehouse connection a script is told of). Each fails its task naming
// what held the NUL, leaves its target as it was (a load's pre-load action empties it first when
// it runs) and sends nothing cut: the data sources journal every request and logon they receive.
// Beside each runs its control, the same text with an ordinary character in the NUL's place, which
// does its work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "testing/repository/RepositorySeed.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

const std::string kNul(1, '\0');
// The control's task is the NUL case's with this after it.
constexpr char kControl[] = "_OK";
// The repository's data source of these runs: the fixture's databases, journalled.
constexpr char kRepositorySource[] = "repo";

// The stored text of a control: the NUL case's, `instead` in the NUL's place.
std::string WithoutNul(std::string text, char instead) {
  std::replace(text.begin(), text.end(), '\0', instead);
  return text;
}

// The refusal of a pre-load SQL whose NUL stands after `before`, before any of its statements runs.
std::string PreSqlRefusal(const std::string& before) {
  return "Attempt to execute Pre-SQL for load table has failed!\nThe statement 1 of the SQL block holds a NUL (U+0000) "
         "at character " +
         std::to_string(before.size() + 1) + ", which would cut it short: no statement of the block was sent.";
}

class NulValueJobTest : public ::testing::Test {
 protected:
  NulValueJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    // The repository, journalled: a database link's insert runs on it, and the control's link
    // is answered as a database that has it would answer.
    std::ofstream(fixture_.Folder() / "repo_answers.txt")
        << "match contains From stage.src_t@prod__archive\ntimes 1\ncount 2\nend\n";
    AddJournalledSource(kRepositorySource, "kvrepo=" + fixture_.RepositoryFile().string() + ";" + WarehouseDatabase(),
                        {{"LogonUser", "kvuser"},
                         {"LogonPassword", "Pa55'word"},
                         {"Answers", (fixture_.Folder() / "repo_answers.txt").string()}});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path JournalOf(const std::string& dataSource) const {
    return fixture_.Folder() / (dataSource + ".journal");
  }
  // The warehouse database as a data source's Databases name it.
  std::string WarehouseDatabase() const { return "dw=" + (fixture_.Folder() / "dw.db").string(); }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql); }
  // A data source of the test driver on `databases` that journals what it receives; any logon
  // unless `more` names one.
  void AddJournalledSource(const std::string& name, const std::string& databases,
                           OdbcTestEnvironment::Attributes more = {}) {
    more.insert(more.begin(), {{"Databases", databases}, {"Journal", JournalOf(name).string()}});
    fixture_.AddDataSource(name, more);
  }
  // What `dataSource` received, a line each (a logon as "CONNECT" and its user); "" stands for the
  // work folder, whose files' lines are read.
  std::vector<std::string> Received(const std::string& dataSource) const {
    if (!dataSource.empty()) return FileLines(JournalOf(dataSource));
    std::vector<std::string> lines;
    for (const auto& item : std::filesystem::recursive_directory_iterator(Work())) {
      if (!item.is_regular_file()) continue;
      for (std::string& line : FileLines(item.path())) lines.push_back(std::move(line));
    }
    return lines;
  }

  // The messages of the task's audit and error rows.
  std::vector<std::string> Reported(const std::string& task) {
    std::vector<std::string> messages;
    for (const auto& row : fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                                          "' UNION ALL SELECT wd_message FROM kv_wrk_error_log WHERE wd_task = '" +
                                          task + "'")) {
      messages.push_back(row[0]);
    }
    return messages;
  }

  void AddJob(const std::string& name) { job_ = Seed().AddJob({.name = name}); }
  void AddTask(const std::string& name, int objectKey, int objectType, int actionType) {
    Seed().AddTask(job_, {.name = name, .objectKey = objectKey, .objectType = objectType,
                          .actionType = actionType, .order = ++order_});
  }
  // A host script of `lines` over a Windows connection (its work folder the runner's).
  void AddHostScript(const std::string& name, const std::vector<std::string>& lines) {
    if (scriptHost_ == 0) scriptHost_ = Seed().AddConnection({.name = "ScriptHost", .type = "W"});
    AddTask(name, Seed().AddScript({.name = name, .type = "W", .connectionKey = scriptHost_, .lines = lines}),
            ObjectType::HostScript, ActionType::Execute);
  }
  // dw.<table> (ID INTEGER, REGION VARCHAR(5)) holding `ids`, the region of each "EU" but the last's.
  void AddTable(const std::string& table, const std::vector<int>& ids) {
    Warehouse("CREATE TABLE dw." + table + " (ID INTEGER, REGION VARCHAR(5))");
    for (std::size_t i = 0; i < ids.size(); ++i) {
      Warehouse("INSERT INTO dw." + table + " VALUES (" + std::to_string(ids[i]) + ", '" +
                (i + 1 < ids.size() ? "EU" : "US") + "')");
    }
  }
  Rows Ids(const std::string& table) { return Warehouse("SELECT ID FROM dw." + table + " ORDER BY 1"); }

  // The job of the tasks added, run by one job thread on the repository's journalled data source,
  // the stand-ins on its PATH.
  void RunJob(const std::string& name) {
    auto words = WithOptionValue(fixture_.JobCommandLine(name, job_, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn", kRepositorySource);
    auto runner =
        fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, name);
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }

  // The NUL case's task failed: its return message holds `message`, an audit or error row names
  // what held the NUL (`reason`).
  void ExpectRefused(const std::string& task, const std::string& message, const std::string& reason) {
    const Rows outcome = fixture_.TaskOutcome(task);
    ASSERT_EQ(outcome.size(), 1u) << task;
    const std::vector<std::string> reported = Reported(task);
    EXPECT_EQ(outcome[0][0], "E") << task << ": " << outcome[0][1] << "\n" << ::testing::PrintToString(reported);
    EXPECT_THAT(outcome[0][1], HasSubstr(message)) << task;
    EXPECT_THAT(reported, Contains(HasSubstr(reason))) << task;
  }
  // The control's task completed, its return message beginning with `message`.
  void ExpectDone(const std::string& task, const std::string& message) {
    const Rows outcome = fixture_.TaskOutcome(task);
    ASSERT_EQ(outcome.size(), 1u) << task;
    EXPECT_EQ(outcome[0][0], "C") << task << ": " << outcome[0][1] << "\n"
                                  << ::testing::PrintToString(Reported(task));
    EXPECT_THAT(outcome[0][1], StartsWith(message)) << task;
  }
  // What the data source received holds no NUL, and not `cut`: when `cut` is empty, nothing at all.
  void ExpectNothingSentCut(const std::string& dataSource, const std::string& cut) {
    const std::vector<std::string> received = Received(dataSource);
    if (cut.empty()) {
      EXPECT_THAT(received, IsEmpty()) << dataSource << ": the data source the name cut short names was logged on to";
    } else {
      EXPECT_THAT(received, Not(Contains(dataSource.empty() ? cut : JobRunnerFixture::JournalLine(cut)))) << dataSource;
    }
    for (const std::string& line : received) {
      EXPECT_EQ(line.find('\0'), std::string::npos) << dataSource << ": " << line;
    }
  }
  // The job thread's log writes a NUL of a value out, never raw.
  void ExpectLogWritesTheNulOut() {
    const std::string log = fixture_.JobLogText(job_);
    EXPECT_THAT(log, HasSubstr("\\x00"));
    EXPECT_EQ(log.find('\0'), std::string::npos) << "the log holds a raw NUL";
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
  int order_ = 0;
  int scriptHost_ = 0;
};

// One road: its task made from a stored text, where that text would have gone cut, and what the
// task's work shows.
struct Road {
  std::string task;    // the NUL case's task and its table; the control's has kControl after it
  std::string stored;  // the NUL case's stored text, its NUL inside
  char instead;        // the control's character in the NUL's place
  std::function<void(const std::string& task, const std::string& text)> add;
  std::string dataSource;  // where the text, cut at its NUL, would have gone ("": the work files)
  std::string cut;         // what it would have received there ("": a logon)
  std::string message;     // the NUL case's return message holds this,
  std::string reason;      // an audit or error row of it this, naming what held the NUL
  std::string done;        // the control's return message begins with this
  std::function<Rows(const std::string& task)> work;
  Rows before;  // the work's rows as they were, as the NUL case leaves them
  Rows after;   // and once the control did its work
};

TEST_F(NulValueJobTest, AStoredTextThatHoldsANulFailsItsTaskKeepsItsTargetAndIsNeverSentCut) {
  fixture_.AddWarehouseConnection();
  // Where the pre-load SQL runs, and the data sources the index builds, transfers and TPT loads
  // name: each NUL case's name, cut short, is one of them ("wh", "src").
  for (const char* name : {"target", "wh", "wh_x"}) AddJournalledSource(name, WarehouseDatabase());
  const std::string crm = "crm=" + (fixture_.Folder() / "crm.db").string();
  for (const char* name : {"src", "src_x"}) AddJournalledSource(name, crm);
  TdLite::SessionOptions crmSession;
  crmSession.databases = {{"crm", fixture_.Folder() / "crm.db"}};
  crmSession.createMissingDatabases = true;
  TdLite::Session(crmSession).Execute("CREATE TABLE crm.customers (id INTEGER)");
  TdLite::Session(crmSession).Execute("INSERT INTO crm.customers VALUES (1)");
  const int targetConnection = Seed().AddConnection({.name = "Target", .odbcSource = "target", .databaseId = "dw",
                                                     .extractUser = "dwuser", .extractPassword = "Dw'pw"});
  const int target = Seed().AddTarget({.name = "target", .connectionKey = targetConnection, .database = "dw"});
  AddJob("Nul");

  // A load of crm.customers (ID 1) from `dataSource` into dw.<table>, its target `targetKey`'s
  // (else the data warehouse's), after its pre-load SQL.
  const auto load = [&](const std::string& table, const std::string& dataSource, const std::string& type,
                        const std::string& architecture, const std::string& checksColumns, const std::string& preSql,
                        int targetKey) {
    const int source = Seed().AddConnection({.name = table + "_source", .type = "O", .odbcSource = dataSource,
                                             .workDir = Work().string(), .extractUser = "crmuser",
                                             .extractPassword = "Crm'pw",
                                             .attributes = "OdbcDsnArch~=2;" + architecture});
    AddTask(table,
            Seed().AddLoadTable({.name = table, .loadType = type, .connectionKey = source, .targetKey = targetKey,
                                 .database = "dw",
                                 .columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = "customers",
                                              .sourceColumn = "id"}},
                                 .otherColumns = {{"lt_from_table", std::string("customers")},
                                                  {"lt_transform_ind", std::string("Y")},
                                                  {"lt_non_mandatory_ind", checksColumns},
                                                  {"lt_pre_action", std::string("E")},
                                                  {"lt_pre_sql", preSql}}}),
            ObjectType::LoadTable, ActionType::Load);
  };
  // A load from `dataSource` that empties its target first.
  const auto sourceLoad = [&](const std::string& type, const std::string& architecture,
                              const std::string& checksColumns) {
    return [&load, type, architecture, checksColumns, this](const std::string& table, const std::string& dataSource) {
      AddTable(table, {9});
      load(table, dataSource, type, architecture, checksColumns, "DELETE FROM dw." + table, 0);
    };
  };
  const auto ids = [this](const std::string& table) { return Ids(table); };
  const std::string preSql = "DELETE FROM dw.PRE_SQL WHERE REGION = 'EU'";
  const std::string loaded = "Load Completed Normally. 1 rows inserted.";
  const std::string tptLoaded = "Load Completed Normally. 1 rows sent. 1 rows inserted.";
  const auto sourceRefusal = [](const std::string& table) {
    return "The data source name \"src\\x00x\" of the source connection \"" + table +
           "_source\" holds a control character (U+0000), which would cut the value short: nothing is written, run "
           "or connected.";
  };

  const std::vector<Road> roads = {
      // Cut, the parameter deleted both EU rows; whole, it deletes one.
      {"PARAMETER", "REGION = 'EU'" + kNul + " AND ID = 2", ' ',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {1, 2, 3});
         Seed().SetParameter("COND_" + task, text);
         load(task, "src_x", "O", "64", "N", "DELETE FROM dw." + task + " WHERE $PCOND_" + task + "$", target);
       },
       "target", "DELETE FROM dw.PARAMETER WHERE REGION = 'EU'",
       PreSqlRefusal("DELETE FROM dw.PARAMETER WHERE REGION = 'EU'"),
       PreSqlRefusal("DELETE FROM dw.PARAMETER WHERE REGION = 'EU'"), loaded, ids, {{"1"}, {"2"}, {"3"}},
       {{"1"}, {"1"}, {"3"}}},
      {"PRE_SQL", preSql + kNul + " AND ID = 2", ' ',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {1, 2, 3});
         // The control's statement names its own table.
         load(task, "src_x", "O", "64", "N", "DELETE FROM dw." + task + text.substr(text.find(" WHERE")), target);
       },
       "target", preSql, PreSqlRefusal(preSql), PreSqlRefusal(preSql), loaded, ids, {{"1"}, {"2"}, {"3"}},
       {{"1"}, {"1"}, {"3"}}},
      // Cut, the insert named another link.
      {"LINK", "prod" + kNul + "_archive", '_',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         const int linked = Seed().AddConnection({.name = task, .type = "D", .otherColumns = {{"dc_dblink_id", text}}});
         AddTask(task,
                 Seed().AddLoadTable({.name = task, .loadType = "D", .connectionKey = linked, .database = "dw",
                                      .otherColumns = {{"lt_view_name", std::string("stage.src_t")},
                                                       {"lt_pre_action", std::string("E")},
                                                       {"lt_pre_sql", "DELETE FROM dw." + task}}}),
                 ObjectType::LoadTable, ActionType::Load);
       },
       kRepositorySource, "Insert into \"dw\".\"LINK\"\nSELECT\n * From stage.src_t@prod\n;",
       "The database link id \"prod\\x00_archive\" of the load table's connection \"LINK\" holds a control character "
       "(U+0000)",
       "The database link id \"prod\\x00_archive\" of the load table's connection \"LINK\" holds a control character "
       "(U+0000), which would cut the value short: nothing is written, run or connected.",
       "Load Completed Normally. 2 rows inserted.", ids, {{"9"}}, {}},
      // Cut, the wrapper held v='abc' and the script ran.
      {"TOKEN", "abc" + kNul + "def", '_',
       [&](const std::string& task, const std::string& text) {
         Seed().SetParameter("V_" + task, text);
         AddHostScript(task, {"v='$PV_" + task + "$'", "printf '%s' \"$v\" > \"$KVL_WORKDIR/" + task + ".txt\"",
                              "echo 1", "echo wrote $v"});
       },
       "", "v='abc'", "The script's line 1 holds a NUL (U+0000), which would cut it short: the script is not written "
       "and does not run.",
       "The script's line 1 holds a NUL (U+0000), which would cut it short: the script is not written and does not "
       "run.",
       "wrote abc_def",
       [&](const std::string& task) {
         const std::filesystem::path file = Work() / (task + ".txt");
         return std::filesystem::exists(file) ? Rows{{FileText(file)}} : Rows{};
       },
       {}, {{"abc_def"}}},
      // Cut, the build logged on to the data source "wh".
      {"INDEX", "wh" + kNul + "x", '_',
       [&](const std::string& task, const std::string& text) {
         Warehouse("CREATE TABLE dw." + task + " (ID INTEGER, DAY DATE)");
         const int connection = Seed().AddConnection({.name = task, .odbcSource = text, .databaseId = "dw",
                                                      .extractUser = "dwuser", .extractPassword = "Dw'pw"});
         const int table = Seed().AddStageTable(
             task, Seed().AddTarget({.name = task, .connectionKey = connection, .database = "dw"}));
         Seed().AddIndex(table, {.name = "ix_" + task, .columns = {"DAY"}});
         AddTask(task, table, ObjectType::StageTable, ActionType::BuildIndexes);
       },
       "wh", "", "Build of indexes FAILED",
       "The data source name \"wh\\x00x\" of the target connection \"INDEX\" holds a control character (U+0000), which "
       "would cut the value short: nothing is written, run or connected.",
       "Index build completed. 1 indexes built.",
       [&](const std::string& task) {
         return Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = '" + task + "'");
       },
       {}, {{"ix_INDEX_OK"}}},
      // Cut, each loaded from the data source "src", in this process or through the server program.
      {"TRANSFER_64", "src" + kNul + "x", '_', sourceLoad("O", "64", "N"), "src", "", sourceRefusal("TRANSFER_64"),
       sourceRefusal("TRANSFER_64"), loaded, ids, {{"9"}}, {{"1"}}},
      {"TRANSFER_32", "src" + kNul + "x", '_', sourceLoad("O", "32", "N"), "src", "", sourceRefusal("TRANSFER_32"),
       sourceRefusal("TRANSFER_32"), loaded, ids, {{"9"}}, {{"1"}}},
      // tbuild reads the source that its job script names; the TPT load itself looks at the
      // source's columns when they need not all be there.
      {"TPT_64", "src" + kNul + "x", '_', sourceLoad("T", "64", "N"), "src", "", sourceRefusal("TPT_64"),
       sourceRefusal("TPT_64"), tptLoaded, ids, {{"9"}}, {{"1"}}},
      {"TPT_32", "src" + kNul + "x", '_', sourceLoad("T", "32", "Y"), "src", "", sourceRefusal("TPT_32"),
       sourceRefusal("TPT_32"), tptLoaded, ids, {{"9"}}, {{"1"}}},
  };
  for (const Road& road : roads) {
    road.add(road.task, road.stored);
    road.add(road.task + kControl, WithoutNul(road.stored, road.instead));
  }

  RunJob("Nul");

  for (const Road& road : roads) {
    SCOPED_TRACE(road.task);
    ExpectRefused(road.task, road.message, road.reason);
    EXPECT_EQ(road.work(road.task), road.before);
    ExpectNothingSentCut(road.dataSource, road.cut);
    ExpectDone(road.task + kControl, road.done);
    EXPECT_EQ(road.work(road.task + kControl), road.after);
  }
  ExpectLogWritesTheNulOut();
}

// The data-warehouse connection's data source, which a script is told of (KVL_META_DSN) and its
// load's pre-load action runs on: cut, "dwh" reached the scripts and they ran. Its control is
// another run of the job's tasks once the stored name holds "_" in the NUL's place.
TEST_F(NulValueJobTest, AWarehouseDataSourceThatHoldsANulReachesNoScript) {
  for (const char* name : {"dwh", "dwh_x"}) {
    AddJournalledSource(name, "kvrepo=" + fixture_.RepositoryFile().string() + ";" + WarehouseDatabase());
  }
  const std::string stored = "dwh" + kNul + "x";
  const int warehouse = Seed().AddConnection({.name = "DataWarehouse", .odbcSource = stored, .databaseId = "kvrepo",
                                              .attributes = "DataWarehouse;"});
  const auto addTasks = [&](const std::string& suffix) {
    AddJob("Scripts" + suffix);
    AddHostScript("META" + suffix, {"printf '%s' \"$KVL_META_DSN\" > \"$KVL_WORKDIR/META" + suffix + ".txt\"",
                                    "echo 1", "echo told of $KVL_META_DSN"});
    const std::string table = "SCRIPT_LOAD" + suffix;
    AddTable(table, {9});
    const int script = Seed().AddScript({.name = table, .type = "W", .connectionKey = scriptHost_,
                                         .lines = {"printf '%s' \"$KVL_META_DSN\" > \"$KVL_WORKDIR/" + table + ".txt\"",
                                                   "echo 1", "echo loaded"}});
    AddTask(table,
            Seed().AddLoadTable({.name = table, .loadType = "S", .connectionKey = scriptHost_, .database = "dw",
                                 .scriptKey = script,
                                 .otherColumns = {{"lt_pre_action", std::string("E")},
                                                  {"lt_pre_sql", "DELETE FROM dw." + table}}}),
            ObjectType::LoadTable, ActionType::Load);
  };
  const auto told = [&](const std::string& task) { return FileText(Work() / (task + ".txt")); };

  addTasks("");
  RunJob("Scripts");
  for (const char* task : {"META", "SCRIPT_LOAD"}) {
    // The audit row, cut to its column, names the connection; the message says the rest.
    ExpectRefused(task,
                  "The data source name \"dwh\\x00x\" of the target connection \"DataWarehouse\" holds a control "
                  "character (U+0000), which would cut the value short: nothing is written, run or connected.",
                  "The script's environment could not be made: the data-warehouse connection \"DataWarehouse\" (key " +
                      std::to_string(warehouse) + ")");
    EXPECT_EQ(told(task), "") << task;
  }
  EXPECT_EQ(Ids("SCRIPT_LOAD"), (Rows{{"9"}}));
  ExpectNothingSentCut("dwh", "");
  ExpectLogWritesTheNulOut();

  Repository::SqliteStatement(fixture_.Repository(),
                              "UPDATE kv_dbc_connect SET dc_odbc_source = ?1 WHERE dc_obj_key = ?2")
      .Bind(1, Repository::SqlValue{WithoutNul(stored, '_')})
      .Bind(2, Repository::SqlValue{std::int64_t{warehouse}})
      .Run();
  addTasks(kControl);
  RunJob("Scripts_OK");
  ExpectDone("META_OK", "told of dwh_x");
  EXPECT_EQ(told("META_OK"), "dwh_x");
  ExpectDone("SCRIPT_LOAD_OK", "loaded");
  EXPECT_EQ(told("SCRIPT_LOAD_OK"), "dwh_x");
  EXPECT_THAT(Ids("SCRIPT_LOAD_OK"), IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Testing
