// Tabular and cube tasks run by the real job runner against a tdlite repository, through the
// Tabular tool and cube tool stand-ins beside it: a Tabular table created (with warnings),
// updated and dropped, a Tabular tool that is not installed or fails without result lines, a cube
// created and processed, and an OLAP cube whose tool is missing. No password is on any tool's argument list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
constexpr int kTabularDatabase = 12;

SqlValue KeyValue(int key) { return SqlValue{std::int64_t{key}}; }

class TabularCubeJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.WriteScenario("");
  }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  // A table on a Tabular target whose connection names the client version of that year.
  int AddTabularTable(const std::string& name, const std::string& year) {
    const int connection = Seed().AddConnection({.name = name + "_model",
                                                 .type = "M",
                                                 .databaseType = kTabularDatabase,
                                                 .attributes = "MsasDbClientVersion~=4;" + year});
    const int target = Seed().AddTarget({.name = name + "_target", .connectionKey = connection, .database = "model"});
    return Seed().AddStageTable(name, target);
  }

  void RunJob(const std::string& job, const std::vector<JobRunnerFixture::JobTask>& tasks) {
    ASSERT_TRUE(fixture_.RunJobOfTasks(job, tasks));
  }
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  Rows LogRows(const std::string& table, const std::string& prefix, const std::string& job) {
    return fixture_.Query("SELECT " + prefix + "_status, " + prefix + "_message FROM " + table + " WHERE " + prefix +
                          "_job = '" + job + "' ORDER BY rowid");
  }
  std::vector<std::string> ToolArguments(const std::string& prefix) {
    std::vector<std::string> arguments;
    for (const auto& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
      if (entry.program.rfind(prefix, 0) != 0) continue;
      std::string line;
      for (const auto& argument : entry.arguments) line += argument + " ";
      arguments.push_back(line);
    }
    return arguments;
  }

  JobRunnerFixture fixture_;
};

TEST_F(TabularCubeJobTest, ATabularTableIsCreatedUpdatedAndDroppedThroughItsTool) {
  // A name that a shell or a path would take for more than a name.
  const std::string name = "../Sales'Tab $(touch hacked)";
  const int sales = AddTabularTable(name, "2016");
  fixture_.WriteScenario("[KvlTab13]\nmatch=--create-or-recreate-table\nstatus=-1\nclosing=Created with warnings\n"
                         "result=Partition p1 was skipped\nlog=Reading the model\nlog=Writing the model\n");
  RunJob("TabCreate", {{"CREATE_SALES", sales, ObjectType::StageTable, ActionType::Create}});
  EXPECT_EQ(Outcome("CREATE_SALES"), (Rows{{"W", "C", "Create completed with warning(s)."}}));
  const Rows errors = LogRows("kv_wrk_error_log", "wd", "TabCreate");
  EXPECT_THAT(errors, Contains(Rows::value_type{"I", "Partition p1 was skipped"}));
  // The tool's warning is the create's audit row "W", written before the steps after it.
  EXPECT_THAT(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_job = 'TabCreate' AND wa_status = 'W'"),
              ElementsAre(ElementsAre(HasSubstr("Partition p1 was skipped"))));
  EXPECT_THAT(errors, Contains(Rows::value_type{"I", "Reading the model"}));
  EXPECT_THAT(errors, Contains(Rows::value_type{"I", "Created with warnings"}));
  for (const auto& row : errors) EXPECT_EQ(row[0], "I") << row[1];

  fixture_.WriteScenario("");
  RunJob("TabUpdate", {{"UPDATE_SALES", sales, ObjectType::StageTable, ActionType::Update}});
  EXPECT_EQ(Outcome("UPDATE_SALES"), (Rows{{"S", "C", "Tabular update successful."}}));
  EXPECT_THAT(LogRows("kv_wrk_audit_log", "wa", "TabUpdate"),
              Contains(Rows::value_type{"I", "Table " + name + " processed."}));

  RunJob("TabDrop", {{"DROP_SALES", sales, ObjectType::StageTable, ActionType::Drop}, {"UPDATE_GONE", sales, ObjectType::StageTable, ActionType::Update}});
  EXPECT_EQ(Outcome("DROP_SALES"), (Rows{{"S", "C", "Drop completed. Table dropped."}}));
  EXPECT_EQ(Outcome("UPDATE_GONE"), (Rows{{"E", "E", "Tabular update failed."}}));
  EXPECT_THAT(LogRows("kv_wrk_audit_log", "wa", "TabDrop"),
              Contains(Rows::value_type{"E", "Table " + name + " does not exist."}));

  // The tool got the object's name as one word and the settings only as variable names.
  const std::vector<std::string> runs = ToolArguments("KvlTab");
  ASSERT_EQ(runs.size(), 6u);  // check and create, update, check and drop, update
  for (const std::string& run : runs) {
    EXPECT_THAT(run, HasSubstr("--meta-password=KVENV~ORV_META_PWD~ "));
    EXPECT_THAT(run, HasSubstr(" " + name + " "));
    EXPECT_EQ(run.find("Pa55"), std::string::npos) << run;
  }
  EXPECT_FALSE(std::filesystem::exists(fixture_.Folder() / "hacked"));
  EXPECT_FALSE(std::filesystem::exists("hacked"));
}

