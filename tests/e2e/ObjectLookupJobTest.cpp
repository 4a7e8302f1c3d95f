// Loads whose object lookup fails at a fetch once its statement ran, run by the real job runner
// against a tdlite repository whose data source scripts the failure: of the object's row with its
// target and connection, or of its detail row. Each task fails with the driver's reason in its
// return message and its audit row, and nothing is loaded; before, only the error rows said why.
// Beside them a load whose lookups answer completes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kFetchFailureText[] = "Link lost while reading.";

class ObjectLookupJobTest : public ::testing::Test {
 protected:
  ObjectLookupJobTest() : fixture_({"dw"}) {}

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE "
                          "wtr_name = '" + task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, "
                          "wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }

  JobRunnerFixture fixture_;
};

TEST_F(ObjectLookupJobTest, ALoadWhoseObjectLookupFailsAtAFetchSaysWhyInItsMessageAndAuditRow) {
  fixture_.ShortenWaits(5);
  fixture_.WriteScenario("");
  const std::filesystem::path data = fixture_.MadeFolder("data");
  const std::filesystem::path work = fixture_.MadeFolder("work");
  std::ofstream(data / "orders.dat") << "1|N\n2|S\n";
  fixture_.AddWarehouseConnection();
  const int fileHost = Seed().AddConnection({.name = "FileHost", .type = "W", .workDir = work.string()});

  struct Case {
    std::string table;
    // The request whose fetch fails, a function of the load table's key; none for the control.
    std::string (*request)(int key);
    std::string message;  // the start of the task's return message; empty: it loads
  } cases[] = {
      {"ROW_UNREAD",
       [](int key) {
         return "kv_dbc_connect ON dc_obj_key = dt_connect_key WHERE oo_obj_key = " + std::to_string(key) + " ;";
       },
       "Attempt to read object info has failed!\n"},
      {"DETAIL_UNREAD",
       [](int key) { return "FROM kvrepo.kv_load_tab WHERE lt_obj_key = " + std::to_string(key) + ";"; },
       "Attempt to read object additional info has failed!\n"},
      {"LOADS", nullptr, ""},
  };
  const int job = Seed().AddJob({.name = "Lookups"});
  int order = 0;
  std::string answers;
  for (const Case& c : cases) {
    fixture_.Warehouse("CREATE TABLE dw." + c.table + " (ID INTEGER, REGION VARCHAR(10))");
    const int key = Seed().AddLoadTable({.name = c.table,
                                         .loadType = "F",
                                         .connectionKey = fileHost,
                                         .database = "dw",
                                         .loadOptions = "ROUTINE=0008 FastLoad;",
                                         .fileName = "orders.dat",
                                         .filePath = data.string(),
                                         .fileDelimiter = "|",
                                         .waitAction = "E",
                                         .columns = {{.name = "ID", .dataType = "INTEGER", .sourceColumn = "id"},
                                                     {.name = "REGION", .dataType = "VARCHAR(10)",
                                                      .sourceColumn = "region"}}});
    Seed().AddTask(job, {.name = c.table, .objectKey = key, .objectType = ObjectType::LoadTable,
                         .actionType = ActionType::Load, .order = order += 10});
    if (c.request != nullptr) {
      answers += "match contains " + c.request(key) + "\nengine\nfetchfails 0 08S01 -1 " + kFetchFailureText + "\nend\n";
    }
  }
  fixture_.AddAnsweringDataSource("lookups", answers);
  auto words = WithOptionValue(fixture_.JobCommandLine("Lookups", job, 1, 0), "--work-dir", work.string());
  words = WithOptionValue(words, "--meta-dsn", "lookups");
  auto runner =
      fixture_.StartJobRunner(words, {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"}, "Lookups");
  ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);

  for (const Case& c : cases) {
    if (c.message.empty()) {
      EXPECT_THAT(Outcome(c.table), ElementsAre(ElementsAre("S", "C", "Load Completed Normally. 2 rows inserted.")));
      EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw." + c.table), (Rows{{"2"}}));
      continue;
    }
    const auto reasoned = AllOf(StartsWith(c.message), HasSubstr(kFetchFailureText));
    EXPECT_THAT(Outcome(c.table), ElementsAre(ElementsAre("E", "E", reasoned))) << c.table;
    EXPECT_THAT(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + c.table +
                               "' AND wa_status = 'E'"),
                Contains(ElementsAre(reasoned)))
        << c.table;
    EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw." + c.table), (Rows{{"0"}})) << c.table;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
