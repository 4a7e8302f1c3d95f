#pragma once
// Starts of one job as a scheduler and an operator make them, each job thread a process of the
// real executable, held where a test needs it: the test data source's driver holds a process
// (stopped) before each request that holds one of the texts the test names, so that each process
// reaches its step when the test needs it, however busy the machine is.
//
// The job "Twice" has three procedure tasks in a chain, EXTRACT, LOAD and REPORT; each task's work
// is a row of task_runs, written by its procedure's call.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {

class JobStartFixture : public ::testing::Test {
 public:
  using Rows = std::vector<std::vector<std::string>>;
  using Runner = std::unique_ptr<Platform::ChildProcess>;

  static constexpr char kJob[] = "Twice";
  // A job thread's registration.
  static constexpr char kRegistration[] = "Insert into kvrepo.kv_wrk_job_thread";
  // A job thread's look for a waiting task, which it first sends once it is registered.
  static constexpr char kTaskScan[] = "wtr_run_status = 'W' ORDER BY";
  // The first read of a start of job thread 0, which takes the lock of every such start.
  static constexpr char kStartLock[] = "LOCKING TABLE kvrepo.kv_wrk_job_run FOR WRITE";
  // A job thread's claim of a task, after its start.
  static constexpr char kClaim[] = "wtr_started = current_timestamp, wtr_run_status = 'R'";
  // The line a job thread logs as it goes on from its start, registered, to its task loop.
  static constexpr char kTaskLoop[] = "Executing Job";

 protected:
  void SetUp() override {
    // A poll of a waiting thread 2 s apart, 400 ms after each task.
    fixture_.ShortenWaits(20);
    fixture_.Query("CREATE TABLE task_runs (name VARCHAR(64))");
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    job_ = seed.AddJob({.name = kJob, .maxThreads = 2, .idleThreadWait = 1});
    for (const char* name : {"EXTRACT", "LOAD", "REPORT"}) DefineProcedure(name, "1");
    fixture_.AddProcedureChain(job_, {"EXTRACT", "LOAD", "REPORT"});
  }

  void DefineProcedure(const std::string& name, const std::string& status) {
    fixture_.DefineProcedure(name, {"done", status}, "INSERT INTO kvrepo.task_runs VALUES (?3)");
  }

  // Job thread `thread` of the job's sequence `sequence`, held before each request that holds one
  // of `holdBefore`; its output and its log named after `name`; its repository's data source
  // `dataSource`; `environment` added to its own.
  Runner Start(int thread, const std::string& flag, const std::string& name,
               const std::vector<std::string>& holdBefore = {}, int sequence = 1,
               const std::string& dataSource = "kvrepo", std::vector<std::string> environment = {}) {
    const auto words = WithOptionValue(
        WithOptionValue(fixture_.JobCommandLine(kJob, job_, sequence, thread, flag), "--log-file-name",
                        (fixture_.Folder() / (name + ".log")).string()),
        "--meta-dsn", dataSource);
    if (!holdBefore.empty()) {
      std::string texts;
      for (const std::string& text : holdBefore) texts += text + "\n";
      environment.push_back(JobRunnerFixture::StopBefore(texts));
    }
    return fixture_.StartJobRunner(words, {}, environment, name);
  }
  std::string LogOf(const std::string& name, int thread) const {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%012d_%03d.log", job_, thread);
    return fixture_.LogText(name + suffix);
  }

  // A run of sequence 1 by job thread 0 alone in which EXTRACT failed and the others were halted;
  // its work rows are cleared, and EXTRACT succeeds from now on.
  void FailTheFirstRun() {
    DefineProcedure("EXTRACT", "-2");
    auto runner = Start(0, "NEW", "failing");
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
    ASSERT_EQ(fixture_.Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"F"}}));
    DefineProcedure("EXTRACT", "1");
    fixture_.Query("DELETE FROM task_runs");
  }

  std::string ThreadRows(const std::string& condition = "1 = 1") {
    return fixture_.Query("SELECT count(*) FROM kv_wrk_job_thread WHERE " + condition)[0][0];
  }

  // Whether the runner `name`, job thread `thread`, has joined its run, as its log tells once it has
  // or once the runner has ended. Its row is no proof that stays: a thread that finds the run's work
  // left to it takes it, ends the run and removes its row again, however soon a test looks.
  bool Joined(Platform::ChildProcess& runner, const std::string& name, int thread) const {
    const auto joined = [&] { return LogOf(name, thread).find(kTaskLoop) != std::string::npos; };
    WaitFor([&] { return joined() || runner.HasExited(); }, std::chrono::seconds(120));
    return joined();
  }

  // Lets the runner `name` (job thread `thread`) go on from each hold until it is held after its
  // log shows `logged`: before the request it logged, or a later one.
  bool HeldAfter(Platform::ChildProcess& runner, const std::string& name, int thread, const std::string& logged) {
    return WaitFor([&] {
      if (!ProcessStopped(runner.Id())) return false;
      if (LogOf(name, thread).find(logged) != std::string::npos) return true;
      ::kill(runner.Id(), SIGCONT);
      return false;
    }, std::chrono::seconds(120));
  }

  // HeldAfter one of `logged`, or the runner waits for the start lock (its log shows the read that
  // takes it, and it is not held), which another start of job thread 0 holds while it is held in
  // its start.
  bool HeldAfterOrWaitingForTheStartLock(Platform::ChildProcess& runner, const std::string& name, int thread,
                                         const std::vector<std::string>& logged) {
    return WaitFor([&] {
      const std::string log = LogOf(name, thread);
      if (!ProcessStopped(runner.Id())) return log.find(kStartLock) != std::string::npos;
      for (const std::string& text : logged) {
        if (log.find(text) != std::string::npos) return true;
      }
      ::kill(runner.Id(), SIGCONT);
      return false;
    }, std::chrono::seconds(120));
  }

  // Lets each runner go on each time it is held, until all have ended.
  static void ReleaseUntilEnded(const std::vector<Platform::ChildProcess*>& runners) {
    EXPECT_TRUE(WaitFor([&] {
      bool ended = true;
      for (Platform::ChildProcess* runner : runners) {
        if (ProcessStopped(runner->Id())) ::kill(runner->Id(), SIGCONT);
        ended = runner->HasExited() && ended;
      }
      return ended;
    }, std::chrono::seconds(120)));
    for (Platform::ChildProcess* runner : runners) EXPECT_EQ(runner->ExitCode(), 0);
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
};

}  // namespace Kelvarin::Testing
