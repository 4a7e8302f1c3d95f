// A run has one owner at a time, and no thread leaves it unfinished: a job thread leaves its run only
// when a thread registered on it finishes it; a claim that cannot be read back fails its task and
// the thread goes on to the job's end, and a claim whose row another thread had taken is left to
// that thread; a RESTART does not take up a run that a registered thread still closes; and a start
// blocked behind a run stays blocked until no run of the job is left running. Each case is held at
// its moment by the test data source's driver, and the starts that follow come back to back.

#include <fstream>
#include <optional>
#include <tuple>

#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/Value.h"
#include "tests/e2e/JobStartFixture.h"

namespace Kelvarin::Testing {
namespace {

// The job's end, in the log of the thread that closes the run.
constexpr char kMovingLogs[] = "moving logs";
// The first request of a closer's move of its run to the logs.
constexpr char kMove[] = "Insert into kvrepo.kv_wrk_job_log";
// A closer's release of a start blocked behind its run (a NEW start sends it too).
constexpr char kRelease[] = "set wjc_status = 'W'";
// Why a read-back of a task's run row holding the object key "x1" fails.
constexpr char kUnreadable[] =
    "Attempt to scan target update status has failed (JN0112)!\n[tdlite][Teradata Database] Invalid character value "
    "for conversion: 'x1'.";

class RunOwnerTest : public JobStartFixture {
 protected:
  Rows Query(const std::string& sql) { return fixture_.Query(sql); }

  std::string TaskKey(const std::string& task) {
    return Query("SELECT wtc_task_key FROM kv_wrk_task_ctrl WHERE wtc_name = '" + task + "'")[0][0];
  }

  // The run of the sequence wherever it is: its status ("log C" in the logs) and restarts.
  Rows RunOf(int sequence) {
    const std::string where = " WHERE wjr_sequence = " + std::to_string(sequence);
    return Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run" + where +
                 " UNION ALL SELECT 'log ' || wjr_status, wjr_restart FROM kv_wrk_job_log" + where);
  }

  // The run's tasks in the run tables: name, run and audit status, return message.
  Rows TasksOf(int sequence) {
    return Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_run WHERE "
                 "wtr_sequence = " + std::to_string(sequence) + " ORDER BY wtr_order");
  }

  Rows ControlStatus() { return Query("SELECT wjc_status FROM kv_wrk_job_ctrl"); }

  // Job threads 0 and 1 of the sequence, thread 0 held at its first look for a task until thread 1
  // has joined the run, then both run to their ends.
  void RunBothThreads(const std::string& flag, int sequence) {
    const std::string name = flag + std::to_string(sequence) + "_";
    Runner thread0 = Start(0, flag, name + "0", {kTaskScan}, sequence);
    Runner thread1 = Start(1, flag, name + "1", {}, sequence);
    ASSERT_TRUE(WaitFor([&] { return thread0->HasExited() || ProcessStopped(thread0->Id()); },
                        std::chrono::seconds(120)));
    ASSERT_FALSE(thread0->HasExited()) << LogOf(name + "0", 0);
    ASSERT_TRUE(Joined(*thread1, name + "1", 1)) << LogOf(name + "1", 1);
    ReleaseUntilEnded({thread0.get(), thread1.get()});
  }

  // A start refused as the text says, on standard error before the start's failure and as an
  // audit row "F".
  void ExpectRestartRefused(const std::string& name, const std::string& refusal) {
    EXPECT_NE(fixture_.LogText(name + "err.txt").find(refusal + "\nJob restart failed for job Twice"),
              std::string::npos)
        << fixture_.LogText(name + "err.txt");
    EXPECT_EQ(Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + refusal + "'"), (Rows{{"F"}}));
  }
};

