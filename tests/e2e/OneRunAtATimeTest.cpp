// One run of a job at a time, whatever starts at once: of two starts of job thread 0, NEW or
// RESTART, of one sequence or two, at most one takes up or makes a run, and the other does exactly
// what it would have done had it started once the first had finished its start (blocked behind
// the run, or finding its failed run given up), changing nothing else. A job thread whose run is
// gone when it finishes does not report it completed, and warns unless another thread closed it.

#include "tests/e2e/JobStartFixture.h"

namespace Kelvarin::Testing {
namespace {

// The first write of a NEW start that gives up a failed run, before its registration.
constexpr char kGiveUp[] = "Set wjr_status = 'G'";
// The read of the data-warehouse connection, a job thread's last request before its start.
constexpr char kBeforeStart[] = "kv_dbc_connect";
// The NEW start's new start time of the job, after its run was made.
constexpr char kNewStartTime[] = "wjc_start_after";

struct JobStart {
  std::string flag;
  int sequence = 1;
};

class OneRunAtATimeTest : public JobStartFixture {
 protected:
  // Sequence 1 failed before the starts when one of them restarts it.
  void Prepare(const JobStart& a, const JobStart& b) {
    if (a.flag == "RESTART" || b.flag == "RESTART") FailTheFirstRun();
  }

  // With `first` run to its end and `second` (its output named after `secondName`) ended as if it
  // had started once `first` had finished its start: the runs, the tasks, the audit rows and the
  // control row. `sequenceOneFailed` when sequence 1 failed before the starts.
  void ExpectSecondActedAfterFirst(const JobStart& first, const JobStart& second, const std::string& secondName,
                                   bool sequenceOneFailed) {
    const bool blocked = second.flag == "NEW";
    const std::string refusal = blocked ? "Job Twice already has a running sequence. Job Blocked until current job completes."
                                        : "Job Twice Sequence 1 could not restart. Not running";
    const std::string output = fixture_.LogText(secondName + "err.txt");
    EXPECT_NE(output.find(refusal + "\nJob " + (blocked ? "initialization" : "restart") + " failed for job Twice"),
              std::string::npos)
        << output;
    EXPECT_EQ(fixture_.Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + refusal + "'"),
              (Rows{{blocked ? "W" : "F"}}));

    // The first's run completed, each task once; a failed run that a NEW start found was given up.
    const std::string sequence = std::to_string(first.sequence);
    const std::string restarts = first.flag == "RESTART" ? "1" : "0";
    Rows runs{{sequence, "log C", restarts}};
    if (sequenceOneFailed && first.flag == "NEW") runs.insert(runs.begin(), {"1", "log G", "0"});
    EXPECT_EQ(fixture_.Query("SELECT wjr_sequence, wjr_status, wjr_restart FROM kv_wrk_job_run UNION ALL SELECT "
                             "wjr_sequence, 'log ' || wjr_status, wjr_restart FROM kv_wrk_job_log ORDER BY 1"),
              runs);
    EXPECT_EQ(fixture_.Query("SELECT count(*) FROM kv_wrk_task_run"), (Rows{{"0"}}));
    EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status, wtr_restart FROM kv_wrk_task_log WHERE wtr_sequence = " +
                             sequence + " ORDER BY 1"),
              (Rows{{"EXTRACT", "C", restarts}, {"LOAD", "C", restarts}, {"REPORT", "C", restarts}}));
    EXPECT_EQ(fixture_.Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
              (Rows{{"EXTRACT", "1"}, {"LOAD", "1"}, {"REPORT", "1"}}));
    EXPECT_EQ(ThreadRows(), "0");
    Rows starts;
    if (sequenceOneFailed) starts.push_back({"Job Twice sequence 1 Started."});
    starts.push_back({"Job Twice sequence " + sequence + (first.flag == "RESTART" ? " Restarted." : " Started.")});
    EXPECT_EQ(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'B' ORDER BY rowid"), starts);
    // The finished run released the job that the second start blocked.
    EXPECT_EQ(fixture_.Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{"W"}}));
  }

  // The control row while the first start's thread is held at its first claim, its start done:
  // blocked by the second start when that was a NEW one.
  void ExpectControlStatusWhileFirstRuns(const JobStart& second) {
    EXPECT_EQ(fixture_.Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{second.flag == "NEW" ? "B" : "W"}}));
  }

  // The second start has ended; held again, it would have gone on to work on a run of its own.
  void ExpectEnded(Platform::ChildProcess& second) {
    ASSERT_TRUE(WaitFor([&] { return second.HasExited() || ProcessStopped(second.Id()); },
                        std::chrono::seconds(120)));
    ASSERT_TRUE(second.HasExited()) << LogOf("second", 0);
    EXPECT_EQ(second.ExitCode(), 0);
  }
};

