// Transactions that cannot be ended in order: the start, the restart, the move of a run to the
// logs and a thread's leaving of its run each run as one transaction, and here the test data
// source's driver fails, for the job thread under test only (KV_TDLITE_FAIL_CALL), the rollback of
// a transaction whose step failed, or the switch back to autocommit, or also the disconnect of a
// connection with open work. The failing step is a scripted answer of the data source that thread
// uses. Nothing of a transaction that failed may stay (switching autocommit on would have
// committed it); what one that was committed leaves is said; the failure is in the log and, where
// the repository can take it, in an audit row, and the README's recovery still completes the job.

#include <gtest/gtest.h>

#include <fstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kFailCallVariable[] = "KV_TDLITE_FAIL_CALL";
// The diagnostic of the transaction's step that fails (a quote in it too).
const std::string kScriptedFailure = "Scripted failure of the step's request";

// The run's status and restart count, its tasks' (in task order), its thread rows, and its rows in the logs.
const std::string kRunState =
    "SELECT (SELECT group_concat(wjr_status || wjr_restart) FROM kv_wrk_job_run), "
    "(SELECT group_concat(s) FROM (SELECT wtr_run_status || wtr_restart AS s FROM kv_wrk_task_run "
    "ORDER BY wtr_order)), (SELECT count(*) FROM kv_wrk_job_thread), "
    "(SELECT group_concat(wjr_status) FROM kv_wrk_job_log), (SELECT count(*) FROM kv_wrk_task_log)";

// Leave: the run fails (its first task fails), and its one thread leaves it. Stay: the failed run
// is restarted beside its first task, which a job thread that died (its row removed) left marked
// running, so that its one thread, with nothing else to run, stays on it.
enum class Transaction { Start, Restart, Close, Leave, Stay };
// What the README tells the operator to do with what the thread left.
enum class Recovery { StartAgain, Restart, RemoveThreadRowAndRestart, RemoveThreadRow };

// An audit row: the first line of its message, and a part of the diagnostic that follows it.
struct Failure {
  std::string firstLine;
  std::string diagnostic;
};

struct UnendedCase {
  std::string name;
  Transaction transaction;
  std::string failingStep;  // a text of the request that fails; empty when none fails
  std::string failCalls;    // KV_TDLITE_FAIL_CALL of the job thread under test
  Rows after;               // kRunState once that thread has ended
  std::vector<Failure> audit;         // its audit rows "F", "E" and "W", in order
  std::vector<std::string> logLines;  // what its log holds at the default level, in order
  std::string standardError;          // what its standard error holds besides
  Recovery recovery;
  bool published = false;  // whether that thread ran the job's publish command
  // "32": the repository through the server program, whose session ends when the runner ends.
  std::string architecture = "64";
};

void PrintTo(const UnendedCase& c, std::ostream* out) { *out << c.name; }

const Failure kRolledBackStart{
    "Attempt to roll back the transaction to start the run has failed! Its connection was closed to roll it back.",
    "Communication link failure: the rollback did not reach the database (KV_TDLITE_FAIL_CALL)."};
const std::string kRefusedClose =
    "Its connection could not be closed: its open work is rolled back when this process ends, which it does now.";
const std::string kAutocommitRefused = "Auto-commit could not be switched on (KV_TDLITE_FAIL_CALL).";
// What a thread says that ends with its row left on its run (level 2, an audit row "W").
const Failure kRowStays{"Job Nightly sequence 1 is not finished, and job thread 0 cannot leave it to another: its row "
                        "stays in kv_wrk_job_thread until the run is recovered.",
                        ""};
const Failure kMovedRunRowStays{"Job Nightly sequence 1 is completed and moved to the logs, but job thread 0 could not "
                                "leave it: its row stays in kv_wrk_job_thread until it is removed.",
                                ""};

