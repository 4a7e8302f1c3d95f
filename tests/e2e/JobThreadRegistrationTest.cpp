// A job thread works on its run as one process: a second process of a job thread number that is
// registered on the run is refused before it registers or touches a task, also when both start at
// the same moment (two starts of job thread 0 meet at the start's lock, and the second is refused
// on what the first wrote); and job thread 0 is registered in the transaction that starts or takes
// up the run, so that no other thread sees it registered beside a run it has not yet made or reset.

#include "tests/e2e/JobStartFixture.h"

namespace Kelvarin::Testing {
namespace {

constexpr char kThreadRowRemoval[] = "Delete from kvrepo.kv_wrk_job_thread";
// A job thread's registration, and the removal of its row as it leaves; for a thread other than 0
// also each look for the run it waits for. (A start's other requests that name the thread rows,
// such as its guarded writes, come after its registration, in its transaction.)
const std::vector<std::string> kThreadRowRequests{JobStartFixture::kRegistration, kThreadRowRemoval,
                                                  "from kvrepo.kv_wrk_job_run as jr"};

class JobThreadRegistrationTest : public JobStartFixture {
 protected:
  // The run, wherever it is, completed with every task once, and no thread row left.
  void ExpectTheRunCompletedWithEachTaskOnce(int restarts) {
    const std::string job = std::to_string(job_);
    EXPECT_EQ(fixture_.Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run WHERE wjr_job_key = " + job +
                             " UNION ALL SELECT 'log ' || wjr_status, wjr_restart FROM kv_wrk_job_log WHERE "
                             "wjr_job_key = " + job),
              (Rows{{"log C", std::to_string(restarts)}}));
    const std::string restart = std::to_string(restarts);
    EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status, wtr_restart FROM kv_wrk_task_run UNION ALL "
                             "SELECT wtr_name, 'log ' || wtr_run_status, wtr_restart FROM kv_wrk_task_log ORDER BY 1"),
              (Rows{{"EXTRACT", "log C", restart}, {"LOAD", "log C", restart}, {"REPORT", "log C", restart}}));
    EXPECT_EQ(fixture_.Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
              (Rows{{"EXTRACT", "1"}, {"LOAD", "1"}, {"REPORT", "1"}}));
    EXPECT_EQ(ThreadRows(), "0");
  }
};

// Two processes of one job thread number, of a NEW start or a RESTART.
struct StartedTwice {
  std::string name;
  std::string flag;
  int thread = 0;
  std::string refusal;  // what the second is refused with
  friend void PrintTo(const StartedTwice& c, std::ostream* out) { *out << c.name; }
};

class JobThreadStartedTwiceTest : public JobThreadRegistrationTest,
                                  public ::testing::WithParamInterface<StartedTwice> {};