// Thread 1 has left the run, counting thread 0's claim of the last task as running ("still has
// running tasks"), when thread 0 finds that it cannot read its claim back: thread 0 fails the task
// like any other and goes on to the job's end, so that the run ends failed instead of running with
// no thread. Back to back, the next sequence gives it up and fails the same way, so does a RESTART
// of both threads, and once the row is mended a RESTART completes the run.
TEST_F(RunOwnerTest, AClaimThatTheLastThreadCannotReadBackEndsTheRunFailed) {
  const std::string objectKey = Query("SELECT wtc_obj_key FROM kv_wrk_task_ctrl WHERE wtc_name = 'REPORT'")[0][0];
  fixture_.Query("UPDATE kv_wrk_task_ctrl SET wtc_obj_key = 'x1' WHERE wtc_name = 'REPORT'");
  const std::string readBack = "wtr_obj_key from kvrepo.kv_wrk_task_run where wtr_job_key = " + std::to_string(job_) +
                               " and wtr_sequence = 1 and wtr_task_key = " + TaskKey("REPORT");
  // Thread 1 waits at its registration while thread 0 runs the job up to its claim of REPORT.
  Runner thread0 = Start(0, "NEW", "claimer", {readBack});
  Runner thread1 = Start(1, "NEW", "leaver", {kRegistration});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread0->Id()) && ProcessStopped(thread1->Id()); },
                      std::chrono::seconds(120)));
  ReleaseUntilEnded({thread1.get()});
  const std::string left = "Job Twice still has running tasks. This thread is terminating as no waiting tasks";
  ASSERT_NE(LogOf("leaver", 1).find(left), std::string::npos) << LogOf("leaver", 1);
  ReleaseUntilEnded({thread0.get()});

  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}})) << LogOf("claimer", 0);
  const Rows failedReport{{"EXTRACT", "C", "S", "done"}, {"LOAD", "C", "S", "done"}, {"REPORT", "E", "E", kUnreadable}};
  EXPECT_EQ(TasksOf(1), failedReport);
  EXPECT_EQ(ThreadRows(), "0");
  EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'F' AND wa_task_key = 0"),
            (Rows{{"Job Twice sequence 1 FAILED. "}}));
  EXPECT_NE(LogOf("claimer", 0).find("Job Twice FAILED"), std::string::npos);

  // The next sequence is not blocked: it gives the failed run up, and fails the same way.
  RunBothThreads("NEW", 2);
  EXPECT_EQ(RunOf(1), (Rows{{"log G", "0"}}));
  EXPECT_EQ(RunOf(2), (Rows{{"F", "0"}}));
  EXPECT_EQ(TasksOf(2), failedReport);
  EXPECT_EQ(ThreadRows(), "0");
  // Restarted as it is, the one waiting task fails again and the run ends failed again.
  RunBothThreads("RESTART", 2);
  EXPECT_EQ(RunOf(2), (Rows{{"F", "1"}}));
  EXPECT_EQ(ThreadRows(), "0");
  // Mended, it completes.
  fixture_.Query("UPDATE kv_wrk_task_run SET wtr_obj_key = " + objectKey + " WHERE wtr_name = 'REPORT'");
  RunBothThreads("RESTART", 2);
  EXPECT_EQ(RunOf(2), (Rows{{"log C", "2"}}));
  EXPECT_EQ(ThreadRows(), "0");
  EXPECT_EQ(Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"EXTRACT", "2"}, {"LOAD", "2"}, {"REPORT", "1"}}));
}

