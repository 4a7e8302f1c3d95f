// A RESTART after both job threads of a two-thread job were killed in the middle of their tasks
// and recovered as the README says, started as a busy machine may run it: thread 1 first and slow.
// The test data source's driver holds thread 1 (stopped) before each halt it would send, and
// thread 0 at one point of its run per case; the test lets thread 1 go on until it has ended, then
// thread 0.
//
// Nothing fails in the restart, so it has nothing to halt: thread 1 is never held, as it waits
// until thread 0 has taken the run up. A thread 1 that took the dead run's "R" for this start's
// would check the failed tasks' children before thread 0 put them back to waiting and halt them
// after: children thread 0 has not run yet (held at its first claim) would stay halted, and
// children it has completed already (held at its close) would turn halted, unless a halt leaves
// every task that is not waiting as it is.

#include <gtest/gtest.h>
#include <signal.h>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ProcessesWithEnvironmentEntry.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kRestartedJob[] = "Restarted";

// Where thread 0 of the restart is held: before the request that holds the text.
struct HeldAt {
  std::string name;
  std::string request;
  friend void PrintTo(const HeldAt& held, std::ostream* out) { *out << held.name; }
};

class HeldRestartThreadTest : public ::testing::TestWithParam<HeldAt> {
 protected:
  void SetUp() override {
    // A poll of a waiting thread 2 s apart, 400 ms after each task.
    fixture_.ShortenWaits(20);
    fixture_.Query("CREATE TABLE task_runs (name VARCHAR(64))");
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    job_ = seed.AddJob({.name = kRestartedJob, .maxThreads = 2, .idleThreadWait = 1});
    auto task = [&](const std::string& name, int objectKey, int order) {
      return seed.AddTask(job_, {.name = name, .objectKey = objectKey, .objectType = ObjectType::Procedure,
                                 .actionType = ActionType::Execute, .order = order});
    };
    // Each task's work is a row of task_runs: a procedure's through its call, a block's through
    // the SQL runner.
    auto procedure = [&](const std::string& name, int order) {
      fixture_.DefineProcedure(name, {"done", "1"}, "INSERT INTO kvrepo.task_runs VALUES (?3)");
      return task(name, seed.AddProcedure({.name = name, .type = "P"}), order);
    };
    auto block = [&](const std::string& name, int order) {
      return task(name,
                  seed.AddProcedure({.name = name, .type = "B",
                                     .lines = {"INSERT INTO kvrepo.task_runs VALUES ('" + name + "');"}}),
                  order);
    };
    procedure("FIRST", 10);
    const int slow1 = block("SLOW_1", 20);
    const int slow2 = block("SLOW_2", 20);
    const int after1 = procedure("AFTER_1", 30);
    const int after2 = procedure("AFTER_2", 30);
    const int last = procedure("LAST", 40);
    seed.AddDependency(job_, slow1, after1);
    seed.AddDependency(job_, slow2, after2);
    seed.AddDependency(job_, after1, last);
    seed.AddDependency(job_, after2, last);
  }

  std::unique_ptr<Platform::ChildProcess> Start(int thread, const std::string& flag,
                                                const std::vector<std::string>& environment) {
    return fixture_.StartJobRunner(fixture_.JobCommandLine(kRestartedJob, job_, 1, thread, flag), {}, environment,
                                   flag + std::to_string(thread));
  }