// The first process goes as far as its registration, past its reads: a thread other than 0 has
// found the run running with thread 0 beside it; thread 0 has found the run it starts or takes up,
// in its transaction. The second goes as far too, having found the run as it was before either
// registered, or, a thread 0, waits for the first's start lock. The first is registered, then the
// second comes.
TEST_P(JobThreadStartedTwiceTest, OnlyOneIsRegisteredAndWorksTheOtherIsRefusedAndTouchesNothing) {
  const StartedTwice& c = GetParam();
  const bool restart = c.flag == "RESTART";
  if (restart) FailTheFirstRun();
  if (HasFatalFailure()) return;

  // A thread other than 0 needs the run taken up: thread 0 does that and is held before it claims
  // anything, so that the run waits for the thread under test.
  Runner thread0;
  if (c.thread != 0) {
    thread0 = Start(0, c.flag, "thread0", {kTaskScan});
    ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread0->Id()); }));
  }
  // Each process held at its registration; a thread other than 0 is let go on from each look for
  // the run before it.
  Runner first = Start(c.thread, c.flag, "first", kThreadRowRequests);
  ASSERT_TRUE(HeldAfter(*first, "first", c.thread, kRegistration));
  Runner second = Start(c.thread, c.flag, "second", kThreadRowRequests);
  ASSERT_TRUE(HeldAfterOrWaitingForTheStartLock(*second, "second", c.thread, {kRegistration}));
  // The first is registered; it is held again before it removes its row, so that the row stays.
  ::kill(first->Id(), SIGCONT);
  ASSERT_TRUE(WaitFor([&] { return ThreadRows("wjt_thread = " + std::to_string(c.thread)) == "1"; }));
  // Refused, it ends; registered, it would go to work and be held again before it removes its row.
  ASSERT_TRUE(WaitFor([&] {
    if (second->HasExited()) return true;
    if (!ProcessStopped(second->Id())) return false;
    if (LogOf("second", c.thread).find(kThreadRowRemoval) != std::string::npos) return true;
    ::kill(second->Id(), SIGCONT);
    return false;
  }, std::chrono::seconds(120)));
  ASSERT_TRUE(second->HasExited()) << LogOf("second", c.thread);
  EXPECT_EQ(second->ExitCode(), 0);

  EXPECT_NE(fixture_.LogText("seconderr.txt")
                .find(c.refusal + "\nJob " + (restart ? "restart" : "initialization") + " failed for job " + kJob),
            std::string::npos)
      << fixture_.LogText("seconderr.txt");
  EXPECT_NE(LogOf("second", c.thread).find(c.refusal), std::string::npos);
  EXPECT_EQ(LogOf("second", c.thread).find("Processing task"), std::string::npos);
  // Its lines end with a closing line of their own: in the log of a job thread that died, a
  // refused start's lines come last.
  EXPECT_TRUE(LogOf("second", c.thread).ends_with(" Varnholt closing down after a refused start\n"))
      << LogOf("second", c.thread);
  EXPECT_EQ(fixture_.Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + c.refusal + "'"),
            (Rows{{"F"}}));
  // Registered are thread 0 and the first process, never the second.
  EXPECT_EQ(ThreadRows(), c.thread == 0 ? "1" : "2");

  std::vector<Platform::ChildProcess*> runners{first.get()};
  if (thread0) runners.push_back(thread0.get());
  ReleaseUntilEnded(runners);
  ExpectTheRunCompletedWithEachTaskOnce(restart ? 1 : 0);
  EXPECT_EQ(fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'B' ORDER BY rowid"),
            restart ? (Rows{{"Job Twice sequence 1 Started."}, {"Job Twice sequence 1 Restarted."}})
                    : (Rows{{"Job Twice sequence 1 Started."}}));
}

// A NEW start's thread 0 finds the run that the first made: the run is refused before the thread.
INSTANTIATE_TEST_SUITE_P(
    Starts, JobThreadStartedTwiceTest,
    ::testing::Values(
        StartedTwice{"NewThread0", "NEW", 0, "Job Twice is already running."},
        StartedTwice{"NewThread1", "NEW", 1, "Job thread 1 of job Twice, sequence 1, is already running."},
        StartedTwice{"RestartThread0", "RESTART", 0, "Job thread 0 of job Twice, sequence 1, is already running."},
        StartedTwice{"RestartThread1", "RESTART", 1, "Job thread 1 of job Twice, sequence 1, is already running."}),
    [](const ::testing::TestParamInfo<StartedTwice>& info) { return info.param.name; });

// Job thread 0 held inside its start's transaction, after its registration.
struct HeldInTransaction {
  std::string name;
  std::string flag;
  std::string request;  // a request of the transaction after the registration, on kv_wrk_task_run
  friend void PrintTo(const HeldInTransaction& c, std::ostream* out) { *out << c.name; }
};

class ThreadZeroRegistrationTest : public JobThreadRegistrationTest,
                                   public ::testing::WithParamInterface<HeldInTransaction> {};