class UnendedTransactionTest : public ::testing::TestWithParam<UnendedCase> {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(5);
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    job_ = seed.AddJob(
        {.name = "Nightly", .maxThreads = 1, .publishOkay = "echo $JOB_SEQ$ >> " + Published().string()});
    // The first task fails before a restart, so that there is a failed run to take up, and in the
    // run that its thread leaves failed.
    const Transaction transaction = GetParam().transaction;
    DefineFirstProcedure(transaction == Transaction::Start || transaction == Transaction::Close ? "1" : "-2");
    fixture_.DefineProcedure("REPORT", {"reported", "1"});
    fixture_.AddProcedureChain(job_, {"EXTRACT", "REPORT"});
    const std::filesystem::path answers = fixture_.Folder() / "answers.txt";
    std::ofstream(answers) << (GetParam().failingStep.empty()
                                   ? std::string()
                                   : "match contains " + GetParam().failingStep +
                                         "\ntimes 1\nerror 42000 3807 " + kScriptedFailure + "\nend\n");
    fixture_.AddDataSource("scripted", {{"Databases", "kvrepo=" + fixture_.RepositoryFile().string()},
                                        {"LogonUser", "kvuser"},
                                        {"LogonPassword", "Pa55'word"},
                                        {"Answers", answers.string()}});
  }

  std::filesystem::path Published() const { return fixture_.Folder() / "published.txt"; }
  std::string PublishedText() const { return fixture_.LogText("published.txt"); }

  void DefineFirstProcedure(const std::string& status) { fixture_.DefineProcedure("EXTRACT", {"extracted", status}); }

  // Job thread 0 of sequence 1, at the default log level; false when it did not end in order.
  bool RunThread(const std::string& flag, const std::string& dataSource = "kvrepo",
                 const std::vector<std::string>& environment = {}, const std::string& outputName = "std",
                 const std::string& architecture = "64") {
    auto words = WithOptionValue(fixture_.JobCommandLine("Nightly", job_, 1, 0, flag), "--meta-dsn", dataSource);
    words = WithOptionValue(words, "--meta-dsn-arch", architecture);
    auto runner = fixture_.StartJobRunner(WithOptionValue(words, "--log-level", "3"), {}, environment, outputName);
    return runner->Wait(120000) == Platform::WaitResult::Exited && !runner->TerminatingSignal().has_value() &&
           runner->ExitCode() == 0;
  }

  Rows Query(const std::string& sql) { return fixture_.Query(sql); }

  JobRunnerFixture fixture_;
  int job_ = 0;
};

TEST_P(UnendedTransactionTest, NothingOfTheFailedTransactionStaysItIsReportedAndTheRecoveryCompletesTheJob) {
  const UnendedCase& c = GetParam();
  const bool restart = c.transaction == Transaction::Restart || c.transaction == Transaction::Stay;
  if (restart) {
    ASSERT_TRUE(RunThread("NEW"));
    ASSERT_EQ(Query(kRunState), (Rows{{"F0", "E0,H0", "0", "<NULL>", "0"}}));
    fixture_.Query("DELETE FROM kv_wrk_audit_log");
    DefineFirstProcedure("1");
  }
  if (c.transaction == Transaction::Stay) {
    fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'R', wtr_thread = 2 WHERE wtr_name = 'EXTRACT'");
    fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'C', wtr_audit_status = 'S' WHERE wtr_name = 'REPORT'");
  }
  const std::string log = fixture_.JobLogText(job_);
  ASSERT_TRUE(RunThread(restart ? "RESTART" : "NEW", "scripted",
                        {std::string(kFailCallVariable) + "=" + c.failCalls}, "failing", c.architecture));

  EXPECT_EQ(Query(kRunState), c.after) << fixture_.JobLogText(job_);
  const Rows audit =
      Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status IN ('F', 'E', 'W') ORDER BY wa_time_stamp, rowid");
  ASSERT_EQ(audit.size(), c.audit.size()) << fixture_.JobLogText(job_);
  for (std::size_t i = 0; i < audit.size(); ++i) {
    EXPECT_EQ(audit[i][0].substr(0, audit[i][0].find('\n')), c.audit[i].firstLine);
    EXPECT_NE(audit[i][0].find(c.audit[i].diagnostic), std::string::npos) << audit[i][0];
  }
  // Each entry is one line of the log, its line breaks written as "\n".
  const std::string logged = fixture_.JobLogText(job_).substr(log.size());
  std::size_t at = 0;
  for (const std::string& line : c.logLines) {
    // A line that is missing is told, and the next ones are looked for after the last one found.
    const std::size_t found = logged.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " is missing from:\n" << logged;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(fixture_.LogText("failingerr.txt").find(c.standardError), std::string::npos)
      << fixture_.LogText("failingerr.txt");
  EXPECT_EQ(PublishedText(), c.published ? "1\n" : "");

  if (c.recovery == Recovery::RemoveThreadRowAndRestart || c.recovery == Recovery::RemoveThreadRow) {
    // As after a thread that died: a task left marked running is marked failed, then the row goes.
    fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
                   "WHERE wtr_job_key = " + std::to_string(job_) + " AND wtr_sequence = 1 AND wtr_run_status = 'R'");
    fixture_.Query("DELETE FROM kv_wrk_job_thread WHERE wjt_job_key = " + std::to_string(job_) +
                   " AND wjt_sequence = 1 AND wjt_thread = 0");
  }
  // A run in the logs needs no more.
  const bool runAgain = c.recovery != Recovery::RemoveThreadRow;
  if (runAgain) {
    DefineFirstProcedure("1");
    ASSERT_TRUE(RunThread(c.recovery == Recovery::StartAgain ? "NEW" : "RESTART"));
  }
  EXPECT_EQ(Query(kRunState), (Rows{{"<NULL>", "<NULL>", "0", "C", "2"}})) << fixture_.JobLogText(job_);
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"EXTRACT", "C"}, {"REPORT", "C"}}));
  EXPECT_EQ(PublishedText(), std::string(c.published ? "1\n" : "") + (runAgain ? "1\n" : ""));
}

