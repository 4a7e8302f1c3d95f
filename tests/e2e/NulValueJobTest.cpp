// Stored texts that hold a NUL, run by the real job runner on every road where such a text was once
// read only up to its NUL and the part before it acted on, or refused only after a load's pre-load
// action had emptied its target: a repository parameter in a pre-load SQL, the pre-load SQL itself,
// a database link id, a parameter token in a host script's line, a connection's data source name
// (an index build's target, an ODBC transfer's and a TPT ODBC load's source, a TPT ODBC load's
// source attribute, the data-warehouse connection a script is told of), a script load's line, a
// FastLoad's file delimiter, a TPT file load's object name, an ODBC transfer's task name (the table
// it inserts into) and an adapter service's base path. Each fails its task naming what held the
// NUL, leaves its target as it was (a load's pre-load action empties it first when it runs) and
// sends nothing cut: the data sources and the service journal every request and logon they
// receive. So does a path that holds a NUL, of a load's or an export's file. Beside each runs its control, the same text with an ordinary character in the NUL's
// place, which does its work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "services/AuthMechanism.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/repository/SqliteStatement.h"
#include "testing/standins/StandInJournal.h"
#include "testing/services/VynPeer.h"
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
// The repository's shared secret, which signs the requests to the adapter service.
constexpr char kServiceSecret[] = "n\xC3\xB8gle";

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

// One road: its task made from a stored text, where that text would have gone cut, and what the
// task's work shows.
struct Road {
  std::string task;    // the NUL case's task and its table; the control's has kControl after it
  std::string stored;  // the NUL case's stored text, its NUL inside
  char instead;        // the control's character in the NUL's place
  std::function<void(const std::string& task, const std::string& text)> add;
  std::string dataSource;  // where the text, cut at its NUL, would have gone ("": the work files)
  std::string cut;         // what it would have received there, a whole line ("": a logon)
  std::string message;     // the NUL case's return message holds this,
  std::string reason;      // an audit or error row of it this, naming what held the NUL
  std::string done;        // the control's return message begins with this
  std::function<Rows(const std::string& task)> work;
  Rows before;  // the work's rows as they were, as the NUL case leaves them
  Rows after;   // and once the control did its work
  // What the NUL case sent where it would have gone, when that is no data source nor the work files.
  std::function<std::vector<std::string>()> received = {};
  // `cut` stands within a line: a statement or a file that would have acted on another file.
  bool within = false;
};

