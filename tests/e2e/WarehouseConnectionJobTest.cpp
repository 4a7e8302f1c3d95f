// The system a utility logs on to is the database id of the connection marked as the data
// warehouse: the one whose attributes hold the item "DataWarehouse;" whole, at the start of the
// list or after a ";". Run by the real job runner, a FastLoad task beside a second connection whose
// row is read last: one whose own item merely ends so ("NotDataWarehouse;") marks nothing, and
// FastLoad logs on to the warehouse and loads (matched as a pattern, it logged on to the second
// one's system and the load failed); one that holds the item whole is the warehouse by the order
// of the rows, and FastLoad logs on to its system, which does not exist, and fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

struct SecondConnection {
  std::string name;
  std::string attributes;
  // The system FastLoad logs on to, and whether the load completes there.
  std::string logsOnTo;
  bool loads;
  friend void PrintTo(const SecondConnection& connection, std::ostream* out) { *out << connection.name; }
};

class WarehouseConnectionJobTest : public ::testing::TestWithParam<SecondConnection> {
 protected:
  WarehouseConnectionJobTest() : fixture_({"dw"}) {}

  JobRunnerFixture fixture_;
};

TEST_P(WarehouseConnectionJobTest, TheUtilityLogsOnToTheConnectionThatHoldsTheWholeItem) {
  const SecondConnection& second = GetParam();
  fixture_.ShortenWaits(5);
  fixture_.WriteScenario("");
  const std::filesystem::path data = fixture_.Folder() / "data";
  std::filesystem::create_directories(data);
  std::ofstream(data / "sales_1.dat") << "1|2.50\n2|3.75\n";
  fixture_.AddWarehouseConnection();
  Repository::RepositorySeed seed(fixture_.Repository(), "main");
  seed.AddConnection({.name = "Second", .databaseId = "decoydb", .attributes = second.attributes});
  const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
  const int sales = fixture_.AddSalesFastLoad(fileHost, data);
  const int job = seed.AddJob({.name = "Warehouse"});
  seed.AddTask(job, {.name = "SALES", .objectKey = sales, .objectType = ObjectType::LoadTable,
                     .actionType = ActionType::Load, .order = 10});

  auto runner =
      fixture_.StartJobRunner(WithOptionValue(fixture_.JobCommandLine("Warehouse", job, 1, 0), "--work-dir",
                                              fixture_.Folder().string()),
                              {}, {"PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin"});
  ASSERT_EQ(runner->Wait(180000), Platform::WaitResult::Exited);

  std::vector<std::string> logons;
  for (const StandIns::JournalEntry& entry : StandIns::ReadJournal(fixture_.JournalFolder())) {
    if (entry.program != "fastload" || !entry.standardInput) continue;
    const std::size_t at = entry.standardInput->find(".LOGON ");
    if (at != std::string::npos) logons.push_back(entry.standardInput->substr(at, entry.standardInput->find('/', at) - at));
  }
  EXPECT_EQ(logons, std::vector<std::string>{".LOGON " + second.logsOnTo});
  const Rows outcome = fixture_.Query(
      "SELECT wtr_run_status FROM kv_wrk_task_log WHERE wtr_name = 'SALES' UNION ALL SELECT wtr_run_status FROM "
      "kv_wrk_task_run WHERE wtr_name = 'SALES'");
  EXPECT_EQ(outcome, (Rows{{second.loads ? "C" : "E"}}));
  EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw.SALES"), (Rows{{second.loads ? "2" : "0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, WarehouseConnectionJobTest,
    ::testing::Values(SecondConnection{"EndingAnItemOfItsOwn", "NotDataWarehouse;", "kvrepo", true},
                      SecondConnection{"HoldingTheItemWhole", "Port=1025;DataWarehouse;", "decoydb", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