// Switching autocommit on would have committed the thread row and a run without tasks.
const UnendedCase kStartRollback{
    "start_rollback", Transaction::Start, "Insert into kvrepo.kv_wrk_task_run", "rollback",
    Rows{{"<NULL>", "<NULL>", "0", "<NULL>", "0"}},
    {{"Attempt to create task run (JN0010) has failed!", kScriptedFailure}, kRolledBackStart},
    {"Attempt to create task run (JN0010) has failed!\\n" + kScriptedFailure, kRolledBackStart.firstLine,
     "Job initialization failed for job Nightly"},
    "", Recovery::StartAgain};
// A connection that keeps its open work is left alone until the process ends: no audit row could
// be written before, as it might wait for that work's locks.
const UnendedCase kStartRollbackOpenConnection{
    "start_rollback_open_connection", Transaction::Start, "Insert into kvrepo.kv_wrk_task_run", "rollback,disconnect",
    Rows{{"<NULL>", "<NULL>", "0", "<NULL>", "0"}}, {},
    {"Attempt to create task run (JN0010) has failed!\\n" + kScriptedFailure,
     "Attempt to roll back the transaction to start the run has failed!\\n[tdlite][Teradata Database] "
     "Communication link failure",
     "\\n" + kRefusedClose +
         "\\n[tdlite][Teradata Database] Invalid transaction state: a transaction is open (KV_TDLITE_FAIL_CALL).",
     "Job initialization failed for job Nightly"},
    kRefusedClose, Recovery::StartAgain};