// The control's task: the NUL case's (with the control's character in a NUL's place), then kControl.
std::string ControlTask(const Road& road) { return WithoutNul(road.task, road.instead) + kControl; }
// What follows a task's name in its control's.
std::string ControlSuffix(const std::string& task) { return task.ends_with(kControl) ? kControl : ""; }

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
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }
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

  // The messages of the audit and error rows of the task with the key.
  std::vector<std::string> Reported(const std::string& taskKey) {
    std::vector<std::string> messages;
    for (const auto& row : fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task_key = " + taskKey +
                                          " UNION ALL SELECT wd_message FROM kv_wrk_error_log WHERE wd_task_key = " +
                                          taskKey)) {
      messages.push_back(row[0]);
    }
    return messages;
  }

  void AddJob(const std::string& name) { job_ = Seed().AddJob({.name = name}); }
  void AddTask(const std::string& name, int objectKey, int objectType, int actionType) {
    Seed().AddTask(job_, {.name = name, .objectKey = objectKey, .objectType = objectType,
                          .actionType = actionType, .order = ++order_});
  }
  // A Windows connection: the host of scripts and files (its work folder the runner's).
  int WindowsHost() {
    if (scriptHost_ == 0) scriptHost_ = Seed().AddConnection({.name = "ScriptHost", .type = "W"});
    return scriptHost_;
  }
  // A host script of `lines` over a Windows connection.
  void AddHostScript(const std::string& name, const std::vector<std::string>& lines) {
    AddTask(name, Seed().AddScript({.name = name, .type = "W", .connectionKey = WindowsHost(), .lines = lines}),
            ObjectType::HostScript, ActionType::Execute);
  }
  // A load table of dw.<table> whose pre-load action empties it first, `object` its name (`table`
  // when empty), and its task.
  void AddLoad(const std::string& table, Repository::LoadTableSeed load, const std::string& object = "") {
    load.name = object.empty() ? table : object;
    load.database = "dw";
    load.otherColumns.push_back({"lt_pre_action", std::string("E")});
    load.otherColumns.push_back({"lt_pre_sql", "DELETE FROM dw." + table});
    AddTask(table, Seed().AddLoadTable(load), ObjectType::LoadTable, ActionType::Load);
  }
  // A script load of dw.<table> that runs `lines` on this machine.
  void AddScriptLoad(const std::string& table, const std::vector<std::string>& lines) {
    const int script = Seed().AddScript({.name = table, .type = "W", .connectionKey = WindowsHost(), .lines = lines});
    AddLoad(table, {.loadType = "S", .connectionKey = WindowsHost(), .scriptKey = script});
  }
  // A file load of dw.<table> by the loader the options name, from a file of one record (7, "EU").
  void AddFileLoad(const std::string& table, const std::string& object, const std::string& options,
                   const std::string& delimiter) {
    std::filesystem::create_directories(Data());
    std::ofstream(Data() / (table + ".dat")) << "7" + WithoutNul(delimiter, '|') + "EU\n";
    AddLoad(table,
            {.loadType = "F",
             .connectionKey = WindowsHost(),
             .loadOptions = options,
             .fileName = table + ".dat",
             .filePath = Data().string(),
             .fileDelimiter = delimiter,
             .waitAction = "E",
             .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                         {.name = "REGION", .dataType = "VARCHAR(5)", .sourceColumn = "region"}}},
            object);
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
    const std::vector<std::string> reported = Reported(outcome[0][2]);
    EXPECT_EQ(outcome[0][0], "E") << task << ": " << outcome[0][1] << "\n" << ::testing::PrintToString(reported);
    EXPECT_THAT(outcome[0][1], HasSubstr(message)) << task;
    EXPECT_THAT(reported, Contains(HasSubstr(reason))) << task;
  }
  // The control's task completed, its return message beginning with `message`.
  void ExpectDone(const std::string& task, const std::string& message) {
    const Rows outcome = fixture_.TaskOutcome(task);
    ASSERT_EQ(outcome.size(), 1u) << task;
    EXPECT_EQ(outcome[0][0], "C") << task << ": " << outcome[0][1] << "\n"
                                  << ::testing::PrintToString(Reported(outcome[0][2]));
    EXPECT_THAT(outcome[0][1], StartsWith(message)) << task;
  }
  // What was received holds no NUL, and not `cut`: when `cut` is empty, nothing at all.
  void ExpectNothingSentCut(const std::string& dataSource, const std::vector<std::string>& received,
                            const std::string& cut, bool within = false) {
    if (cut.empty()) {
      EXPECT_THAT(received, IsEmpty()) << dataSource << ": the data source the name cut short names was logged on to";
    } else if (within) {
      EXPECT_THAT(received, Not(Contains(HasSubstr(cut)))) << dataSource;
    } else {
      EXPECT_THAT(received, Not(Contains(dataSource.empty() ? cut : JobRunnerFixture::JournalLine(cut)))) << dataSource;
    }
    for (const std::string& line : received) {
      EXPECT_EQ(line.find('\0'), std::string::npos) << dataSource << ": " << line;
    }
  }
  // Each road's NUL case and its control, run by one job thread: the NUL case fails naming what held
  // the NUL and leaves its work as it was, and sends nothing cut; the control does its work.
  void RunRoads(const std::string& job, const std::vector<Road>& roads) {
    for (const Road& road : roads) {
      road.add(road.task, road.stored);
      road.add(ControlTask(road), WithoutNul(road.stored, road.instead));
    }

    RunJob(job);

    for (const Road& road : roads) {
      SCOPED_TRACE(ControlTask(road));
      ExpectRefused(road.task, road.message, road.reason);
      EXPECT_EQ(road.work(road.task), road.before);
      ExpectNothingSentCut(road.dataSource, road.received ? road.received() : Received(road.dataSource), road.cut,
                           road.within);
      ExpectDone(ControlTask(road), road.done);
      EXPECT_EQ(road.work(ControlTask(road)), road.after);
    }
  }
  void ExpectNothingSentCut(const std::string& dataSource, const std::string& cut) {
    ExpectNothingSentCut(dataSource, Received(dataSource), cut);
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
                        int targetKey, const std::string& task = "") {
    const int source = Seed().AddConnection({.name = table + "_source", .type = "O", .odbcSource = dataSource,
                                             .workDir = Work().string(), .extractUser = "crmuser",
                                             .extractPassword = "Crm'pw",
                                             .attributes = "OdbcDsnArch~=2;" + architecture});
    AddTask(task.empty() ? table : task,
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
  // A load of crm.customers (ID 1) from src_x into dw.<task> (ID 9), emptied first, its seed as
  // `change` makes it with the stored text.
  const auto customersLoad = [&](const std::string& type,
                                 std::function<void(Repository::LoadTableSeed&, const std::string&)> change) {
    return [&, type, change](const std::string& task, const std::string& text) {
      AddTable(task, {9});
      Repository::LoadTableSeed seed{
          .name = task,
          .loadType = type,
          .connectionKey = Seed().AddConnection({.name = task + "_source", .type = "O", .odbcSource = "src_x",
                                                 .workDir = Work().string(), .extractUser = "crmuser",
                                                 .extractPassword = "Crm'pw", .attributes = "OdbcDsnArch~=2;64"}),
          .database = "dw",
          .columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = "customers", .sourceColumn = "id"}},
          .otherColumns = {{"lt_from_table", std::string("customers")},
                           {"lt_transform_ind", std::string("Y")},
                           {"lt_pre_action", std::string("E")},
                           {"lt_pre_sql", "DELETE FROM dw." + task}}};
      change(seed, text);
      AddTask(task, Seed().AddLoadTable(seed), ObjectType::LoadTable, ActionType::Load);
    };
  };
  // ID derived from the column id of the table the text names, which need not be there: the
  // source's catalog is asked for it (the control's, crm.cust_omers, has it).
  TdLite::Session(crmSession).Execute("CREATE TABLE crm.cust_omers (id INTEGER)");
  const auto derivedFrom = [](Repository::LoadTableSeed& seed, const std::string& table) {
    seed.columns = {{.name = "ID", .dataType = "INTEGER", .sourceTable = table, .sourceColumn = "id",
                     .transformType = "D", .transformCode = "id + 0"}};
    seed.otherColumns.push_back({"lt_non_mandatory_ind", std::string("Y")});
  };
  const std::string catalogRefusal =
      "Attempt to look up the source's columns has failed!\nThe source of the load column \"ID\" could not be looked "
      "up: The table name of the catalog call \"cust\\x00omers\" holds a NUL (U+0000) at character 5, which would cut "
      "it short: it was not sent.";
  const std::string startRefusal = "The argument 2 of the program \"/bin/sh\" holds a NUL (U+0000) at character ";
  // Every argument a stand-in program was started with.
  const auto started = [this](const std::string& program) {
    return [this, program] {
      std::vector<std::string> arguments;
      for (const StandIns::JournalEntry& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
        if (entry.program == program) arguments.insert(arguments.end(), entry.arguments.begin(), entry.arguments.end());
      }
      return arguments;
    };
  };
  const auto ids = [this](const std::string& table) { return Ids(table); };
  const std::string preSql = "DELETE FROM dw.PRE_SQL WHERE REGION = 'EU'";
  const std::string loaded = "Load Completed Normally. 1 rows inserted.";
  const std::string tptLoaded = "Load Completed Normally. 1 rows sent. 1 rows inserted.";
  // The data source name that a TPT job script would name, and the one a logon would carry.
  const auto sourceRefusal = [](const std::string& table) {
    return "The data source name \"src\\x00x\" of the source connection \"" + table +
           "_source\" holds a control character (U+0000), which would cut the value short: nothing is written, run "
           "or connected.";
  };
  const auto logonRefusal = [](const std::string& table) {
    return "The data source name \"src\\x00x\" of the source connection \"" + table +
           "_source\" holds a NUL (U+0000) at character 4, which would cut it short: nothing was connected.";
  };
  const auto fileLineRefusal = [](int line) {
    return " has failed!\nThe file's line " + std::to_string(line) +
           " holds a NUL (U+0000), which would cut it short: the file was not written.";
  };
  const std::string scriptLineRefusal =
      "The script's line 2 holds a NUL (U+0000), which would cut it short: the script is not written and does not run.";
  // The adapter service of the loads of type "A", and what it received of the NUL case: any request
  // but the control's.
  Seed().AddSharedSecret(21, kServiceSecret);
  const VynPeer service(SharedSecret(21, std::string(kServiceSecret)));
  const auto serviceRequests = [&service] {
    std::vector<std::string> uris;
    for (const VynPeerRequest& request : service.Requests()) {
      if (!request.uri.starts_with("/vyn_x/")) uris.push_back(request.uri);
    }
    return uris;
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
       "Attempt to load load table has failed!\nThe statement holds a NUL (U+0000) at character 56, which would cut "
       "it short: it was not sent.",
       "Attempt to load load table has failed!\nThe statement holds a NUL (U+0000) at character 56, which would cut "
       "it short: it was not sent.",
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
       "The data source name \"wh\\x00x\" of the target connection \"INDEX\" holds a NUL (U+0000) at character 3, "
       "which would cut it short: nothing was connected.",
       "Index build completed. 1 indexes built.",
       [&](const std::string& task) {
         return Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = '" + task + "'");
       },
       {}, {{"ix_INDEX_OK"}}},
      // Cut, each loaded from the data source "src", in this process or through the server program.
      {"TRANSFER_64", "src" + kNul + "x", '_', sourceLoad("O", "64", "N"), "src", "", logonRefusal("TRANSFER_64"),
       logonRefusal("TRANSFER_64"), loaded, ids, {{"9"}}, {{"1"}}},
      {"TRANSFER_32", "src" + kNul + "x", '_', sourceLoad("O", "32", "N"), "src", "", logonRefusal("TRANSFER_32"),
       logonRefusal("TRANSFER_32"), loaded, ids, {{"9"}}, {{"1"}}},
      // tbuild reads the source that its job script names; the TPT load itself looks at the
      // source's columns when they need not all be there.
      {"TPT_64", "src" + kNul + "x", '_', sourceLoad("T", "64", "N"), "src", "", sourceRefusal("TPT_64"),
       sourceRefusal("TPT_64"), tptLoaded, ids, {{"9"}}, {{"1"}}},
      {"TPT_32", "src" + kNul + "x", '_', sourceLoad("T", "32", "Y"), "src", "", sourceRefusal("TPT_32"),
       sourceRefusal("TPT_32"), tptLoaded, ids, {{"9"}}, {{"1"}}},
      // The data source its job script names, when its source connection's attribute names one.
      {"TPT_ATTRIBUTE", "src" + kNul + "x", '_',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         load(task, "src_x", "T", "64TptODBCSource~=5;" + text, "N", "DELETE FROM dw." + task, 0);
       },
       "src", "", sourceRefusal("TPT_ATTRIBUTE"), sourceRefusal("TPT_ATTRIBUTE"), tptLoaded, ids, {{"9"}}, {{"1"}}},
      // The following were refused only once the pre-load action had emptied the target. A script
      // load's line, read then.
      {"SCRIPT_LINE", "x" + kNul + "y", '_',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         AddScriptLoad(task, {"echo 1", "echo loaded " + text});
       },
       "", "echo loaded x", scriptLineRefusal, scriptLineRefusal, "loaded x_y", ids, {{"9"}}, {}},
      // A FastLoad's file delimiter and a TPT file load's table name, in the utility's script.
      {"FASTLOAD", "|" + kNul, '|',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         AddFileLoad(task, task, "ROUTINE=0008 FastLoad;", text);
       },
       "", "SET RECORD VARTEXT \"|", fileLineRefusal(4), fileLineRefusal(4), loaded, ids, {{"9"}}, {{"7"}}},
      {"TPT_FILE", "TPT" + kNul + "FILE", '_',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         AddFileLoad(task, text + ControlSuffix(task), "ROUTINE=0008 Load TPT;", "|");
       },
       "", "DESCRIPTION 'LOAD TPT", fileLineRefusal(3), fileLineRefusal(3), tptLoaded, ids, {{"9"}}, {{"7"}}},
      // An ODBC transfer inserts into the table its task names: cut, into dw."TRANSFER".
      {"TRANSFER" + kNul + "TASK", "", '_',
       [&](const std::string& task, const std::string&) {
         const std::string table = WithoutNul(task, '_');
         AddTable(table, {9});
         load(table, "src_x", "O", "64", "N", "DELETE FROM dw." + table, 0, task);
       },
       kRepositorySource, "Insert into \"dw\".\"TRANSFER",
       "Attempt to insert load data has failed. Aborting!\nThe statement holds a NUL (U+0000) at character 27, "
       "which would cut it short: it was not sent.",
       "The statement holds a NUL (U+0000) at character 27", loaded,
       [this](const std::string& task) { return Ids(WithoutNul(task, '_')); }, {{"9"}}, {{"1"}}},
      // The names a transfer or a TPT ODBC load asks the source's catalog for: cut, the lookup found
      // no column, which was loaded as NULL.
      {"TRANSFER_CATALOG", "cust" + kNul + "omers", '_', customersLoad("O", derivedFrom), "src_x", "NULL + 0",
       catalogRefusal, catalogRefusal, loaded, ids, {{"9"}}, {{"1"}}, {}, true},
      {"TPT_CATALOG", "cust" + kNul + "omers", '_', customersLoad("T", derivedFrom), "", "TPT_CATALOG",
       catalogRefusal, catalogRefusal, tptLoaded, ids, {{"9"}}, {{"1"}}, started("tbuild")},
      // A TPT ODBC load's options of tlogview, which it starts once tbuild has run: cut, "a".
      {"TPT_VIEWER", "a" + kNul + "b", '_',
       customersLoad("T", [](Repository::LoadTableSeed& seed,
                             const std::string& text) { seed.loadOptions = "TLOPT=003" + text + ";"; }),
       "", "a", startRefusal, startRefusal, tptLoaded, ids, {{"9"}}, {{"1"}}, started("tlogview")},
      // Its where clause, in its job script: cut, the job selected no row.
      {"TPT_WHERE", "WHERE id = 2" + kNul + " OR id = 1", ' ',
       customersLoad("T", [](Repository::LoadTableSeed& seed, const std::string& text) { seed.whereClause = text; }),
       "", "TPT_WHERE", fileLineRefusal(57), fileLineRefusal(57), tptLoaded, ids, {{"9"}}, {{"1"}},
       started("tbuild")},
      // The update of the after-load transforms, with the code of an "A" transform.
      {"AFTER_LOAD", "'EU'" + kNul + " || 'x'", ' ',
       customersLoad("O",
                     [](Repository::LoadTableSeed& seed, const std::string& code) {
                       seed.columns.push_back({.name = "REGION", .transformType = "A", .transformCode = code});
                     }),
       kRepositorySource, "UPDATE \"dw\".\"AFTER_LOAD\" SET",
       "After transformation update has FAILED.\nThe statement holds a NUL (U+0000) at character 45",
       "After transformation update has FAILED.\nThe statement holds a NUL (U+0000) at character 45", loaded,
       [this](const std::string& task) { return Warehouse("SELECT ID, REGION FROM dw." + task); }, {{"9", "US"}},
       {{"1", "EUx"}}, {}, true},
      // The adapter service's base path, in the address of the request that starts its job.
      {"ADAPTER", "vyn" + kNul + "x", '_',
       [&](const std::string& task, const std::string& text) {
         AddTable(task, {9});
         const int lake = Seed().AddConnection({.name = task, .type = "H", .databaseType = 8});
         Seed().AddTableAttributes(lake, "B",
                                   {{"ta_text_1", "CP_VYN_Host[KVH]127.0.0.1[KVH]CP_VYN_Port[KVH]" +
                                                      std::to_string(service.Port()) + "[KVH]CP_VYN_Context[KVH]" +
                                                      text + "[KVH]"}});
         AddLoad(task, {.loadType = "A", .connectionKey = lake});
       },
       "", "", "/vyn\\x00x/rest/v1/task\" of the request holds a NUL (U+0000) at character ",
       "/vyn\\x00x/rest/v1/task\" of the request holds a NUL (U+0000) at character ", "Load complete", ids, {{"9"}},
       {}, serviceRequests},
  };
  RunRoads("Nul", roads);
  ExpectLogWritesTheNulOut();
}