// Thread 0 is held before its claim of EXTRACT, which it read waiting, while thread 1 claims the
// task and runs it (held in its procedure); meanwhile the task's run row takes a value that no read
// can convert. Thread 0's claim finds the row taken and cannot read it back: the task is not its
// own, and it leaves it running for thread 1, which completes it.
TEST_F(RunOwnerTest, AClaimThatFindsItsTaskTakenAndCannotReadItBackLeavesItToItsClaimer) {
  Runner thread0 = Start(0, "NEW", "late", {kTaskScan, kClaim});
  ASSERT_TRUE(HeldAfter(*thread0, "late", 0, kClaim));
  Runner thread1 = Start(1, "NEW", "first", {"call kvrepo.EXTRACT("});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread1->Id()); }, std::chrono::seconds(120)));
  const std::string extract = " FROM kv_wrk_task_run WHERE wtr_name = 'EXTRACT'";
  ASSERT_EQ(Query("SELECT wtr_run_status, wtr_thread" + extract), (Rows{{"R", "1"}}));
  fixture_.Query("UPDATE kv_wrk_task_run SET wtr_obj_key = 'x1' WHERE wtr_name = 'EXTRACT'");

  // Thread 0 has failed to read the row back and gone on to its next look for a task.
  ASSERT_TRUE(HeldAfter(*thread0, "late", 0, "(JN0112)"));
  EXPECT_EQ(Query("SELECT wtr_run_status, wtr_thread, wtr_return_msg" + extract), (Rows{{"R", "1", "<NULL>"}}));
  ReleaseUntilEnded({thread0.get(), thread1.get()});

  EXPECT_EQ(RunOf(1), (Rows{{"log C", "0"}})) << LogOf("late", 0);
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_thread FROM kv_wrk_task_log WHERE wtr_name = 'EXTRACT'"),
            (Rows{{"EXTRACT", "C", "1"}}));
  EXPECT_EQ(Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"EXTRACT", "1"}, {"LOAD", "1"}, {"REPORT", "1"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

// Thread 0 has left the run to thread 1, which runs the last task, closes the run ("C") and is held
// before its move to the logs, when a RESTART of thread 0 comes: refused, as thread 1 is registered
// on the run, it changes nothing. Thread 1 then moves the run completed, and says so; a RESTART
// after it finds no run to restart.
TEST_F(RunOwnerTest, ARestartBesideAThreadThatClosesTheRunIsRefused) {
  Runner thread0 = Start(0, "NEW", "leaver", {kTaskScan});
  ASSERT_TRUE(HeldAfter(*thread0, "leaver", 0, kTaskLoop));
  Runner thread1 = Start(1, "NEW", "closer", {"call kvrepo.REPORT(", kMove});
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(thread1->Id()); }, std::chrono::seconds(120)));
  ReleaseUntilEnded({thread0.get()});
  ASSERT_NE(LogOf("leaver", 0).find("still has running tasks"), std::string::npos) << LogOf("leaver", 0);
  ASSERT_TRUE(HeldAfter(*thread1, "closer", 1, kMovingLogs));
  ASSERT_EQ(RunOf(1), (Rows{{"C", "0"}}));

  Runner restart = Start(0, "RESTART", "restart");
  ReleaseUntilEnded({restart.get()});
  ExpectRestartRefused("restart",
                       "Job Twice Sequence 1 could not restart. Its job thread 1 is registered on the run: it still "
                       "works on the run or closes it.");
  EXPECT_TRUE(LogOf("restart", 0).ends_with(" Varnholt closing down after a refused start\n")) << LogOf("restart", 0);
  EXPECT_EQ(LogOf("restart", 0).find("Completed okay"), std::string::npos);
  EXPECT_EQ(RunOf(1), (Rows{{"C", "0"}}));
  EXPECT_EQ(ThreadRows(), "1");

  ReleaseUntilEnded({thread1.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"log C", "0"}}));
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"EXTRACT", "C"}, {"LOAD", "C"}, {"REPORT", "C"}}));
  EXPECT_EQ(Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_status IN ('B', 'S') ORDER BY rowid"),
            (Rows{{"B", "Job Twice sequence 1 Started."}, {"S", "Job Twice sequence 1 Completed. "}}));
  EXPECT_NE(LogOf("closer", 1).find("Job Twice Completed okay"), std::string::npos);
  EXPECT_EQ(ThreadRows(), "0");

  Runner again = Start(0, "RESTART", "again");
  ReleaseUntilEnded({again.get()});
  ExpectRestartRefused("again", "Job Twice Sequence 1 could not restart. Not running");
  EXPECT_EQ(RunOf(1), (Rows{{"log C", "0"}}));
}