// A Tabular table's dates are stamped once its tool has made it: when the repository refuses them,
// the table stays made and the create warns with the reason, after the tool's own warning when it
// had one (one audit row "W" with both). The control stamps its dates.
TEST_F(TabularCubeJobTest, ATabularTableWhoseDatesCannotBeStampedWarnsWithTheReason) {
  const std::string refusal = "Attempt to update Meta Timestamps has failed!\nNo UPDATE access to the dates";
  std::string answers;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const std::string name : {"stamped", "refused", "warned"}) {
    const int table = AddTabularTable(name, "2016");
    if (name != "stamped") {
      answers += "match contains WHERE  st_obj_key = " + std::to_string(table) +
                 " \nerror 42000 3523 No UPDATE access to the dates\nend\n";
    }
    tasks.push_back({"CREATE_" + name, table, ObjectType::StageTable, ActionType::Create});
  }
  fixture_.WriteScenario("[KvlTab13]\nmatch=--create-or-recreate-table warned\nstatus=-1\nresult=Partition p1 was skipped\n");
  fixture_.AddAnsweringDataSource("dates", answers);
  ASSERT_TRUE(fixture_.RunJobOfTasks("TabDates", tasks, "dates"));
  EXPECT_EQ(Outcome("CREATE_stamped"), (Rows{{"S", "C", "Create completed. Table created."}}));
  for (const std::string task : {"CREATE_refused", "CREATE_warned"}) {
    EXPECT_EQ(Outcome(task), (Rows{{"W", "C", "Create completed with warning(s)."}})) << task;
  }
  const auto warnings = [this](const std::string& task) {
    return fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task + "' AND wa_status = 'W'");
  };
  EXPECT_EQ(warnings("CREATE_stamped"), Rows{});
  EXPECT_EQ(warnings("CREATE_refused"), (Rows{{refusal}}));
  EXPECT_THAT(warnings("CREATE_warned"),
              ElementsAre(ElementsAre(::testing::AllOf(HasSubstr("Partition p1 was skipped"), HasSubstr(refusal)))));
  EXPECT_EQ(fixture_.Query("SELECT st_table_name FROM kv_stage_tab WHERE st_dbcreated_dt IS NOT NULL"),
            (Rows{{"stamped"}}));
}