// A path that holds a NUL names, for the system, the file of the part before it, which is there: an
// XML load's data file, a trigger file (of a file load and of an XML load), a file load's data file
// that its load goes on without, and an export's data file, which was once made safe as another
// file's name. Each fails its task naming the setting that held the NUL before the pre-load action
// empties the target, reads nothing of the file the part before the NUL names and writes nothing;
// beside each runs its control, the file of the whole name there.
TEST_F(NulValueJobTest, APathThatHoldsANulOpensNothing) {
  fixture_.AddWarehouseConnection();
  const int fileHost = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = Work().string()});
  AddJob("Paths");
  // The files of a task's load or export are in a folder of its own.
  const auto folder = [this](const std::string& task) {
    const std::filesystem::path path = fixture_.Folder() / "data" / task;
    std::filesystem::create_directories(path);
    return path;
  };
  const auto write = [](const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; };
  // A load of dw.<task> (ID 9) from files of its folder, its target emptied first.
  const auto load = [&](const std::string& task, const std::string& type, const std::string& fileName,
                        const std::string& waitAction, Repository::ColumnValues more) {
    AddTable(task, {9});
    more.insert(more.end(), {{"lt_pre_action", std::string("E")}, {"lt_pre_sql", "DELETE FROM dw." + task}});
    AddTask(task,
            Seed().AddLoadTable({.name = task, .loadType = type, .connectionKey = fileHost, .database = "dw",
                                 .loadOptions = "ROUTINE=0008 FastLoad;", .fileName = fileName,
                                 .filePath = folder(task).string(), .fileDelimiter = "|", .waitAction = waitAction,
                                 .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                             {.name = "REGION", .dataType = "VARCHAR(5)", .sourceColumn = "r"}},
                                 .otherColumns = more}),
            ObjectType::LoadTable, ActionType::Load);
  };
  // Records of the XML files: the file the part before a NUL names holds ID 7, the control's ID 1.
  const std::string cutRecords = "<codes><code><id>7</id></code></codes>\n";
  const std::string records = "<codes><code><id>1</id></code></codes>\n";
  // A trigger `name` whose contents become the parameter <task>_0, beside the data files.
  const auto triggered = [&](const std::string& type, const std::string& dataFile) {
    return [&, type, dataFile](const std::string& task, const std::string& name) {
      write(folder(task) / "codes.xml", records);
      write(folder(task) / "rows.dat", "1|EU\n");
      write(folder(task) / "go.trg", "from go.trg\n");
      write(folder(task) / "go.trg_x", "from go.trg_x\n");
      load(task, type, dataFile, "E",
           {{"lt_trig_name", name}, {"lt_trig_path", folder(task).string()}, {"lt_trig_prefix", task},
            {"lt_trig_delimiter", std::string("|")}});
    };
  };
  // The target's rows, then the trigger's parameter.
  const auto idsAndTrigger = [this](const std::string& task) {
    Rows rows = Ids(task);
    for (auto& row : fixture_.Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE "
                                    "dw_parameter_name = '" + task + "_0'")) {
      rows.push_back(row);
    }
    return rows;
  };
  const auto ids = [this](const std::string& task) { return Ids(task); };
  // The file's path, as the load makes it: its folder, then its name with the NUL written out.
  const auto refusal = [&](const std::string& what, const std::string& task, const std::string& name) {
    const std::string path = (folder(task) / "").string() + name.substr(0, name.find('\0'));
    return "The " + what + " \"" + path + "\\x00" + name.substr(name.find('\0') + 1) +
           "\" holds a NUL (U+0000) at character " + std::to_string(path.size() + 1) +
           ", which would cut it short: nothing is loaded.";
  };
  const std::string loaded = "Load Completed Normally. 1 rows inserted.";
  // The export's source, dw.EXPORT_SRC.
  Warehouse("CREATE TABLE dw.EXPORT_SRC (name VARCHAR(20), amount INTEGER)");
  Warehouse("INSERT INTO dw.EXPORT_SRC VALUES ('Bob', 5)");
  Seed().AddLoadTable({.name = "EXPORT_SRC", .database = "dw"});
  const std::string exportFile = (folder("EXPORT") / "efx").string();

  const std::vector<Road> roads = {
      {"XML_FILE", "codes.xml" + kNul + "junk", '_',
       [&](const std::string& task, const std::string& name) {
         write(folder(task) / "codes.xml", cutRecords);
         write(folder(task) / "codes.xml_junk", records);
         load(task, "X", name, "E", {});
       },
       kRepositorySource, "INSERT INTO \"dw\".\"XML_FILE\"", refusal("data file name", "XML_FILE", "codes.xml" + kNul + "junk"),
       refusal("data file name", "XML_FILE", "codes.xml" + kNul + "junk"), loaded, ids, {{"9"}}, {{"1"}}, {}, true},
      {"TRIGGER_FILE", "go.trg" + kNul + "x", '_', triggered("F", "rows.dat"), kRepositorySource,
       "KvParameterWrite('TRIGGER_FILE_0'", refusal("trigger file name", "TRIGGER_FILE", "go.trg" + kNul + "x"),
       refusal("trigger file name", "TRIGGER_FILE", "go.trg" + kNul + "x"), loaded, idsAndTrigger, {{"9"}},
       {{"1"}, {"TRIGGER_FILE_OK_0", "from go.trg_x"}}, {}, true},
      {"TRIGGER_XML", "go.trg" + kNul + "x", '_', triggered("X", "codes.xml"), kRepositorySource,
       "KvParameterWrite('TRIGGER_XML_0'", refusal("trigger file name", "TRIGGER_XML", "go.trg" + kNul + "x"),
       refusal("trigger file name", "TRIGGER_XML", "go.trg" + kNul + "x"), loaded, idsAndTrigger, {{"9"}},
       {{"1"}, {"TRIGGER_XML_OK_0", "from go.trg_x"}}, {}, true},
      // The prefix of the parameters a trigger's values become, in the statements that clear and
      // write them, which run once the trigger is found: cut, the values became TP_0.
      {"TRIGGER_PREFIX", "TP" + kNul + "x", '_',
       [&](const std::string& task, const std::string& prefix) {
         write(folder(task) / "rows.dat", "1|EU\n");
         write(folder(task) / "go.trg", "from go.trg\n");
         load(task, "F", "rows.dat", "E",
              {{"lt_trig_name", std::string("go.trg")}, {"lt_trig_path", folder(task).string()},
               {"lt_trig_prefix", prefix}, {"lt_trig_delimiter", std::string("|")}});
       },
       kRepositorySource, "KvParameterWrite('TP_0'",
       "Attempt to update dw_parameter table has failed!\nThe statement holds a NUL (U+0000) at character ",
       "Attempt to update dw_parameter table has failed!\nThe statement holds a NUL (U+0000) at character ", loaded,
       [&](const std::string& task) {
         Rows rows = Ids(task);
         const std::string parameter = task.ends_with(kControl) ? "TP_x_0" : "TP_0";
         for (auto& row : fixture_.Query("SELECT dw_parameter_name, dw_parameter_value FROM dw_parameter WHERE "
                                         "dw_parameter_name = '" + parameter + "'")) {
           rows.push_back(row);
         }
         return rows;
       },
       {{"9"}}, {{"1"}, {"TP_x_0", "from go.trg"}}, {}, true},
      // Cut, no file was found: the load went on without one, its target emptied.
      {"WAIT_S", "rows.dat" + kNul + "x", '_',
       [&](const std::string& task, const std::string& name) {
         write(folder(task) / "rows.dat", "7|EU\n");
         write(folder(task) / "rows.dat_x", "1|EU\n");
         load(task, "F", name, "S", {});
       },
       "", "file=" + (folder("WAIT_S") / "rows.dat").string() + ";", refusal("data file name", "WAIT_S", "rows.dat" + kNul + "x"),
       refusal("data file name", "WAIT_S", "rows.dat" + kNul + "x"), loaded, ids, {{"9"}}, {{"1"}}, {}, true},
      // Cut, the export wrote efx_.txt, a name nobody gave.
      {"EXPORT", "efx" + kNul + ".txt", '-',
       [&](const std::string& task, const std::string& name) {
         const int key = Seed().AddObject(task, ObjectType::Export);
         Seed().Insert("kv_export_tab", {{"et_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                         {"et_table_name", task},
                                         {"et_short_name", task},
                                         {"et_tablespace", std::string("dw")},
                                         {"et_type", std::string("F")},
                                         {"et_connect_key", Repository::SqlValue{std::int64_t{fileHost}}},
                                         {"et_file_name", name},
                                         {"et_file_path", folder(task).string()}});
         std::int64_t order = 0;
         for (const char* column : {"name", "amount"}) {
           Seed().Insert("kv_export_col", {{"ec_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                           {"ec_col_name", std::string(column)},
                                           {"ec_data_type", std::string(order == 0 ? "VARCHAR(20)" : "INTEGER")},
                                           {"ec_src_table", std::string("EXPORT_SRC")},
                                           {"ec_src_column", std::string(column)},
                                           {"ec_order", Repository::SqlValue{++order}}});
         }
         AddTask(task, key, ObjectType::Export, ActionType::Process);
       },
       "", exportFile + "_.txt",
       "The export file name \"" + exportFile + "\\x00.txt\" holds a NUL (U+0000) at character " +
           std::to_string(exportFile.size() + 1) + ", which would cut it short: nothing is written.",
       "The export file name \"" + exportFile + "\\x00.txt\" holds a NUL (U+0000)", "Export Completed Normally",
       [&](const std::string& task) {
         Rows files;
         for (const auto& item : std::filesystem::directory_iterator(folder(task))) {
           files.push_back({item.path().filename().string()});
         }
         return files;
       },
       {}, {{"efx-.txt"}}, {}, true},
  };
  RunRoads("Paths", roads);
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
    AddScriptLoad(table,
                  {"printf '%s' \"$KVL_META_DSN\" > \"$KVL_WORKDIR/" + table + ".txt\"", "echo 1", "echo loaded"});
  };
  const auto told = [&](const std::string& task) { return FileText(Work() / (task + ".txt")); };

  addTasks("");
  RunJob("Scripts");
  for (const char* task : {"META", "SCRIPT_LOAD"}) {
    // The audit row, cut to its column, names the connection; the message says the rest.
    ExpectRefused(task,
                  "The data source name \"dwh\\x00x\" of the target connection \"DataWarehouse\" holds a NUL "
                  "(U+0000) at character 4, which would cut it short: nothing was connected.",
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