// Two starts, the first of which gets to its registration first.
struct HeldStarts {
  std::string name;
  JobStart first;
  JobStart second;
  // The second is let go once the first has written its start's audit row; else both at once.
  bool secondAfterFirstStarted = false;
  friend void PrintTo(const HeldStarts& c, std::ostream* out) { *out << c.name; }
};

class HeldStartsTest : public OneRunAtATimeTest, public ::testing::WithParamInterface<HeldStarts> {};

// Each start is held before its first write (the giving up of a failed run, or its registration),
// past its reads; the first holds the start lock, and the second then waits for it (or, were its
// reads made before it, is held there too). Both are let go together, or the second once the
// first's start is written.
TEST_P(HeldStartsTest, TheSecondStartActsAsIfItCameOnceTheFirstHadStarted) {
  const HeldStarts& c = GetParam();
  Prepare(c.first, c.second);
  if (HasFatalFailure()) return;

  // Each is held again before it writes the job's new start time and at its first claim of a task.
  const std::vector<std::string> holds{kGiveUp, kRegistration, kNewStartTime, kClaim};
  Runner first = Start(0, c.first.flag, "first", holds, c.first.sequence);
  ASSERT_TRUE(HeldAfter(*first, "first", 0, kRegistration));
  Runner second = Start(0, c.second.flag, "second", holds, c.second.sequence);
  ASSERT_TRUE(HeldAfterOrWaitingForTheStartLock(*second, "second", 0, {kGiveUp, kRegistration}));

  ::kill(first->Id(), SIGCONT);
  if (c.secondAfterFirstStarted) {
    const std::string started = "Job Twice sequence " + std::to_string(c.first.sequence) +
                                (c.first.flag == "RESTART" ? " Restarted." : " Started.");
    ASSERT_TRUE(WaitFor([&] {
      return !fixture_.Query("SELECT 1 FROM kv_wrk_audit_log WHERE wa_message = '" + started + "'").empty();
    }, std::chrono::seconds(120))) << LogOf("first", 0);
  }
  if (!second->HasExited()) ::kill(second->Id(), SIGCONT);
  ExpectEnded(*second);
  if (HasFatalFailure()) return;

  // The first writes the job's new start time only now, after the second blocked the job.
  ASSERT_TRUE(HeldAfter(*first, "first", 0, kClaim));
  ExpectControlStatusWhileFirstRuns(c.second);
  ReleaseUntilEnded({first.get()});
  ExpectSecondActedAfterFirst(c.first, c.second, "second", c.first.flag == "RESTART" || c.second.flag == "RESTART");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HeldStartsTest,
    ::testing::Values(HeldStarts{"NewOfSequence1AndNewOfSequence2", {"NEW", 1}, {"NEW", 2}},
                      HeldStarts{"RestartOfSequence1AndNewOfSequence2", {"RESTART", 1}, {"NEW", 2}},
                      HeldStarts{"NewOfSequence2LetGoOnceSequence1IsRestarted", {"RESTART", 1}, {"NEW", 2}, true},
                      HeldStarts{"NewOfSequence2AndRestartOfSequence1", {"NEW", 2}, {"RESTART", 1}}),
    [](const ::testing::TestParamInfo<HeldStarts>& info) { return info.param.name; });

// Two starts at once, neither held in its start.
struct StartsAtOnce {
  std::string name;
  JobStart a;
  JobStart b;
  friend void PrintTo(const StartsAtOnce& c, std::ostream* out) { *out << c.name; }
};

class StartsAtOnceTest : public OneRunAtATimeTest, public ::testing::WithParamInterface<StartsAtOnce> {};

// Both are held at their last request before their starts, once logged on, and let go together.
// Whichever comes first makes or takes up its run and is held at its first claim of a task; the
// other ends as if it had started once the first had finished its start.
TEST_P(StartsAtOnceTest, OneMakesItsRunAndTheOtherActsAsIfItCameLater) {
  const StartsAtOnce& c = GetParam();
  Prepare(c.a, c.b);
  if (HasFatalFailure()) return;

  Runner a = Start(0, c.a.flag, "a", {kBeforeStart, kClaim}, c.a.sequence);
  Runner b = Start(0, c.b.flag, "b", {kBeforeStart, kClaim}, c.b.sequence);
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(a->Id()) && ProcessStopped(b->Id()); }));
  ::kill(a->Id(), SIGCONT);
  ::kill(b->Id(), SIGCONT);
  ASSERT_TRUE(WaitFor([&] {
    return (ProcessStopped(a->Id()) || a->HasExited()) && (ProcessStopped(b->Id()) || b->HasExited());
  }, std::chrono::seconds(120)));
  ASSERT_NE(a->HasExited(), b->HasExited()) << LogOf("a", 0) << LogOf("b", 0);
  const bool aFirst = b->HasExited();
  Platform::ChildProcess& first = aFirst ? *a : *b;
  EXPECT_EQ((aFirst ? b : a)->ExitCode(), 0);

  ExpectControlStatusWhileFirstRuns(aFirst ? c.b : c.a);
  ReleaseUntilEnded({&first});
  ExpectSecondActedAfterFirst(aFirst ? c.a : c.b, aFirst ? c.b : c.a, aFirst ? "b" : "a",
                              c.a.flag == "RESTART" || c.b.flag == "RESTART");
}

