// Procedure tasks whose repository lookups fail, run by the real job runner against a tdlite
// repository whose data source scripts the failures (a failed execute, or a fetch that fails after
// the execute succeeded): the procedure's type, which chooses the form of its run, the object key
// the SQL runner is given, an object's update procedure key and that procedure's name. Each task
// fails naming the read's reason, and nothing runs: no call of the procedure, no SQL runner, no
// bteq. Taken for a default, a block and a BTEQ procedure whose type could not be read were called
// as stored procedures, and the other failures said only "could not be found". Beside them the
// same procedures run where their reads answer, and an object without an update procedure keeps
// its wording.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kBadCharacter[] = "22018 2620 The format or data contains a bad character.";
constexpr char kDriverText[] = "The format or data contains a bad character.";

// A scripted answer for the request `request` (whole): its execute fails, or, with `fetch`, its
// execute succeeds and its first fetch fails.
std::string Failing(const std::string& request, bool fetch) {
  return "match equals " + request + "\n" + (fetch ? "engine\nfetchfails 0 " : "error ") + kBadCharacter + "\nend\n";
}

class ProcedureLookupJobTest : public ::testing::Test {
 protected:
  ProcedureLookupJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
    std::filesystem::create_directories(Work());
    fixture_.AddWarehouseConnection();
    fixture_.Warehouse("CREATE TABLE dw.runs (name VARCHAR(30))");
    bteqHost_ = Seed().AddConnection({.name = "BteqHost", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                                      .workDir = Work().string(), .extractUser = "kvuser",
                                      .extractPassword = "Pa55'word"});
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }
  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }

  // A procedure of `type` whose run leaves a row naming it in dw.runs: a block through the SQL
  // runner, BTEQ text through bteq, else a repository procedure called as such.
  int AddProcedure(const std::string& name, const std::string& type) {
    const std::string insert = "INSERT INTO dw.runs VALUES ('" + name + "');";
    if (type == "B" || type == "T") {
      return Seed().AddProcedure(
          {.name = name, .type = type, .templateKey = type == "T" ? std::optional(bteqHost_) : std::nullopt,
           .lines = {insert}});
    }
    fixture_.DefineProcedure(name, {"called", "1"}, insert);
    return Seed().AddProcedure({.name = name, .type = type});
  }

  // The job's one thread on a data source of the repository whose requests get the answers.
  void RunJob(int job, const std::string& answers) {
    fixture_.AddAnsweringDataSource("lookups", answers);
    auto words = WithOptionValue(fixture_.JobCommandLine("Lookups", job, 1, 0), "--work-dir", Work().string());
    words = WithOptionValue(words, "--meta-dsn", "lookups");
    auto runner =
        fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, "Lookups");
    ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);
  }
  std::string JournalText() const { return FileText(fixture_.AnsweringJournal("lookups")); }

  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  Rows Runs() { return fixture_.Warehouse("SELECT name FROM dw.runs ORDER BY name"); }
  // The programs the runner started, by name.
  std::vector<std::string> Programs() {
    std::vector<std::string> programs;
    for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) programs.push_back(entry.program);
    std::sort(programs.begin(), programs.end());
    return programs;
  }

  JobRunnerFixture fixture_;
  int bteqHost_ = 0;
};

std::string TypeRead(int key) {
  return "Select ph_type from kvrepo.kv_pro_header where ph_obj_key = " + std::to_string(key);
}