// Until thread 0's transaction is committed, its row is not there for thread 1 to see. A row
// registered before the transaction would let thread 1 go to work on a run that dead threads left
// "R", before thread 0 puts its failed tasks back, and would stay behind when the transaction
// fails.
TEST_P(ThreadZeroRegistrationTest, ThreadZeroIsRegisteredOnlyWithTheRunItStartsOrTakesUp) {
  const HeldInTransaction& c = GetParam();
  const bool restart = c.flag == "RESTART";
  if (restart) {
    FailTheFirstRun();
    if (HasFatalFailure()) return;
    // As a run stays whose job threads all died, once the README's recovery is done.
    fixture_.Query("UPDATE kv_wrk_job_run SET wjr_status = 'R'");
  }
  const std::string waiting = "Secondary thread still waiting for start";
  Runner thread1 = Start(1, c.flag, "thread1");
  ASSERT_TRUE(WaitFor([&] { return LogOf("thread1", 1).find(waiting) != std::string::npos; }));
  Runner thread0 = Start(0, c.flag, "thread0", {"kvrepo.kv_wrk_task_run"});
  ASSERT_TRUE(HeldAfter(*thread0, "thread0", 0, c.request));

  EXPECT_EQ(ThreadRows(), "0");
  // Thread 1 looks once more while thread 0 is held, and waits on.
  auto looks = [&] {
    const std::string log = LogOf("thread1", 1);
    std::size_t count = 0;
    for (std::size_t at = log.find(waiting); at != std::string::npos; at = log.find(waiting, at + 1)) ++count;
    return count;
  };
  const std::size_t looksBefore = looks();
  const std::string going = "Secondary thread okay to go";
  ASSERT_TRUE(WaitFor([&] { return looks() > looksBefore || LogOf("thread1", 1).find(going) != std::string::npos; }));
  EXPECT_EQ(LogOf("thread1", 1).find(going), std::string::npos) << "thread 1 went to work before thread 0's start";

  // Thread 0 goes on to its first look for a task, where it waits for thread 1 to join.
  ASSERT_TRUE(HeldAfter(*thread0, "thread0", 0, kTaskLoop));
  ASSERT_TRUE(Joined(*thread1, "thread1", 1)) << LogOf("thread1", 1);
  ReleaseUntilEnded({thread0.get(), thread1.get()});
  ExpectTheRunCompletedWithEachTaskOnce(restart ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ThreadZeroRegistrationTest,
    ::testing::Values(HeldInTransaction{"New", "NEW", "Insert into kvrepo.kv_wrk_task_run"},
                      HeldInTransaction{"RestartOfARunWhoseThreadsDied", "RESTART", "Set wtr_started = NULL"}),
    [](const ::testing::TestParamInfo<HeldInTransaction>& info) { return info.param.name; });

// The data source of a job thread whose registration writes its row and cannot count it.
constexpr char kUncounted[] = "uncounted";
constexpr char kUncountedRegistration[] =
    "match contains Insert into kvrepo.kv_wrk_job_thread\nengine\nrowcountfails HY000 0 Count lost\nend\n";
// As standard error shows it, a line break written out.
constexpr char kRegistrationUncounted[] =
    "Attempt to create thread record (JN0033) has failed!\\nThe rows it wrote could not be counted: ";

class UncountedRegistrationTest : public JobThreadRegistrationTest {
 protected:
  void SetUp() override {
    JobThreadRegistrationTest::SetUp();
    fixture_.AddAnsweringDataSource(kUncounted, kUncountedRegistration);
  }

  // Job thread 0 of a NEW start held at its first look for a task (on `threadZeroSource`) while
  // job thread 1 registers (also held there once registered), its count read or not: the thread 1
  // that cannot count its registration has ended on it, its row taken back with it.
  void StartBothThreads(bool counted, Runner& thread0, Runner& thread1,
                        const std::string& threadZeroSource = "kvrepo") {
    thread0 = Start(0, "NEW", "thread0", {kTaskScan}, 1, threadZeroSource);
    ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread0->Id()); }, std::chrono::seconds(120)));
    thread1 = Start(1, "NEW", "thread1", {kTaskScan}, 1, counted ? "kvrepo" : kUncounted);
    if (counted) {
      ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread1->Id()); }, std::chrono::seconds(120)));
      ASSERT_EQ(ThreadRows("wjt_thread = 1"), "1");
      return;
    }
    ASSERT_EQ(thread1->Wait(120000), Platform::WaitResult::Exited);
    EXPECT_NE(fixture_.LogText("thread1err.txt").find(kRegistrationUncounted), std::string::npos)
        << fixture_.LogText("thread1err.txt");
    EXPECT_NE(LogOf("thread1", 1).find("Count lost"), std::string::npos) << LogOf("thread1", 1);
    EXPECT_EQ(ThreadRows("wjt_thread = 1"), "0");
  }

  Rows RunOf(int sequence) {
    const std::string where = " WHERE wjr_sequence = " + std::to_string(sequence);
    return fixture_.Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run" + where +
                          " UNION ALL SELECT 'log ' || wjr_status, wjr_restart FROM kv_wrk_job_log" + where);
  }
};