UnendedCase ThroughTheServerProgram(UnendedCase c) {
  c.name += "_server_program";
  c.architecture = "32";
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UnendedTransactionTest,
    ::testing::Values(
        kStartRollback, kStartRollbackOpenConnection, ThroughTheServerProgram(kStartRollback),
        ThroughTheServerProgram(kStartRollbackOpenConnection),
        // Without autocommit every later statement would be one transaction that nobody commits,
        // the audit rows of this failure first.
        UnendedCase{"start_autocommit_after_rollback", Transaction::Start, "Insert into kvrepo.kv_wrk_task_run",
                    "autocommit-on", Rows{{"<NULL>", "<NULL>", "0", "<NULL>", "0"}},
                    {{"Attempt to create task run (JN0010) has failed!", kScriptedFailure},
                     {"Attempt to switch autocommit back on after rolling back the transaction to start the run has "
                      "failed! Its connection was closed.",
                      "Auto-commit could not be switched on (KV_TDLITE_FAIL_CALL)."}},
                    {"Attempt to switch autocommit back on after rolling back the transaction to start the run",
                     "Job initialization failed for job Nightly"},
                    "", Recovery::StartAgain},
        // The start was committed: the run waits for its threads, this one's row stays, and it says so.
        UnendedCase{"start_autocommit_after_commit", Transaction::Start, "", "autocommit-on",
                    Rows{{"R0", "W0,W0", "1", "<NULL>", "0"}},
                    {{"Attempt to switch autocommit back on after committing the transaction to start the run has "
                      "failed! Its connection was closed.",
                      kAutocommitRefused},
                     kRowStays},
                    {"Attempt to switch autocommit back on after committing the transaction to start the run",
                     kRowStays.firstLine, "Job initialization failed for job Nightly"},
                    "", Recovery::RemoveThreadRowAndRestart},
        // The restart was committed: the run is taken up again, this thread's row stays.
        UnendedCase{"restart_autocommit_after_commit", Transaction::Restart, "", "autocommit-on",
                    Rows{{"R1", "W1,W1", "1", "<NULL>", "0"}},
                    {{"Attempt to switch autocommit back on after committing the transaction to restart the run has "
                      "failed! Its connection was closed.",
                      kAutocommitRefused},
                     kRowStays},
                    {"Attempt to switch autocommit back on after committing the transaction to restart the run",
                     kRowStays.firstLine, "Job restart failed for job Nightly"},
                    "", Recovery::RemoveThreadRowAndRestart},
        // Switching autocommit on would have committed the thread row and the run pending again.
        UnendedCase{"restart_rollback", Transaction::Restart, "Set wtr_started = NULL", "rollback",
                    Rows{{"F0", "E0,H0", "0", "<NULL>", "0"}},
                    {{"Attempt to update task restart status (JR0003) has failed!", kScriptedFailure},
                     {"Attempt to roll back the transaction to restart the run has failed! Its connection was closed "
                      "to roll it back.",
                      "Communication link failure"}},
                    {"Attempt to roll back the transaction to restart the run has failed!",
                     "Job restart failed for job Nightly"},
                    "", Recovery::Restart},
        // Switching autocommit on would have committed the run's copy in the log beside the run.
        // The finisher's thread row stays, as after any failed step of the close.
        UnendedCase{"close_rollback", Transaction::Close, "Delete from kvrepo.kv_wrk_job_run where", "rollback",
                    Rows{{"C0", "C0,C0", "1", "<NULL>", "0"}},
                    {{"Attempt to cleanup job run (JN0158) has failed!", kScriptedFailure},
                     {"Attempt to roll back the transaction to move the run to the logs has failed! Its connection "
                      "was closed to roll it back.",
                      "Communication link failure"},
                     kRowStays},
                    {"Attempt to roll back the transaction to move the run to the logs has failed!", kRowStays.firstLine},
                    "", Recovery::RemoveThreadRowAndRestart, true},
        // The move was committed (the start's switch back went through): the run is in the logs,
        // and the closer's row stays beside it.
        UnendedCase{"close_autocommit_after_commit", Transaction::Close, "", "autocommit-on@2",
                    Rows{{"<NULL>", "<NULL>", "1", "C", "2"}},
                    {{"Attempt to switch autocommit back on after committing the transaction to move the run to the "
                      "logs has failed! Its connection was closed.",
                      kAutocommitRefused},
                     kMovedRunRowStays},
                    {"Attempt to switch autocommit back on after committing the transaction to move the run to the "
                     "logs",
                     kMovedRunRowStays.firstLine},
                    "", Recovery::RemoveThreadRow, true},
        // The failed run's last thread left it: its row is gone, and it says nothing of it staying; the
        // starts blocked behind the run could not be let go without its connection.
        UnendedCase{"leave_autocommit_after_commit", Transaction::Leave, "", "autocommit-on@2",
                    Rows{{"F0", "E0,H0", "0", "<NULL>", "0"}},
                    {{"Job Nightly sequence 1 FAILED. ", ""},
                     {"Attempt to switch autocommit back on after committing the transaction to leave the run has "
                      "failed! Its connection was closed.",
                      kAutocommitRefused},
                     {"Attempt to release any blocked jobs (JN0162) has failed!", "Its connection was closed."}},
                    {"Attempt to switch autocommit back on after committing the transaction to leave the run"}, "",
                    Recovery::Restart},
        // The thread stays beside the dead thread's task, its leaving committed with nothing written:
        // its row stays on the run, which it says, and it ends, without its connection, instead of
        // waiting on the run.
        UnendedCase{"stay_autocommit_after_commit", Transaction::Stay, "", "autocommit-on@2",
                    Rows{{"R1", "R1,C1", "1", "<NULL>", "0"}},
                    {{"Attempt to switch autocommit back on after committing the transaction to leave the run has "
                      "failed! Its connection was closed.",
                      kAutocommitRefused},
                     kRowStays},
                    {"Attempt to switch autocommit back on after committing the transaction to leave the run",
                     kRowStays.firstLine},
                    "", Recovery::RemoveThreadRowAndRestart},
        // The session whose connection could not be closed holds the run's locks until the process
        // ends: the publish command, which may reach the repository, does not run before.
        UnendedCase{"close_rollback_open_connection", Transaction::Close, "Delete from kvrepo.kv_wrk_job_run where",
                    "rollback,disconnect", Rows{{"C0", "C0,C0", "1", "<NULL>", "0"}}, {},
                    {"Attempt to roll back the transaction to move the run to the logs has failed!\\n", kRefusedClose,
                     kRowStays.firstLine},
                    kRefusedClose, Recovery::RemoveThreadRowAndRestart}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