// The closer is held before its move to the logs when its run is changed under it, as an operator
// may set it running again or failed: the move, which takes only the run as its closer set it,
// moves nothing, and the run is never recorded in the logs as this close left it. The run is no
// longer this close's: its closer leaves it (its row removed), so that a RESTART takes it up and
// closes it.
class ChangedRunTest : public RunOwnerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ChangedRunTest, ACloserMovesOnlyTheRunAsItClosedItAndLeavesAChangedOneToARestart) {
  const std::string status = GetParam();
  Runner closer = Start(0, "NEW", "closer", {kMove});
  ASSERT_TRUE(HeldAfter(*closer, "closer", 0, kMovingLogs));
  fixture_.Query("UPDATE kv_wrk_job_run SET wjr_status = '" + status + "'");
  ReleaseUntilEnded({closer.get()});

  EXPECT_EQ(RunOf(1), (Rows{{status, "0"}})) << LogOf("closer", 0);
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_task_log"), (Rows{{"0"}}));
  EXPECT_EQ(Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = 'Job Twice sequence 1 is no longer the "
                  "run this thread closed: it was not moved to the logs.'"),
            (Rows{{"E"}}));
  EXPECT_EQ(LogOf("closer", 0).find("is not finished"), std::string::npos) << LogOf("closer", 0);
  EXPECT_EQ(ThreadRows(), "0");

  Runner restart = Start(0, "RESTART", "restart");
  ReleaseUntilEnded({restart.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"log C", "1"}})) << LogOf("restart", 0);
  EXPECT_EQ(Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"EXTRACT", "1"}, {"LOAD", "1"}, {"REPORT", "1"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(Statuses, ChangedRunTest, ::testing::Values("R", "F"),
                         [](const auto& info) { return info.param == "R" ? "SetRunning" : "SetFailed"; });

// Where the closer of a failed run is held after its election: before the request that holds
// `request`.
struct HeldClose {
  std::string name;
  std::string request;
  friend void PrintTo(const HeldClose& held, std::ostream* out) { *out << held.name; }
};

class FailedRunCloserTest : public RunOwnerTest, public ::testing::WithParamInterface<HeldClose> {};

// The closer of a failed sequence 1 is held after its election has set the run "F", before its
// elapsed-time update, its audit row or its control row, when both job threads of a NEW start of
// sequence 2 come: the run is still its closer's, and the start is blocked behind it as behind a
// running one, giving nothing up. Once the closer has written its rows and left, the job is let
// go; sequence 2, started again, gives the failed run up and completes, so that the job's last
// status and its last audit rows are sequence 2's.
TEST_P(FailedRunCloserTest, ANewStartWaitsBehindAFailedRunWhileItsCloserIsOnIt) {
  DefineProcedure("EXTRACT", "-2");
  Runner closer = Start(0, "NEW", "closer", {GetParam().request});
  ASSERT_TRUE(HeldAfter(*closer, "closer", 0, "Job Twice cleaning up job"));
  ASSERT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  DefineProcedure("EXTRACT", "1");

  Runner second0 = Start(0, "NEW", "second0", {}, 2);
  Runner second1 = Start(1, "NEW", "second1", {}, 2);
  ReleaseUntilEnded({second0.get()});
  const std::string blocked = "Job Twice already has a running sequence. Job Blocked until current job completes.";
  EXPECT_NE(fixture_.LogText("second0err.txt").find(blocked), std::string::npos)
      << fixture_.LogText("second0err.txt");
  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  EXPECT_EQ(RunOf(2), Rows{});
  EXPECT_EQ(ControlStatus(), (Rows{{"B"}}));

  ReleaseUntilEnded({closer.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  EXPECT_EQ(Query("SELECT wjc_status, wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"W", "F"}}));

  // The scheduler starts the blocked sequence again; its thread 0 is held at its first look for a
  // task until thread 1, still waiting for the run, has joined it (or given up on a busy machine).
  Runner again = Start(0, "NEW", "again", {kTaskScan}, 2);
  ASSERT_TRUE(WaitFor([&] { return second1->HasExited() || ThreadRows("wjt_thread = 1") == "1"; },
                      std::chrono::seconds(120)));
  ReleaseUntilEnded({again.get(), second1.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"log G", "0"}}));
  EXPECT_EQ(RunOf(2), (Rows{{"log C", "0"}})) << LogOf("again", 0);
  EXPECT_EQ(Query("SELECT wjc_status, wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"W", "C"}}));
  EXPECT_EQ(Query("SELECT wa_sequence, wa_message FROM kv_wrk_audit_log WHERE wa_message LIKE 'Job Twice sequence % "
                  "FAILED. ' OR wa_message LIKE 'Job Twice sequence % Completed. ' ORDER BY rowid"),
            (Rows{{"1", "Job Twice sequence 1 FAILED. "}, {"2", "Job Twice sequence 2 Completed. "}}));
  EXPECT_EQ(ThreadRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Held, FailedRunCloserTest,
    ::testing::Values(HeldClose{"AtItsElapsedTime", "kv_wrk_job_run  set wjr_elapsed_hh"},
                      HeldClose{"AtItsAuditRow", "sequence 1 FAILED."},
                      HeldClose{"AtItsControlRow", "set wjc_last_status"}),
    [](const auto& info) { return info.param.name; });

// A task of the run is left running by job thread 2, which died and whose row was removed; no task
// waits. Job threads 0 and 1, restarted, each find the other registered beside that task: neither
// runs it, so both stay on the run, each saying so once, until the task is recovered (marked
// failed); then exactly one of them closes the run, failed, and both leave.
TEST_F(RunOwnerTest, TwoRegisteredThreadsBesideATaskNoneOfThemRunsBothStay) {
  FailTheFirstRun();
  if (HasFatalFailure()) return;
  Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'R', wtr_thread = 2, wtr_return_msg = NULL "
        "WHERE wtr_name = 'EXTRACT'");
  Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'C', wtr_audit_status = 'S' WHERE wtr_name <> 'EXTRACT'");
  Runner thread0 = Start(0, "RESTART", "stay0");
  Runner thread1 = Start(1, "RESTART", "stay1");
  const std::string stays = "this thread stays on the run until they end";
  ASSERT_TRUE(WaitFor([&] {
    return thread0->HasExited() || thread1->HasExited() ||
           (LogOf("stay0", 0).find(stays) != std::string::npos && LogOf("stay1", 1).find(stays) != std::string::npos);
  }, std::chrono::seconds(120)));
  EXPECT_FALSE(thread0->HasExited()) << LogOf("stay0", 0);
  EXPECT_FALSE(thread1->HasExited()) << LogOf("stay1", 1);
  EXPECT_EQ(ThreadRows(), "2");

  Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
        "WHERE wtr_name = 'EXTRACT'");
  ReleaseUntilEnded({thread0.get(), thread1.get()});
  EXPECT_EQ(RunOf(1), (Rows{{"F", "1"}}));
  EXPECT_EQ(ThreadRows(), "0");
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_message = 'Job Twice sequence 1 FAILED. '"),
            (Rows{{"2"}}));
}

// Job threads 0 and 1 both find nothing left to run and are held before their election, the run
// still running (thread 1 held at its first look for a task until thread 0 has run every task, so
// that it never finds one running), and let go together to their reads of the election's marker.
// The one that lost the election, let go first, leaves the run to the winner without closing it;
// the winner alone closes it: one audit row of the job's outcome, one outcome line, one move.
TEST_F(RunOwnerTest, OfTwoThreadsAtTheElectionTogetherExactlyOneClosesTheRun) {
  const std::string election = "wjr_elapsed_hh = 9999";
  const std::string marker = "Select wjr_elapsed_hh, wjr_elapsed_mi";
  Runner threads[] = {Start(0, "NEW", "elect0", {election, marker}),
                      Start(1, "NEW", "elect1", {kTaskScan, election, marker})};
  ASSERT_TRUE(HeldAfter(*threads[0], "elect0", 0, election));
  ASSERT_TRUE(HeldAfter(*threads[1], "elect1", 1, election));
  ASSERT_EQ(RunOf(1), (Rows{{"R", "0"}}));
  // Their next holds are at their reads of the marker, each once its election is done.
  for (Runner& thread : threads) ::kill(thread->Id(), SIGCONT);
  ASSERT_TRUE(WaitFor([&] { return ProcessStopped(threads[0]->Id()) && ProcessStopped(threads[1]->Id()); },
                      std::chrono::seconds(120)));

  // The winner left its number in the run.
  const Rows closed = Query("SELECT wjr_status, wjr_elapsed_mi FROM kv_wrk_job_run");
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_EQ(closed[0][0], "C");
  const int winner = std::stoi(closed[0][1]);
  ASSERT_TRUE(winner == 0 || winner == 1);
  const int loser = 1 - winner;
  ReleaseUntilEnded({threads[loser].get()});
  EXPECT_EQ(RunOf(1), (Rows{{"C", "0"}})) << "the loser moved the run";
  EXPECT_EQ(ThreadRows(), "1");
  ReleaseUntilEnded({threads[winner].get()});

  EXPECT_EQ(RunOf(1), (Rows{{"log C", "0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_message = 'Job Twice sequence 1 Completed. '"),
            (Rows{{"1"}}));
  const std::string outcome = "Job Twice Completed okay";
  const std::string names[] = {"elect0", "elect1"};
  EXPECT_NE(LogOf(names[winner], winner).find(outcome), std::string::npos) << LogOf(names[winner], winner);
  EXPECT_EQ(LogOf(names[loser], loser).find(outcome), std::string::npos) << LogOf(names[loser], loser);
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_status = 'E'"), (Rows{{"0"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

// Sequence 1's closer is held after its move to the logs, before it releases a blocked start;
// meanwhile sequence 2 starts (held at its first claim, its run running) and sequence 3 is blocked
// behind it. Sequence 1's release leaves the mark; sequence 2's, once it has completed, lifts it,
// and sequence 3, started again, runs.
TEST_F(RunOwnerTest, ABlockedStartStaysBlockedWhileANewerRunRuns) {
  Runner first = Start(0, "NEW", "first", {kRelease}, 1);
  ASSERT_TRUE(HeldAfter(*first, "first", 0, kMovingLogs));
  ASSERT_EQ(RunOf(1), (Rows{{"log C", "0"}}));
  Runner second = Start(0, "NEW", "second", {kClaim}, 2);
  ASSERT_TRUE(HeldAfter(*second, "second", 0, kClaim));
  Runner third = Start(0, "NEW", "third", {}, 3);
  ReleaseUntilEnded({third.get()});
  ASSERT_EQ(Query("SELECT wa_sequence FROM kv_wrk_audit_log WHERE wa_status = 'W' AND wa_message = 'Job Twice already "
                  "has a running sequence. Job Blocked until current job completes.'"),
            (Rows{{"3"}}));
  ASSERT_EQ(ControlStatus(), (Rows{{"B"}}));

  ReleaseUntilEnded({first.get()});
  EXPECT_EQ(ControlStatus(), (Rows{{"B"}})) << "released while sequence 2 runs";
  EXPECT_EQ(RunOf(2), (Rows{{"R", "0"}}));
  ReleaseUntilEnded({second.get()});
  EXPECT_EQ(RunOf(2), (Rows{{"log C", "0"}}));
  EXPECT_EQ(ControlStatus(), (Rows{{"W"}}));

  Runner again = Start(0, "NEW", "again", {}, 3);
  ReleaseUntilEnded({again.get()});
  EXPECT_EQ(RunOf(3), (Rows{{"log C", "0"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

// A failed run with two job threads registered on it, its closer and the thread that lost the
// election, holds the next sequence's start blocked until both have left it: the first to leave
// lets nothing go, as the other still holds the run, and the last lets the start go.
TEST_F(RunOwnerTest, AStartBlockedBehindAFailedRunIsLetGoByTheLastThreadToLeaveIt) {
  DefineProcedure("EXTRACT", "-2");
  const std::string election = "wjr_elapsed_hh = 9999";
  Runner closer = Start(0, "NEW", "closer", {kTaskScan, election, kStartLock});
  Runner loser = Start(1, "NEW", "loser", {kTaskScan, election});
  ASSERT_TRUE(HeldAfter(*closer, "closer", 0, kTaskLoop));
  ASSERT_TRUE(HeldAfter(*loser, "loser", 1, kTaskLoop));
  // Thread 0 runs the job, closes the run failed, and is held as it goes to leave it.
  ASSERT_TRUE(HeldAfter(*closer, "closer", 0, "Job Twice cleaning up job"));
  ASSERT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  ASSERT_EQ(ThreadRows(), "2");

  Runner blocked = Start(0, "NEW", "blocked", {}, 2);
  ReleaseUntilEnded({blocked.get()});
  ASSERT_EQ(ControlStatus(), (Rows{{"B"}})) << LogOf("blocked", 0);

  ReleaseUntilEnded({loser.get()});
  EXPECT_EQ(ThreadRows(), "1") << LogOf("loser", 1);
  EXPECT_EQ(ControlStatus(), (Rows{{"B"}})) << "let go while the closer still holds the run";
  ReleaseUntilEnded({closer.get()});
  EXPECT_EQ(ThreadRows(), "0");
  EXPECT_EQ(ControlStatus(), (Rows{{"W"}}));
  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}}));
}

// The closer of a failed run is held as it goes to leave the run, when the run is set running
// again, as an operator may: no task of it runs and no other thread is registered on it, so the
// closer stays on it and says that, never that tasks run; after the idle wait it closes the run
// again, failed, and leaves it.
TEST_F(RunOwnerTest, ACloserWhoseFailedRunIsSetRunningAgainStaysAndFinishesIt) {
  DefineProcedure("EXTRACT", "-2");
  Runner closer = Start(0, "NEW", "closer", {kStartLock});
  ASSERT_TRUE(HeldAfter(*closer, "closer", 0, "Job Twice cleaning up job"));
  ASSERT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  Query("UPDATE kv_wrk_job_run SET wjr_status = 'R'");
  ReleaseUntilEnded({closer.get()});

  const std::string log = LogOf("closer", 0);
  const std::string stays = "Job Twice sequence 1 runs with no task running and no other job thread registered on it: "
                            "this thread stays on the run to finish it";
  const std::size_t said = log.find(stays);
  ASSERT_NE(said, std::string::npos) << log;
  EXPECT_EQ(log.find(stays, said + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("has running tasks"), std::string::npos) << log;
  EXPECT_EQ(RunOf(1), (Rows{{"F", "0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_message = 'Job Twice sequence 1 FAILED. '"),
            (Rows{{"2"}}));
  EXPECT_EQ(ThreadRows(), "0");
}

// An election whose count of the rows it changed cannot be had (its count cannot be read; an answer
// that counts as success where no count is asked for, native error 10510, with no count): whether this
// thread closed the run cannot be told, so it does not leave it as one that lost the election would.
// It keeps its row on the run and says so, and the run, closed by it or not, waits for its
// recovery. Taken for a lost election (no row changed), the run stayed with no thread on it and its
// outcome was never written.
struct UncountedElection {
  std::string name;
  std::string answer;  // of the election
  std::string run;     // its status afterwards
  friend void PrintTo(const UncountedElection& c, std::ostream* out) { *out << c.name; }
};

class UncountedElectionTest : public RunOwnerTest, public ::testing::WithParamInterface<UncountedElection> {};

TEST_P(UncountedElectionTest, ACloserThatCannotCountWhatItsElectionChangedKeepsItsRow) {
  const UncountedElection& c = GetParam();
  const auto answers = fixture_.Folder() / "answers.txt";
  std::ofstream(answers) << "match contains wjr_elapsed_hh = 9999\n" << c.answer << "end\n";
  fixture_.AddDataSource("scripted", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string()},
                                      {"LogonUser", "kvuser"},
                                      {"LogonPassword", "Pa55'word"},
                                      {"Answers", answers.string()}});
  const auto words = WithOptionValue(WithOptionValue(fixture_.JobCommandLine(kJob, job_, 1, 0), "--log-file-name",
                                                     (fixture_.Folder() / "closer.log").string()),
                                     "--meta-dsn", "scripted");
  Runner closer = fixture_.StartJobRunner(words, {}, {}, "closer");
  ReleaseUntilEnded({closer.get()});

  const std::string log = LogOf("closer", 0);
  EXPECT_NE(log.find("Attempt to update job result (JN0151) has failed!\\nThe rows it wrote could not be counted: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Job Twice sequence 1 is not finished, and job thread 0 cannot leave it to another: its row stays "
                     "in kv_wrk_job_thread until the run is recovered."),
            std::string::npos)
      << log;
  EXPECT_EQ(RunOf(1), (Rows{{c.run, "0"}}));
  EXPECT_EQ(ThreadRows(), "1");
}

// Taken for lost once, the election after it would close the run: once only.
INSTANTIATE_TEST_SUITE_P(
    Answers, UncountedElectionTest,
    ::testing::Values(UncountedElection{"CountLost", "engine\nrowcountfails HY000 0 Count lost\n", "C"},
                      UncountedElection{"NativeError10510", "times 1\nerror 02000 10510 Scripted completion\n", "R"}),
    [](const auto& info) { return info.param.name; });

// A row of kv_wrk_job_thread without the run's sequence or the thread's number was written by no
// job thread (an operator's): it registers none, so that beside it the failed sequence 1 is given
// up by a NEW start of sequence 2, or taken up by a RESTART, each of two threads, as without it.
// Read as a registration, it refused the give-up and the restart's take-up, or blocked the NEW
// start. The operations guide's statements then find it and remove it.
class OperatorsThreadRowTest
    : public RunOwnerTest,
      public ::testing::WithParamInterface<std::tuple<std::optional<std::string>, std::string>> {};

TEST_P(OperatorsThreadRowTest, RegistersNoThreadAndTheRecoveryRemovesIt) {
  const auto& [row, flag] = GetParam();
  FailTheFirstRun();
  if (HasFatalFailure()) return;
  if (row) Query("INSERT INTO kv_wrk_job_thread VALUES (" + std::to_string(job_) + ", " + *row + ", 0, 0)");

  const bool restart = flag == "RESTART";
  RunBothThreads(flag, restart ? 1 : 2);
  if (HasFatalFailure()) return;
  if (restart) {
    EXPECT_EQ(RunOf(1), (Rows{{"log C", "1"}})) << LogOf(flag + "1_0", 0);
  } else {
    EXPECT_EQ(RunOf(1), (Rows{{"log G", "0"}}));
    EXPECT_EQ(RunOf(2), (Rows{{"log C", "0"}})) << LogOf(flag + "2_0", 0);
  }
  EXPECT_EQ(Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"EXTRACT", "1"}, {"LOAD", "1"}, {"REPORT", "1"}}));

  // As an operator sends them to the repository.
  TdLite::SessionOptions options;
  options.databases = {{"kvrepo", fixture_.RepositoryFile()}};
  options.userName = "kvuser";
  TdLite::Session session(options);
  const std::string withoutKey =
      " FROM kvrepo.kv_wrk_job_thread WHERE wjt_job_key IS NULL OR wjt_sequence IS NULL OR wjt_thread IS NULL;";
  EXPECT_EQ(TdLite::TextRows(session.Execute("SELECT wjt_job_key, wjt_sequence, wjt_thread, wjt_sid, wjt_serial" +
                                             withoutKey))
                .size(),
            row ? 1u : 0u);
  session.Execute("DELETE" + withoutKey);
  EXPECT_EQ(ThreadRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OperatorsThreadRowTest,
    ::testing::Combine(::testing::Values(std::nullopt, "NULL, 1", "1, NULL"), ::testing::Values("NEW", "RESTART")),
    [](const auto& info) {
      const std::optional<std::string>& row = std::get<0>(info.param);
      return std::string(!row ? "NoRow" : *row == "NULL, 1" ? "NullSequence" : "NullThread") + std::get<1>(info.param);
    });

}  // namespace
}  // namespace Kelvarin::Testing
