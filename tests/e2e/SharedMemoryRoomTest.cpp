// Job runners in a shared-memory folder of their own and of a small size, as a container's
// /dev/shm is: a logon through the server program that finds no room fails the start, and a
// folder that fills once the run is running fails the tasks whose connections or statements need
// room it no longer has, while the job goes on; no runner ends by a signal or leaves its run
// running, and what a failed channel made is gone. Making the folder takes root; the tests skip
// themselves without it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/PrivateSharedMemoryFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::IsEmpty;
using Rows = std::vector<std::vector<std::string>>;
namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;

// What the runner's failure says: the folder, what it asked for, the system's error.
constexpr char kNoRoom[] =
    "28 \\(No space left on device\\) (making /dev/shm/.* \\([0-9]+ bytes\\)|reserving [0-9]+ bytes of /dev/shm/)";

// Every file of the shared-memory folder.
std::vector<std::string> SharedMemoryFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) files.push_back(entry.path().filename());
  return files;
}

// The sizes of a folder that holds too little for a runner's two channels (28 KiB): each fails
// another object, a channel the thread's or the server's management channel.
class SharedMemoryRoomAtLogonTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedMemoryRoomAtLogonTest, ALogonThroughTheServerProgramWithoutRoomFailsTheStartAndMakesNothing) {
  if (!EnterPrivateSharedMemoryFolder(GetParam())) GTEST_SKIP() << "needs root, to make a mount namespace";
  JobRunnerFixture fixture;
  const auto run = fixture.RunJobRunner(WithOptionValue(fixture.CommandLine(), "--meta-dsn-arch", "32"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.standardError, ContainsRegex(std::string("ODBC Connection  to kvuser failed\\.\\\\nHY001 Unable to "
                                                           "create/open [a-z ]+: ") + kNoRoom));
  EXPECT_THAT(fixture.LogText(kJobLog), ContainsRegex("Job Number: 42 failed ODBC logon to DataWarehouse"));
  for (const char* table : {"kv_wrk_job_run", "kv_wrk_task_run", "kv_wrk_job_thread", "kv_wrk_audit_log"}) {
    EXPECT_EQ(fixture.Query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;
  }
  EXPECT_THAT(SharedMemoryFiles(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharedMemoryRoomAtLogonTest, ::testing::Values("8k", "16k", "24k"));

// A job whose first task holds until the test has filled the folder; then an index build on a
// warehouse reached through the server program, and a script that depends only on the first.
class SharedMemoryRoomMidRunTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!EnterPrivateSharedMemoryFolder("4m")) GTEST_SKIP() << "needs root, to make a mount namespace";
    fixture_.emplace();
    fixture_->ShortenWaits(5);
    fixture_->WriteScenario("");
    fixture_->AddDataSource("warehouse", {{"Databases", "dw=" + (fixture_->Folder() / "dw.db").string()},
                                          {"CreateDatabases", "Yes"}});
    fixture_->Warehouse("CREATE TABLE dw.orders (id INTEGER, day DATE) PRIMARY INDEX (id)");
    Repository::RepositorySeed seed(fixture_->Repository(), "main");
    fixture_->AddWarehouseConnection("OdbcDsnArch~=2;64");
    const int host = seed.AddConnection({.name = "ScriptHost", .type = "W"});
    // No architecture: through the server program.
    const int warehouse = seed.AddConnection({.name = "orders_dw", .odbcSource = "warehouse", .databaseId = "dw"});
    const int table = seed.AddStageTable("orders", seed.AddTarget({.name = "orders_target",
                                                                   .connectionKey = warehouse,
                                                                   .database = "dw"}));
    seed.AddIndex(table, {.name = "ix_day", .columns = {"day"}});
    job_ = seed.AddJob({.name = "Filled"});
    auto script = [&](const std::string& name, const std::vector<std::string>& lines, int order) {
      return seed.AddTask(job_, {.name = name,
                                 .objectKey = seed.AddScript({.name = name, .type = "W", .connectionKey = host,
                                                              .lines = lines}),
                                 .objectType = ObjectType::HostScript,
                                 .actionType = ActionType::Execute,
                                 .order = order});
    };
    const int hold = script("HOLD",
                            {"touch '" + Started().string() + "'",
                             "while [ ! -e '" + Go().string() + "' ]; do sleep 0.02; done", "echo 1",
                             "echo went on"},
                            10);
    const int build = seed.AddTask(job_, {.name = "BUILD", .objectKey = table, .objectType = ObjectType::StageTable,
                                          .actionType = ActionType::BuildIndexes, .order = 20});
    const int after = script("AFTER", {"echo 1", "echo ran after the build"}, 30);
    seed.AddDependency(job_, hold, build);
    seed.AddDependency(job_, hold, after);
  }

  std::filesystem::path Started() const { return fixture_->Folder() / "started"; }
  std::filesystem::path Go() const { return fixture_->Folder() / "go"; }
  Rows Outcome(const std::string& task) {
    return fixture_->Query("SELECT wtr_run_status FROM kv_wrk_task_log WHERE wtr_name = '" + task +
                           "' UNION ALL SELECT wtr_run_status FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }

  std::optional<JobRunnerFixture> fixture_;
  int job_ = 0;
};

// The repository is reached in the runner's own process (64) or through the server program
// (32), whose channel exists, with its room, before the folder fills.
TEST_P(SharedMemoryRoomMidRunTest, AFolderThatFillsOnceTheRunRunsFailsTheTasksThatNeedRoomAndTheJobGoesOn) {
  const std::string repository = GetParam();
  auto words = WithOptionValue(fixture_->JobCommandLine("Filled", job_, 1, 0), "--meta-dsn-arch", repository);
  auto runner = fixture_->StartJobRunner(words);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Started()); }, std::chrono::seconds(60)));
  ASSERT_EQ(fixture_->Query("SELECT wtr_run_status FROM kv_wrk_task_run WHERE wtr_name = 'HOLD'"), (Rows{{"R"}}));
  ASSERT_TRUE(FillFileSystem("/dev/shm/fill"));
  std::ofstream(Go()).flush();
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);

  EXPECT_EQ(runner->ExitCode(), 0);
  EXPECT_EQ(fixture_->Query("SELECT count(*) FROM kv_wrk_task_run WHERE wtr_run_status = 'R'"), (Rows{{"0"}}));
  EXPECT_EQ(Outcome("HOLD"), (Rows{{"C"}}));
  EXPECT_EQ(Outcome("AFTER"), (Rows{{"C"}}));
  const Rows build = Outcome("BUILD");
  const Rows reasons = fixture_->Query("SELECT wd_db_msg_desc, wd_db_msg_code FROM kv_wrk_error_log WHERE wd_task = "
                                       "'BUILD' AND wd_db_msg_desc LIKE '%/dev/shm/%'");
  // Whether a channel could not be made or a message found no room, the system's error.
  for (const auto& reason : reasons) EXPECT_EQ(reason[1], "28") << reason[0];
  if (repository == "64") {
    // The build's connection is the runner's first through the server program: its channels
    // cannot be made.
    EXPECT_EQ(build, (Rows{{"E"}}));
    ASSERT_FALSE(reasons.empty());
    EXPECT_THAT(reasons[0][0], ContainsRegex(std::string("^Unable to create/open [a-z ]+: ") + kNoRoom));
  } else {
    // It shares the repository's channel, which may hold the room it needs.
    EXPECT_TRUE(build == (Rows{{"C"}}) || (build == (Rows{{"E"}}) && !reasons.empty())) << build[0][0];
  }
  EXPECT_EQ(SharedMemoryFiles(), std::vector<std::string>{"fill"});
}

INSTANTIATE_TEST_SUITE_P(RepositoryArchitectures, SharedMemoryRoomMidRunTest, ::testing::Values("64", "32"));

}  // namespace
}  // namespace Kelvarin::Testing