// What comes after job thread 1's registration: its count read (the control) or not, and the start
// that follows the failed run.
struct AfterTheRegistration {
  std::string name;
  bool counted;
  std::string next;  // "RESTART" of the failed run, or "NEW" of the next sequence
  friend void PrintTo(const AfterTheRegistration& c, std::ostream* out) { *out << c.name; }
};

class RegistrationBeforeAFailedRunTest : public UncountedRegistrationTest,
                                         public ::testing::WithParamInterface<AfterTheRegistration> {};

// The run fails (EXTRACT fails) with no row of thread 1 left on it, so that it is nobody's: the next
// RESTART takes it up and completes it, or the next sequence's NEW start gives it up and runs. Left,
// the row refused the one and blocked the other until an operator removed it.
TEST_P(RegistrationBeforeAFailedRunTest, NoRowOfTheThreadIsLeftToHoldTheRun) {
  const AfterTheRegistration& c = GetParam();
  DefineProcedure("EXTRACT", "-2");
  Runner thread0, thread1;
  StartBothThreads(c.counted, thread0, thread1);
  if (HasFatalFailure()) return;
  ReleaseUntilEnded({thread0.get(), thread1.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}})) << LogOf("thread0", 0);
  EXPECT_EQ(ThreadRows(), "0");

  DefineProcedure("EXTRACT", "1");
  const bool restart = c.next == "RESTART";
  Runner next = Start(0, c.next, "next", {}, restart ? 1 : 2);
  ReleaseUntilEnded({next.get()});
  if (restart) {
    EXPECT_EQ(RunOf(1), (Rows{{"log C", "1"}})) << LogOf("next", 0);
  } else {
    EXPECT_EQ(RunOf(1), (Rows{{"log G", "0"}})) << LogOf("next", 0);
    EXPECT_EQ(RunOf(2), (Rows{{"log C", "0"}}));
  }
  EXPECT_EQ(ThreadRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RegistrationBeforeAFailedRunTest,
    ::testing::Values(AfterTheRegistration{"UncountedThenRestart", false, "RESTART"},
                      AfterTheRegistration{"UncountedThenNextSequence", false, "NEW"},
                      AfterTheRegistration{"CountedThenRestart", true, "RESTART"}),
    [](const auto& info) { return info.param.name; });

class RegistrationBeforeAFailureTest : public UncountedRegistrationTest,
                                       public ::testing::WithParamInterface<bool> {};

