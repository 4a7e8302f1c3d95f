// Whole jobs run by several job-runner processes against one tdlite repository: NEW and RESTART,
// the task loop with its claims and dependencies, job completion with one finisher.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

// A job's threads at 5% of the fixed waits: 100 ms after a task, a 1.5 s idle-thread wait.
constexpr int kWaitPercent = 5;

class JobRunTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture_.ShortenWaits(kWaitPercent); }

  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  // A procedure object whose call answers `message` and `status`.
  int AddProcedure(const std::string& name, const std::string& status = "1", const std::string& message = "done",
                   const std::string& type = "P") {
    fixture_.DefineProcedure(name, {message, status});
    return Seed().AddProcedure({.name = name, .type = type});
  }

  int AddProcedureTask(int job, const std::string& name, int order, int abortLevel = 0,
                       const std::string& indicator = {}) {
    const int procedure = AddProcedure(name);
    return Seed().AddTask(job, {.name = name,
                                .objectKey = procedure,
                                .objectType = ObjectType::Procedure,
                                .actionType = ActionType::Execute,
                                .order = order,
                                .abortLevel = abortLevel,
                                .actionIndicator = indicator});
  }

  // Runs job threads 0 .. threads-1 of the job side by side and waits for all of them.
  void RunThreads(const std::string& job, int jobKey, int sequence, int threads, const std::string& flag = "NEW") {
    std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
    for (int thread = 0; thread < threads; ++thread) {
      runners.push_back(fixture_.StartJobRunner(fixture_.JobCommandLine(job, jobKey, sequence, thread, flag),
                                                "runner" + std::to_string(thread)));
    }
    for (auto& runner : runners) {
      ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
      EXPECT_EQ(runner->ExitCode(), 0);
    }
  }

  Rows Query(const std::string& sql) { return fixture_.Query(sql); }
  std::string Count(const std::string& sql) { return Query("SELECT count(*) FROM " + sql)[0][0]; }

  std::string Logs() {
    std::string text;
    for (const auto& item : std::filesystem::directory_iterator(fixture_.Folder())) {
      if (item.path().extension() == ".log") text += fixture_.LogText(item.path().filename().string());
    }
    return text;
  }

  JobRunnerFixture fixture_;
};

TEST_F(JobRunTest, DependentProceduresCompleteWithOneFinisherAndOnePublish) {
  const auto published = fixture_.Folder() / "published.txt";
  const int job = Seed().AddJob({.name = "Nightly",
                                 .maxThreads = 2,
                                 .publishOkay = "echo $JOB_NAME$ $JOB_KEY$ $JOB_SEQ$ >> " + published.string()});
  const int extract = AddProcedureTask(job, "EXTRACT_ORDERS", 10);
  const int clean = AddProcedureTask(job, "CLEAN_ORDERS", 20);
  const int report = AddProcedureTask(job, "REPORT_ORDERS", 30);
  const int summary = AddProcedureTask(job, "SUMMARY", 40);
  Seed().AddDependency(job, extract, clean);
  Seed().AddDependency(job, clean, report);
  Seed().AddDependency(job, extract, summary);

  RunThreads("Nightly", job, 1, 2);

  EXPECT_EQ(Count("kv_wrk_job_run"), "0");
  EXPECT_EQ(Count("kv_wrk_task_run"), "0");
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  EXPECT_EQ(Query("SELECT wjr_status, wjr_sequence FROM kv_wrk_job_log"), (Rows{{"C", "1"}})) << Logs();
  EXPECT_EQ(Query("SELECT wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"C"}}));
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_log "
                  "ORDER BY wtr_order"),
            (Rows{{"EXTRACT_ORDERS", "C", "S", "done"},
                  {"CLEAN_ORDERS", "C", "S", "done"},
                  {"REPORT_ORDERS", "C", "S", "done"},
                  {"SUMMARY", "C", "S", "done"}}));
  // Children started only after their parents had completed.
  auto times = Query("SELECT wtr_name, wtr_started, wtr_completed FROM kv_wrk_task_log");
  std::map<std::string, std::pair<std::string, std::string>> when;
  for (const auto& row : times) when[row[0]] = {row[1], row[2]};
  EXPECT_GE(when["CLEAN_ORDERS"].first, when["EXTRACT_ORDERS"].second);
  EXPECT_GE(when["REPORT_ORDERS"].first, when["CLEAN_ORDERS"].second);
  EXPECT_GE(when["SUMMARY"].first, when["EXTRACT_ORDERS"].second);
  EXPECT_EQ(Query("SELECT wa_status, wa_message, wa_task_key FROM kv_wrk_audit_log WHERE wa_status = 'S'"),
            (Rows{{"S", "Job Nightly sequence 1 Completed. ", "0"}}));
  EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'B'"),
            (Rows{{"Job Nightly sequence 1 Started."}}));
  EXPECT_EQ(fixture_.LogText("published.txt"), "Nightly " + std::to_string(job) + " 1\n");
}

}  // namespace
}  // namespace Kelvarin::Testing