  // The first run, its two threads killed together while each runs a block (the SQL runner held
  // before its work), then the README's recovery of both.
  void KillBothThreadsInTheirTasksAndRecover() {
    fixture_.WriteScenario("[KvlSQL]\nstdout=1\nstdout=held\nsleep-ms=600000\n");
    const std::string mark = "KV_E2E_RUN=" + fixture_.Folder().string();
    auto thread0 = Start(0, "NEW", {mark});
    auto thread1 = Start(1, "NEW", {mark});
    ASSERT_TRUE(WaitFor([&] {
      return fixture_.Query("SELECT count(DISTINCT wtr_thread) FROM kv_wrk_task_run WHERE wtr_name LIKE 'SLOW%' "
                            "AND wtr_run_status = 'R'") == Rows{{"2"}};
    }, std::chrono::seconds(60)));
    KillTogether({thread0->Id(), thread1->Id()});
    ASSERT_EQ(thread0->Wait(60000), Platform::WaitResult::Exited);
    ASSERT_EQ(thread1->Wait(60000), Platform::WaitResult::Exited);
    ASSERT_TRUE(NoProcessLeftWith(mark, 60000));
    const std::string run = " WHERE wtr_job_key = " + std::to_string(job_) + " AND wtr_sequence = 1";
    ASSERT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_run" + run + " ORDER BY wtr_name"),
              (Rows{{"AFTER_1", "W"}, {"AFTER_2", "W"}, {"FIRST", "C"}, {"LAST", "W"}, {"SLOW_1", "R"},
                    {"SLOW_2", "R"}}));
    fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died'" + run +
                   " AND wtr_run_status = 'R'");
    fixture_.Query("DELETE FROM kv_wrk_job_thread WHERE wjt_job_key = " + std::to_string(job_) +
                   " AND wjt_sequence = 1");
    fixture_.WriteScenario("");
  }

  // Lets the runner go on each time it is held, until it has ended; whether it ever was held.
  static bool ReleaseUntilEnded(Platform::ChildProcess& runner) {
    bool held = false;
    EXPECT_TRUE(WaitFor([&] {
      if (ProcessStopped(runner.Id())) {
        held = true;
        ::kill(runner.Id(), SIGCONT);
      }
      return runner.HasExited();
    }, std::chrono::seconds(120)));
    EXPECT_EQ(runner.ExitCode(), 0);
    return held;
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
};

TEST_P(HeldRestartThreadTest, ASlowThread1StartedFirstLoadsNothingTwiceAndHaltsNothing) {
  KillBothThreadsInTheirTasksAndRecover();
  if (HasFatalFailure()) return;

  const std::size_t logBefore = fixture_.JobLogText(job_, 1).size();
  auto thread1 = Start(1, "RESTART", {JobRunnerFixture::StopBefore("wtr_run_status = 'H'")});
  // Thread 1 has looked at the run once: it waits, or it went to work and is held at a halt.
  ASSERT_TRUE(WaitFor([&] {
    return ProcessStopped(thread1->Id()) ||
           fixture_.JobLogText(job_, 1).find("Secondary thread still waiting for start", logBefore) != std::string::npos;
  }));
  auto thread0 = Start(0, "RESTART", {JobRunnerFixture::StopBefore(GetParam().request)});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread0->Id()) || thread0->HasExited(); }));
  const bool thread1Held = ReleaseUntilEnded(*thread1);
  ReleaseUntilEnded(*thread0);

  EXPECT_FALSE(thread1Held) << "thread 1 halted a task of the run";
  // The run and its tasks wherever they are: completed, each task once.
  const std::string job = std::to_string(job_);
  EXPECT_EQ(fixture_.Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run WHERE wjr_job_key = " + job +
                           " UNION ALL SELECT 'log ' || wjr_status, wjr_restart FROM kv_wrk_job_log WHERE "
                           "wjr_job_key = " + job),
            (Rows{{"log C", "1"}}));
  EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_run WHERE wtr_job_key = " + job +
                           " UNION ALL SELECT wtr_name, 'log ' || wtr_run_status FROM kv_wrk_task_log WHERE "
                           "wtr_job_key = " + job + " ORDER BY 1"),
            (Rows{{"AFTER_1", "log C"}, {"AFTER_2", "log C"}, {"FIRST", "log C"}, {"LAST", "log C"},
                  {"SLOW_1", "log C"}, {"SLOW_2", "log C"}}));
  EXPECT_EQ(fixture_.Query("SELECT count(*) FROM kv_wrk_job_thread"), (Rows{{"0"}}));
  EXPECT_EQ(fixture_.Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"AFTER_1", "1"}, {"AFTER_2", "1"}, {"FIRST", "1"}, {"LAST", "1"}, {"SLOW_1", "1"},
                  {"SLOW_2", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(
    ThreadZeroHeld, HeldRestartThreadTest,
    ::testing::Values(HeldAt{"AtItsFirstClaim", "wtr_started = current_timestamp, wtr_run_status = 'R'"},
                      HeldAt{"AtItsClose", "wjr_elapsed_hh = 9999"}),
    [](const ::testing::TestParamInfo<HeldAt>& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
