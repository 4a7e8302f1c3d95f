/*
 * Fills a task table with 500 waiting rows, lets two worker processes compete for them, and checks
 * the outcome from two sides. The set-up connection closes before the workers start, and both are
 * started before either is waited for, so their scans can overlap. Each worker leaves a file of
 * the keys it believes it owns; these are merged into one map and then compared with the thread
 * numbers stored in the table.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/tdlite/OdbcClient.h"

namespace Kelvarin::Testing::TdLite {
namespace {

std::filesystem::path WorkerProgram() {
  // /proc/self/exe resolves to the running test binary, so the worker has to be built into the
  // same directory.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tdlite_claim_worker";
}

// Two job-thread processes claim the 500 tasks of one job at once: every task is claimed exactly once.
TEST(ClaimTest, TwoProcessesClaimEveryTaskExactlyOnce) {
  constexpr int kTasks = 500;
  TempFolder folder;
  OdbcTestEnvironment environment = WriteDataSource(folder.Path());
  {
    OdbcConnection connection;
    ASSERT_TRUE(SQL_SUCCEEDED(connection.Connect())) << connection.ConnectionDiagnostic().message;
    OdbcStatement s(connection);
    ASSERT_TRUE(SQL_SUCCEEDED(s.Execute(
        "CREATE TABLE kvrepo.kv_wrk_task_run (wtr_job_key INTEGER, wtr_sequence INTEGER, wtr_task_key INTEGER, "
        "wtr_order INTEGER, wtr_run_status CHAR(1), wtr_thread INTEGER, wtr_started TIMESTAMP(6)) "
        "UNIQUE PRIMARY INDEX (wtr_job_key, wtr_sequence, wtr_task_key)")));
    std::string inserts;
    for (int task = 1; task <= kTasks; ++task) {
      // Job 9 and sequence 1 are the values the worker's WHERE clause selects. The order value
      // task % 7 yields only 0 to 6, so 71 or 72 tasks share each value and the worker's random
      // second sort key decides among them.
      inserts += "INSERT INTO kvrepo.kv_wrk_task_run VALUES (9, 1, " + std::to_string(task) + ", " +
                 std::to_string(task % 7) + ", 'W', NULL, NULL);";
    }
    ASSERT_TRUE(SQL_SUCCEEDED(s.Execute(inserts))) << s.LastDiagnostic().message;
  }

  std::vector<std::unique_ptr<Platform::ChildProcess>> workers;
  for (int thread : {1, 2}) {
    Platform::SpawnOptions options;
    options.arguments = {WorkerProgram().string(), "tdlite", "9", std::to_string(thread),
                         (folder / ("claimed" + std::to_string(thread))).string()};
    options.extraEnvironment = environment.EnvironmentEntries();
    // Each worker gets its own error file, which becomes the failure message if it exits with a
    // non-zero code.
    options.standardError = folder / ("worker" + std::to_string(thread) + ".err");
    int error = 0;
    workers.push_back(Platform::ChildProcess::Spawn(options, error));
    ASSERT_TRUE(workers.back()) << "cannot start " << WorkerProgram() << ": " << error;
  }
  std::map<int, std::vector<int>> claims;  // task -> threads that claimed it
  for (int thread : {1, 2}) {
    auto& worker = workers[static_cast<std::size_t>(thread - 1)];
    ASSERT_EQ(worker->Wait(Platform::kInfinite), Platform::WaitResult::Exited);
    std::ifstream errors(folder / ("worker" + std::to_string(thread) + ".err"));
    std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    ASSERT_EQ(worker->ExitCode(), 0) << text;
    std::ifstream in(folder / ("claimed" + std::to_string(thread)));
    for (int task; in >> task;) claims[task].push_back(thread);
  }
  // The map's size counts distinct tasks, so it shows that none was missed; a task claimed twice
  // still counts once here and is caught by the vector length below.
  EXPECT_EQ(claims.size(), static_cast<std::size_t>(kTasks));
  // Indexed by thread number, 1 or 2; slot 0 stays unused.
  std::size_t perThread[3] = {};
  for (const auto& [task, threads] : claims) {
    EXPECT_EQ(threads.size(), 1u) << "task " << task << " was claimed more than once";
    ++perThread[threads.front()];
  }

  OdbcConnection connection;
  ASSERT_TRUE(SQL_SUCCEEDED(connection.Connect()));
  OdbcStatement s(connection);
  // Read after both workers have exited, so the rows are final. Status 'R' is what a successful
  // claim writes.
  Rows rows = s.Query("SEL wtr_task_key, wtr_thread FROM kvrepo.kv_wrk_task_run WHERE wtr_run_status = 'R' ORDER BY 1");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kTasks));
  for (const auto& row : rows) {
    EXPECT_EQ(std::to_string(claims[std::stoi(row[0])].front()), row[1]) << "task " << row[0];
  }
  // The split between the threads depends on scheduling, so it is recorded in the test report and
  // not asserted.
  RecordProperty("claimed by thread 1", static_cast<int>(perThread[1]));
  RecordProperty("claimed by thread 2", static_cast<int>(perThread[2]));
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite
