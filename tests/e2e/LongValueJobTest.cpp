// Stored texts longer than the readers once took, run by the real job runner on the roads where
// such a text was read cut and the part acted on: a pre-load SQL (cut, it deleted both EU rows
// where it named one), a load's where clause (cut, it let a row through that the whole clause
// keeps out), a repository parameter of 100 KB in a host script's line and its environment (cut,
// the script ran on 4,000 characters) and a procedure's message output (cut, the task took the
// part for the message). Each is read whole and acts whole, or, where it cannot be carried whole
// (an output past its room), fails its task naming it. Beside each runs its control, a text short
// enough that it was never cut, which does the same work.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::_;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

// The control's task is the long case's with this after it.
constexpr char kControlSuffix[] = "_OK";
// The repository's data source of these runs, journalled; the source of the loads, journalled.
constexpr char kRepository[] = "repo";
constexpr char kLoadSource[] = "src";

class LongValueJobTest : public ::testing::Test {
 protected:
  LongValueJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    const std::string warehouse = "dw=" + (fixture_.Folder() / "dw.db").string();
    fixture_.AddDataSource(kRepository,
                           {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string() + ";" + warehouse},
                            {"Journal", JournalOf(kRepository).string()},
                            {"LogonUser", "kvuser"},
                            {"LogonPassword", "Pa55'word"}});
    const std::filesystem::path crm = fixture_.Folder() / "crm.db";
    fixture_.AddDataSource(kLoadSource, {{"Databases", "crm=" + crm.string()}, {"Journal", JournalOf(kLoadSource).string()}});
    TdLite::SessionOptions crmSession;
    crmSession.databases = {{"crm", crm}};
    crmSession.createMissingDatabases = true;
    TdLite::Session source(crmSession);
    source.Execute("CREATE TABLE crm.customers (a INTEGER, b VARCHAR(10))");
    source.Execute("INSERT INTO crm.customers VALUES (1, 'x')");
    job_ = Seed().AddJob({.name = "Long"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path JournalOf(const std::string& dataSource) const {
    return fixture_.Folder() / (dataSource + ".journal");
  }
  std::vector<std::string> Received(const std::string& dataSource) const {
    return FileLines(JournalOf(dataSource));
  }
  Rows Warehouse(const std::string& sql) { return fixture_.Warehouse(sql); }

  void AddTask(const std::string& name, int objectKey, int objectType, int actionType) {
    Seed().AddTask(job_, {.name = name, .objectKey = objectKey, .objectType = objectType, .actionType = actionType,
                          .order = ++order_});
  }
  // An ODBC transfer of crm.customers.a (one row: 1, 'x') into dw.<table>.a, with the where clause and the
  // pre-load SQL given (none when empty).
  void AddTransfer(const std::string& table, const std::string& where, const std::string& preSql) {
    const int source = Seed().AddConnection({.name = table + "_source", .type = "O", .odbcSource = kLoadSource,
                                             .workDir = Work().string(), .attributes = "OdbcDsnArch~=2;64"});
    Repository::ColumnValues other = {{"lt_from_table", std::string("customers")},
                                      {"lt_transform_ind", std::string("Y")},
                                      {"lt_non_mandatory_ind", std::string("N")}};
    if (!preSql.empty()) {
      other.push_back({"lt_pre_action", std::string("E")});
      other.push_back({"lt_pre_sql", preSql});
    }
    AddTask(table,
            Seed().AddLoadTable({.name = table, .loadType = "O", .connectionKey = source, .database = "dw",
                                 .whereClause = where,
                                 .columns = {{.name = "a", .dataType = "INTEGER", .sourceTable = "customers",
                                              .sourceColumn = "a"}},
                                 .otherColumns = other}),
            ObjectType::LoadTable, ActionType::Load);
  }


  void RunJob() {
    auto words = WithOptionValue(fixture_.JobCommandLine("Long", job_, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn", kRepository);
    auto runner =
        fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, "Long");
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
  int order_ = 0;
};

// One road: its task made from a stored text, and what the task did with it.
struct LongRoad {
  std::string task;     // the long case's; the control's has kControlSuffix after it
  std::string stored;   // the long case's text
  std::string control;  // the control's, short enough never to have been cut
  std::function<void(const std::string& task, const std::string& text)> add;
  std::string status;   // the long case's task status ("C" or "E")
  std::string message;  // the long case's return message holds this
  std::string done;     // the control's return message begins with this
  std::function<Rows(const std::string& task, const std::string& text)> work;  // what the task left
  std::function<Rows(const std::string& text)> expected;                       // and what it must be
  std::string dataSource;  // where the text goes whole ("": nowhere to look)
  std::function<std::string(const std::string& task, const std::string& text)> sent;  // as sent there
};

TEST_F(LongValueJobTest, AStoredTextOfAnyLengthIsReadWholeAndActsWholeOrIsRefusedNamed) {
  const std::string blanks(2100, ' ');
  const std::string fewerBlanks(1900, ' ');
  const std::string loaded = "Load Completed Normally. 1 rows inserted.";
  const auto preSql = [](const std::string& task, const std::string& gap) {
    return "DELETE FROM dw." + task + " WHERE b = 'EU'" + gap + " AND a = 2";
  };
  const auto where = [](const std::string& gap) { return "WHERE a = 1" + gap + " AND b = 'nomatch'"; };
  const std::string parameter = "<" + std::string(102398, 'p') + ">";
  const std::string outputRoom = "64000";

  fixture_.AddWarehouseConnection();
  const std::vector<LongRoad> roads = {
      // 2,145 characters: cut at 2,048, it deleted both EU rows; whole, it deletes the row it names.
      {"P_CTL", preSql("P_CTL", blanks), preSql("P_CTL_OK", fewerBlanks),
       [&](const std::string& task, const std::string& text) {
         Warehouse("CREATE TABLE dw." + task + " (a INTEGER, b VARCHAR(5))");
         Warehouse("INSERT INTO dw." + task + " VALUES (1, 'EU'), (2, 'EU'), (3, 'US')");
         AddTransfer(task, "", text);
       },
       "C", loaded, loaded,
       [&](const std::string& task, const std::string&) {
         return Warehouse("SELECT a FROM dw." + task + " WHERE b = 'EU' ORDER BY a");
       },
       [](const std::string&) { return Rows{{"1"}}; }, kRepository,
       [](const std::string&, const std::string& text) { return text; }},
      // 2,129 characters: cut, the source let its row through; whole, the clause keeps it out.
      {"W_CTL", where(blanks), where(fewerBlanks),
       [&](const std::string& task, const std::string& text) {
         Warehouse("CREATE TABLE dw." + task + " (a INTEGER, b VARCHAR(5))");
         AddTransfer(task, text, "");
       },
       "C", "Load Completed Normally. 0 rows inserted.", "Load Completed Normally. 0 rows inserted.",
       [&](const std::string& task, const std::string&) { return Warehouse("SELECT a FROM dw." + task); },
       [](const std::string&) { return Rows{}; }, kLoadSource,
       [](const std::string&, const std::string& text) { return "Select\ncustomers.a\nFrom customers " + text; }},
      // 100 KB: cut, the script ran on its first 4,000 characters; whole, the script's line carries
      // it all.
      {"PARAM", parameter, std::string(3000, 'q'),
       [&](const std::string& task, const std::string& text) {
         Seed().SetParameter(task + "_V", text);
         const int host = Seed().AddConnection({.name = task + "_host", .type = "W"});
         AddTask(task,
                 Seed().AddScript({.name = task, .type = "W", .connectionKey = host,
                                   .lines = {"v='$P" + task + "_V$'",
                                             "printf '%s' \"$v\" > \"$KVL_WORKDIR/" + task + ".txt\"", "echo 1",
                                             "echo length ${#v}"}}),
                 ObjectType::HostScript, ActionType::Execute);
       },
       "C", "length 102400", "length 3000",
       [&](const std::string& task, const std::string&) { return Rows{{FileText(Work() / (task + ".txt"))}}; },
       [](const std::string& text) { return Rows{{text}}; }, "", nullptr},
      // 70,000 characters: an output cannot be read in parts, and one longer than its room fails
      // the task naming it; cut at 1,024, the task took the part for its message.
      {"LONG_PROC", std::string(70000, 'm'), std::string(2000, 'n'),
       [&](const std::string& task, const std::string& text) {
         fixture_.DefineProcedure(task, {text, std::string("1")});
         AddTask(task, Seed().AddProcedure({.name = task, .type = "P"}), ObjectType::Procedure, ActionType::Execute);
       },
       "E",
       "Execute of LONG_PROC has failed. The output message of the call is 70000 characters long, more than the " +
           outputRoom + " it can return: the call's outputs are not used.",
       std::string(1000, 'n'), nullptr, nullptr, "", nullptr},
  };
  for (const LongRoad& road : roads) {
    road.add(road.task, road.stored);
    road.add(road.task + kControlSuffix, road.control);
  }

  RunJob();

  for (const LongRoad& road : roads) {
    SCOPED_TRACE(road.task);
    EXPECT_THAT(fixture_.TaskOutcome(road.task), ElementsAre(ElementsAre(road.status, StartsWith(road.message), _)));
    EXPECT_THAT(fixture_.TaskOutcome(road.task + kControlSuffix),
                ElementsAre(ElementsAre("C", StartsWith(road.done), _)))
        << "its control";
    if (road.work) {
      // Compared whole, shown by their lengths.
      const auto shown = [](const Rows& rows) {
        std::string lengths;
        for (const auto& row : rows) lengths += std::to_string(row.at(0).size()) + " ";
        return lengths;
      };
      const Rows done = road.work(road.task, road.stored), controlDone = road.work(road.task + kControlSuffix, road.control);
      EXPECT_TRUE(done == road.expected(road.stored)) << shown(done);
      EXPECT_TRUE(controlDone == road.expected(road.control)) << shown(controlDone);
    }
    if (!road.dataSource.empty()) {
      EXPECT_THAT(Received(road.dataSource), Contains(JobRunnerFixture::JournalLine(road.sent(road.task, road.stored))));
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