// An update task first looks its object up to learn whether it is a Tabular table: an object the
// repository does not hold fails the task as one whose lookup breaks off does, each with its
// reason in the return message and an audit row. The control updates its table.
TEST_F(TabularCubeJobTest, AnUpdateWhoseObjectCannotBeLookedUpSaysWhy) {
  const int updated = AddTabularTable("updated", "2016");
  const int unread = AddTabularTable("unread", "2016");
  const int gone = updated + unread + 1000;
  fixture_.AddAnsweringDataSource(
      "lookups", "match contains WHERE oo_obj_key = " + std::to_string(unread) +
                     " ;\nengine\nfetchfails 0 08S01 -1 Link lost while the object was read\nend\n");
  ASSERT_TRUE(fixture_.RunJobOfTasks("Lookups",
                                     {{"CREATE_updated", updated, ObjectType::StageTable, ActionType::Create},
                                      {"UPDATE_updated", updated, ObjectType::StageTable, ActionType::Update},
                                      {"UPDATE_unread", unread, ObjectType::StageTable, ActionType::Update},
                                      {"UPDATE_gone", gone, ObjectType::StageTable, ActionType::Update}},
                                     "lookups"));
  EXPECT_EQ(Outcome("UPDATE_updated"), (Rows{{"S", "C", "Tabular update successful."}}));
  const std::string unable = "Unable to retrieve the object's info so that an update can be run: ";
  for (const auto& [task, reason] :
       {std::pair<std::string, std::string>{"UPDATE_unread",
                                            "Attempt to read object info has failed!\n [tdlite][Teradata Database] "
                                            "Link lost while the object was read"},
        std::pair<std::string, std::string>{"UPDATE_gone",
                                            "Referenced object (key - " + std::to_string(gone) + ") could not be found."}}) {
    EXPECT_EQ(Outcome(task), (Rows{{"E", "E", unable + reason}})) << task;
    EXPECT_THAT(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task + "'"),
                Contains(ElementsAre("E", unable + reason)))
        << task;
  }
}

// A Tabular create ends with warnings and the tool's texts; the drop after it, of an object the
// repository does not have, fails on its own terms: no warning, no text of the create.
TEST_F(TabularCubeJobTest, NoTaskInheritsTheWarningsOrTextsOfTheTaskBeforeIt) {
  const int sales = AddTabularTable("sales", "2016");
  fixture_.WriteScenario("[KvlTab13]\nmatch=--create-or-recreate-table\nstatus=-1\nclosing=Created with warnings\n"
                         "result=Partition p1 was skipped\n");
  RunJob("Inherit", {{"CREATE_SALES", sales, ObjectType::StageTable, ActionType::Create},
                     {"DROP_GONE", 9999, ObjectType::StageTable, ActionType::Drop}});
  EXPECT_EQ(Outcome("CREATE_SALES"), (Rows{{"W", "C", "Create completed with warning(s)."}}));
  EXPECT_EQ(Outcome("DROP_GONE"), (Rows{{"E", "E", "Drop of object FAILED"}}));
  const std::string gone = "Referenced object (key - 9999) could not be found.";
  EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'DROP_GONE' "
                           "ORDER BY rowid"),
            (Rows{{"E", gone}, {"E", "Attempt to find object info!\n" + gone}}));
  EXPECT_EQ(fixture_.Query("SELECT wd_status, wd_message FROM kv_wrk_error_log WHERE wd_task = 'DROP_GONE'"), Rows{});
}

// A Tabular tool that fails, or warns, without result lines says why by its closing text, or by its
// status alone, in the create's audit row, where the row was left out for want of text. The control
// fails with its result line.
TEST_F(TabularCubeJobTest, ATabularToolThatGivesNoResultLinesSaysWhyByItsStatus) {
  struct Case {
    std::string name;
    std::string settings;  // of the tool's create
    Rows audit;            // the task's audit rows "W" and "E"
  } cases[] = {
      {"closed", "status=0\nclosing=The model is locked\n", {{"E", "The model is locked"}}},
      {"silent", "status=0\nclosing=\n",
       {{"E", "The Kelvarin MSAS Tabular executable ended with the status 0 and gave no reason."}}},
      {"warned", "status=-1\nclosing=\n",
       {{"W", "The Kelvarin MSAS Tabular executable ended with the status -1 and gave no reason."}}},
      {"told", "status=0\nclosing=Not created\nresult=The model is read-only\n",
       {{"E", "The model is read-only\r\n"}}},
  };
  std::string scenario;
  std::vector<JobRunnerFixture::JobTask> tasks;
  for (const Case& c : cases) {
    scenario += "[KvlTab13]\nmatch=--create-or-recreate-table " + c.name + "\n" + c.settings;
    tasks.push_back({"CREATE_" + c.name, AddTabularTable(c.name, "2016"), ObjectType::StageTable, ActionType::Create});
  }
  fixture_.WriteScenario(scenario);
  RunJob("TabSilent", tasks);
  for (const Case& c : cases) {
    const std::string task = "CREATE_" + c.name;
    EXPECT_EQ(Outcome(task), (c.audit[0][0] == "W" ? Rows{{"W", "C", "Create completed with warning(s)."}}
                                                   : Rows{{"E", "E", "Create of object FAILED"}}))
        << task;
    EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task +
                             "' AND wa_status IN ('W', 'E') ORDER BY rowid"),
              c.audit)
        << task;
  }
}