TEST_F(ProcedureLookupJobTest, AProcedureWhoseLookupFailsFailsWithTheReasonAndNothingRuns) {
  // Procedures run as tasks of their own: the type read chooses the form of the run, and a block's
  // key is looked up by its name for the SQL runner.
  struct Case {
    std::string name;
    std::string type;
    // The failing request, a function of the procedure's key; none for a control.
    std::string (*request)(int key, const std::string& name);
    bool fetch;
    std::string message;  // the start of the task's return message; empty: it ran
  } cases[] = {
      {"CREATE_ORDERS", "B", [](int key, const std::string&) { return TypeRead(key); }, false,
       "Procedure CREATE_ORDERS was not run: Attempt to read procedure type has failed!\n"},
      {"TOTAL_REGIONS", "T", [](int key, const std::string&) { return TypeRead(key); }, true,
       "Procedure TOTAL_REGIONS was not run: Attempt to scan procedure type has failed!\n"},
      {"STORED_SUMS", "P", [](int key, const std::string&) { return TypeRead(key); }, false,
       "Procedure STORED_SUMS was not run: Attempt to read procedure type has failed!\n"},
      {"KEYED_BLOCK", "B",
       [](int, const std::string& name) {
         return "Select oo_obj_key from kvrepo.kv_obj_object where upper( TRIM ( BOTH FROM oo_name)) = upper( TRIM "
                "( BOTH FROM '" + name + "'))";
       },
       true, "Procedure KEYED_BLOCK could not be looked up: Attempt to scan object key has failed!\n"},
      {"BLOCK_RUNS", "B", nullptr, false, ""},
      {"BTEQ_RUNS", "T", nullptr, false, ""},
      {"STORED_RUNS", "P", nullptr, false, ""},
  };
  // An object's update procedure: its key, then its name, are read before anything runs.
  struct UpdateCase {
    std::string table;
    std::string procedure;  // none: the table has no update procedure
    std::string (*request)(int table, int procedure);
    bool fetch;
    std::string message;
  } updates[] = {
      {"KEY_UNREAD", "KEY_UPDATE",
       [](int table, int) {
         return "Select st_update_key from kvrepo.kv_stage_tab where st_obj_key = " + std::to_string(table);
       },
       false, "The update procedure for this object could not be looked up: Attempt to read update procedure key "
              "has failed!\n"},
      {"NAME_UNREAD", "NAME_UPDATE",
       [](int, int procedure) {
         return "Select oo_name from kvrepo.kv_obj_object where oo_obj_key = " + std::to_string(procedure);
       },
       true, "The update procedure for this object (key %d) could not be looked up: Attempt to scan object name has "
             "failed!\n"},
      {"UPDATE_RUNS", "UPDATE_PROC", nullptr, false, ""},
      {"NO_UPDATE", "", nullptr, false, "The update procedure for this object could not be found"},
  };
  const int job = Seed().AddJob({.name = "Lookups"});
  int order = 0;
  std::string answers;
  for (const Case& c : cases) {
    const int key = AddProcedure(c.name, c.type);
    Seed().AddTask(job, {.name = c.name, .objectKey = key, .objectType = ObjectType::Procedure,
                         .actionType = ActionType::Execute, .order = order += 10});
    if (c.request != nullptr) answers += Failing(c.request(key, c.name), c.fetch);
  }
  std::vector<std::string> updateMessages;
  for (const UpdateCase& c : updates) {
    const int table = Seed().AddStageTable(c.table, 0);
    const int procedure = c.procedure.empty() ? 0 : AddProcedure(c.procedure, "P");
    if (procedure > 0) {
      fixture_.Query("UPDATE kv_stage_tab SET st_update_key = " + std::to_string(procedure) +
                     " WHERE st_obj_key = " + std::to_string(table));
    }
    Seed().AddTask(job, {.name = c.table, .objectKey = table, .objectType = ObjectType::StageTable,
                         .actionType = ActionType::Update, .order = order += 10});
    if (c.request != nullptr) answers += Failing(c.request(table, procedure), c.fetch);
    std::string message = c.message;
    if (const auto at = message.find("%d"); at != std::string::npos) message.replace(at, 2, std::to_string(procedure));
    updateMessages.push_back(message);
  }

  RunJob(job, answers);

  for (const Case& c : cases) {
    if (c.message.empty()) {
      EXPECT_THAT(Outcome(c.name), ElementsAre(ElementsAre("S", "C", ::testing::_))) << c.name;
      continue;
    }
    EXPECT_THAT(Outcome(c.name), ElementsAre(ElementsAre("E", "E", StartsWith(c.message))))
        << c.name << fixture_.JobLogText(0);
    EXPECT_THAT(Outcome(c.name), ElementsAre(ElementsAre("E", "E", HasSubstr(kDriverText)))) << c.name;
    EXPECT_THAT(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + c.name +
                               "' AND wa_status = 'E'"),
                ElementsAre(ElementsAre(StartsWith(c.message))))
        << c.name;
    // Never called as a stored procedure.
    EXPECT_EQ(JournalText().find("call kvrepo." + c.name + "("), std::string::npos) << c.name;
  }
  for (std::size_t i = 0; i < std::size(updates); ++i) {
    const UpdateCase& c = updates[i];
    if (updateMessages[i].empty()) {
      EXPECT_EQ(Outcome(c.table), (Rows{{"S", "C", "called"}})) << c.table;
    } else {
      EXPECT_THAT(Outcome(c.table), ElementsAre(ElementsAre("E", "E", StartsWith(updateMessages[i])))) << c.table;
    }
  }
  EXPECT_THAT(Outcome("KEY_UNREAD"), ElementsAre(ElementsAre("E", "E", HasSubstr(kDriverText))));
  EXPECT_THAT(Outcome("NAME_UNREAD"), ElementsAre(ElementsAre("E", "E", HasSubstr(kDriverText))));
  // Only the controls ran, each in its own form.
  EXPECT_EQ(Runs(), (Rows{{"BLOCK_RUNS"}, {"BTEQ_RUNS"}, {"STORED_RUNS"}, {"UPDATE_PROC"}}));
  EXPECT_EQ(Programs(), (std::vector<std::string>{"KvlSQL", "bteq"}));
  EXPECT_THAT(fixture_.PlacesShowing("Pa55", Work()), IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Testing