// Job thread 0 fails at its first claim after job thread 1's registration. Beside a registered
// thread 1 (the control) it leaves the run to it, which finishes it. Beside no row of thread 1, it
// is the run's last thread: it keeps its row and says so, instead of leaving the run running with
// no thread, which a leftover row of thread 1 would have let it do.
TEST_P(RegistrationBeforeAFailureTest, ThreadZeroLeavesTheRunOnlyToARegisteredThread) {
  const bool counted = GetParam();
  fixture_.AddAnsweringDataSource("claimfails", "match contains " + std::string(kClaim) +
                                                    "\nerror 42000 3706 Scripted failure\nend\n");
  Runner thread0, thread1;
  StartBothThreads(counted, thread0, thread1, "claimfails");
  if (HasFatalFailure()) return;
  ReleaseUntilEnded({thread0.get()});
  const std::string kept = "Job Twice sequence 1 is not finished, and job thread 0 cannot leave it to another";
  EXPECT_EQ(LogOf("thread0", 0).find(kept) != std::string::npos, !counted) << LogOf("thread0", 0);
  EXPECT_EQ(ThreadRows("wjt_thread = 0"), counted ? "0" : "1");
  if (!counted) {
    EXPECT_EQ(RunOf(1), (Rows{{"R", "0"}}));
    EXPECT_EQ(ThreadRows(), "1");
    return;
  }
  ReleaseUntilEnded({thread1.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"log C", "0"}})) << LogOf("thread1", 1);
  EXPECT_EQ(ThreadRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(ThreadOne, RegistrationBeforeAFailureTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Registered" : "Uncounted"; });

// A registration of job thread 1 that is committed, after which its connection cannot be switched
// back to autocommit (the driver refuses it, KV_TDLITE_FAIL_CALL), or can (the control).
struct CommittedRegistration {
  std::string name;
  std::string flag;
  bool switchFails;
  friend void PrintTo(const CommittedRegistration& c, std::ostream* out) { *out << c.name; }
};

class RegistrationBeforeALostConnectionTest : public JobThreadRegistrationTest,
                                              public ::testing::WithParamInterface<CommittedRegistration> {};

// Without its connection thread 1 can neither work on the run nor leave it: it ends, its row left,
// and says so as thread 0 does, in its log and an audit row, for the README's recovery. The run
// goes on with thread 0, which completes it beside that row. The control goes to work and says
// nothing of it.
TEST_P(RegistrationBeforeALostConnectionTest, TheThreadSaysItsRowStays) {
  const CommittedRegistration& c = GetParam();
  const bool restart = c.flag == "RESTART";
  if (restart) FailTheFirstRun();
  if (HasFatalFailure()) return;
  Runner thread0 = Start(0, c.flag, "thread0", {kTaskScan});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread0->Id()); }, std::chrono::seconds(120)));
  std::vector<std::string> environment;
  if (c.switchFails) environment.push_back("KV_TDLITE_FAIL_CALL=autocommit-on");
  Runner thread1 = Start(1, c.flag, "thread1", {kTaskScan}, 1, "kvrepo", environment);
  // Registered, the control is held at its first look for a task.
  ASSERT_TRUE(WaitFor([&] { return thread1->HasExited() || ProcessStopped(thread1->Id()); },
                      std::chrono::seconds(120)));
  EXPECT_EQ(thread1->HasExited(), c.switchFails) << LogOf("thread1", 1);
  EXPECT_EQ(ThreadRows("wjt_thread = 1"), "1");

  const std::string lost =
      "Attempt to switch autocommit back on after committing the transaction to register the job thread has failed! "
      "Its connection was closed.";
  const std::string stays =
      "Job Twice sequence 1 is not finished, and job thread 1 cannot leave it to another: its row stays in "
      "kv_wrk_job_thread until the run is recovered.";
  const std::string log = LogOf("thread1", 1);
  EXPECT_EQ(log.find(lost) != std::string::npos, c.switchFails) << log;
  EXPECT_EQ(log.find(stays) != std::string::npos, c.switchFails) << log;
  EXPECT_EQ(fixture_.Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + stays + "'"),
            c.switchFails ? (Rows{{"W"}}) : Rows{});
  if (c.switchFails) {
    EXPECT_NE(fixture_.LogText("thread1err.txt")
                  .find(std::string("Job ") + (restart ? "restart" : "initialization") + " failed for job Twice"),
              std::string::npos)
        << fixture_.LogText("thread1err.txt");
  }

  ReleaseUntilEnded({thread0.get(), thread1.get()});
  EXPECT_EQ(ThreadRows("wjt_thread = 1"), c.switchFails ? "1" : "0");
  // The README's recovery of a run in the logs: the row is removed.
  fixture_.Query("DELETE FROM kv_wrk_job_thread WHERE wjt_thread = 1");
  ExpectTheRunCompletedWithEachTaskOnce(restart ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    ThreadOne, RegistrationBeforeALostConnectionTest,
    ::testing::Values(CommittedRegistration{"NewSwitchFails", "NEW", true},
                      CommittedRegistration{"NewSwitchSucceeds", "NEW", false},
                      CommittedRegistration{"RestartSwitchFails", "RESTART", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