TEST_F(TabularCubeJobTest, ATabularToolThatIsNotInstalledFailsTheCreate) {
  const int old = AddTabularTable("old_model", "2012");
  RunJob("TabMissing", {{"CREATE_OLD", old, ObjectType::StageTable, ActionType::Create}});
  EXPECT_EQ(Outcome("CREATE_OLD"), (Rows{{"E", "E", "Create of object FAILED"}}));
  const std::string missing = "The Kelvarin MSAS Tabular executable was not found. Looked in the " +
                              JobRunnerFixture::RunnerFolder().string() + "/ directory.";
  EXPECT_THAT(LogRows("kv_wrk_audit_log", "wa", "TabMissing"), Contains(Rows::value_type{"E", missing}));
  EXPECT_THAT(LogRows("kv_wrk_error_log", "wd", "TabMissing"), Contains(Rows::value_type{"I", missing}));
  EXPECT_TRUE(ToolArguments("KvlTab").empty());
}

TEST_F(TabularCubeJobTest, CubesRunTheirToolAndAMissingToolIsReported) {
  const int msas = Seed().AddConnection({.name = "msas", .type = "M"});
  const int msas2019 =
      Seed().AddConnection({.name = "msas2019", .type = "M", .attributes = "MsasDbClientVersion~=4;2019"});
  const int cube = Seed().AddObject("Sales'Cube", ObjectType::Cube);
  Seed().Insert("kv_cube_tab", {{"ct_obj_key", KeyValue(cube)}, {"ct_connect_key", KeyValue(msas)}});
  const int olap = Seed().AddObject("olap_sales", ObjectType::OlapCube);
  Seed().Insert("kv_olap_cube", {{"oc_obj_key", KeyValue(olap)}, {"oc_connect_key", KeyValue(msas2019)}});

  const std::string missing =
      "The Cube tool KvlCube15 required by the object olap_sales is missing. Please repair your installation.";
  RunJob("Cubes", {{"Sales'Cube", cube, ObjectType::Cube, ActionType::Create},
                   {"Sales'Cube", cube, ObjectType::Cube, ActionType::Process},
                   {"olap_sales", olap, ObjectType::OlapCube, ActionType::Create},
                   {"olap_sales", olap, ObjectType::OlapCube, ActionType::Process}});
  EXPECT_EQ(fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                           "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) ORDER BY wtr_task_key"),
            (Rows{{"S", "C", "Create completed. Cube created."},
                  {"S", "C", "Processed Sales'Cube."},
                  {"S", "C", "Create completed. Table created."},
                  {"E", "E", "No return information provided " + missing}}));
  const Rows audit = LogRows("kv_wrk_audit_log", "wa", "Cubes");
  EXPECT_THAT(audit, Contains(Rows::value_type{"I", "KvlCube9 create of object " + std::to_string(cube)}));
  EXPECT_THAT(audit, Contains(Rows::value_type{"I", "KvlCube9 process of object " + std::to_string(cube)}));
  EXPECT_THAT(audit, Contains(Rows::value_type{"E", missing}));
  const std::vector<std::string> runs = ToolArguments("KvlCube");
  ASSERT_EQ(runs.size(), 2u);
  for (const std::string& run : runs) {
    EXPECT_THAT(run, HasSubstr("KVENV~ORV_META_PWD~"));
    EXPECT_EQ(run.find("Pa55"), std::string::npos) << run;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