INSTANTIATE_TEST_SUITE_P(Starts, StartsAtOnceTest,
                         ::testing::Values(StartsAtOnce{"NewOfSequences1And2", {"NEW", 1}, {"NEW", 2}},
                                           StartsAtOnce{"RestartOfSequence1AndNewOfSequence2", {"RESTART", 1},
                                                        {"NEW", 2}}),
                         [](const ::testing::TestParamInfo<StartsAtOnce>& info) { return info.param.name; });

// Where the job thread is held while an operator removes its run: before the request that holds
// `request`, once its log shows `logged`.
struct RunRemoved {
  std::string name;
  std::string request;
  std::string logged;
  std::string tasksRun;  // the rows of task_runs by then
  friend void PrintTo(const RunRemoved& c, std::ostream* out) { *out << c.name; }
};

class RunRemovedTest : public OneRunAtATimeTest, public ::testing::WithParamInterface<RunRemoved> {};

// An operator removes the run while its job thread is held: at its first look for a task it finds
// nothing left to run, at its election nothing to close; either way it says that its run was not
// there to complete.
TEST_P(RunRemovedTest, AThreadWhoseRunIsGoneDoesNotReportItCompleted) {
  const RunRemoved& c = GetParam();
  Runner runner = Start(0, "NEW", "first", {c.request});
  ASSERT_TRUE(HeldAfter(*runner, "first", 0, c.logged));
  fixture_.Query("DELETE FROM kv_wrk_job_run");
  fixture_.Query("DELETE FROM kv_wrk_task_run");
  ReleaseUntilEnded({runner.get()});

  const std::string gone = "Job Twice sequence 1 was not there to complete: its run was given up or removed.";
  const std::string log = LogOf("first", 0);
  EXPECT_NE(log.find(gone), std::string::npos) << log;
  EXPECT_EQ(log.find("Completed okay"), std::string::npos) << log;
  EXPECT_EQ(fixture_.Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + gone + "'"),
            (Rows{{"W"}}));
  EXPECT_EQ(fixture_.Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_message LIKE '%Completed.%'"),
            (Rows{{"0"}}));
  EXPECT_EQ(ThreadRows(), "0");
  EXPECT_EQ(fixture_.Query("SELECT count(*) FROM task_runs"), (Rows{{c.tasksRun}}));
}

INSTANTIATE_TEST_SUITE_P(
    Held, RunRemovedTest,
    ::testing::Values(RunRemoved{"AtItsFirstLookForATask", JobStartFixture::kTaskScan, JobStartFixture::kTaskLoop,
                                 "0"},
                      RunRemoved{"AtItsElection", "wjr_elapsed_hh = 9999", "wjr_elapsed_hh = 9999", "3"}),
    [](const ::testing::TestParamInfo<RunRemoved>& info) { return info.param.name; });

// Job thread 1 is held at its first look for a task until thread 0 has run every task and closed
// the run: it finds the run closed by another thread, which is no warning. Thread 0 is held at its
// first look too, until thread 1 has joined the run.
TEST_F(OneRunAtATimeTest, AThreadWhoseRunAnotherThreadClosedLeavesWithoutAWarning) {
  Runner thread1 = Start(1, "NEW", "second", {kTaskScan});
  Runner thread0 = Start(0, "NEW", "first", {kTaskScan});
  ASSERT_TRUE(HeldAfter(*thread1, "second", 1, kTaskLoop));
  ReleaseUntilEnded({thread0.get()});
  ReleaseUntilEnded({thread1.get()});

  const std::string log = LogOf("second", 1);
  EXPECT_NE(log.find("Job Twice sequence 1 was closed by another job thread. This thread is terminating"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("not there to complete"), std::string::npos) << log;
  EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_status IN ('W', 'E', 'F')"),
            Rows{});
  EXPECT_EQ(fixture_.Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

}  // namespace
}  // namespace Kelvarin::Testing
