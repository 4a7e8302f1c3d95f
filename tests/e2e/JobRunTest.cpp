// Whole jobs run by several job-runner processes against one tdlite repository: NEW and RESTART,
// the task loop with its claims and dependencies, job completion with one finisher.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <set>
#include <thread>
#include <tuple>

#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/WaitFor.h"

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
      runners.push_back(fixture_.StartJobRunner(fixture_.JobCommandLine(job, jobKey, sequence, thread, flag), {}, {},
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

// The runner upper-cases the name it is given and the repository's, every letter of them.
TEST_F(JobRunTest, AJobIsFoundByItsNameInEitherCaseOfLettersBeyondAscii) {
  const int job = Seed().AddJob({.name = "Café"});
  AddProcedureTask(job, "BREW", 10);
  RunThreads("CAFÉ", job, 1, 1);
  EXPECT_EQ(Query("SELECT wjr_name, wjr_status FROM kv_wrk_job_log"), (Rows{{"Café", "C"}})) << Logs();
}

TEST_F(JobRunTest, ThreeThreadsRunEachOfThirtyTasksOnceAndOneFinishesTheJob) {
  fixture_.Query("CREATE TABLE task_runs (task INTEGER)");
  const auto published = fixture_.Folder() / "published.txt";
  const int job = Seed().AddJob({.name = "Wide", .maxThreads = 3, .publishOkay = "echo done >> " + published.string()});
  const int final = Seed().AddTask(job, {.name = "FINAL",
                                         .objectKey = AddProcedure("FINAL"),
                                         .objectType = ObjectType::Procedure,
                                         .actionType = ActionType::Execute,
                                         .order = 20});
  fixture_.DefineProcedure("FINAL", {"done", "1"}, "INSERT INTO kvrepo.task_runs VALUES (?5)");
  // The parts wait behind a gate that opens once every thread runs its task loop, so that no
  // thread can have taken them all before the others came (as on a busy machine).
  const int gate = Seed().AddTask(job, {.name = "GATE",
                                        .objectKey = Seed().AddProcedure({.name = "GATE", .type = "B"}),
                                        .objectType = ObjectType::Procedure,
                                        .actionType = ActionType::Execute,
                                        .order = 5});
  const std::filesystem::path release = fixture_.Folder() / "release";
  fixture_.WriteScenario("[KvlSQL]\nstdout=1\nstdout=done\nwait-for-file=" + release.string() + "\n");
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "PART_" + std::to_string(i);
    const int task = AddProcedureTask(job, name, 10);
    fixture_.DefineProcedure(name, {"done", "1"}, "INSERT INTO kvrepo.task_runs VALUES (?5)");
    Seed().AddDependency(job, gate, task);
    Seed().AddDependency(job, task, final);
  }

  std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
  for (int thread = 0; thread < 3; ++thread) {
    runners.push_back(fixture_.StartJobRunner(fixture_.JobCommandLine("Wide", job, 1, thread), {}, {},
                                              "runner" + std::to_string(thread)));
  }
  ASSERT_TRUE(WaitFor([&] { return Count("kv_wrk_job_thread") == "3"; })) << Logs();
  std::ofstream(release).close();
  for (auto& runner : runners) ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);

  EXPECT_EQ(Query("SELECT count(*), count(DISTINCT task) FROM task_runs"), (Rows{{"31", "31"}})) << Logs();
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_task_log WHERE wtr_run_status = 'C' AND wtr_audit_status = 'S' "
                  "AND wtr_thread IN (0, 1, 2)"),
            (Rows{{"32"}}));
  // The final task ran last, after every part.
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_task_log p, kv_wrk_task_log f WHERE f.wtr_name = 'FINAL' "
                  "AND p.wtr_name <> 'FINAL' AND p.wtr_completed > f.wtr_started"),
            (Rows{{"0"}}));
  const auto threads = Query("SELECT DISTINCT wtr_thread FROM kv_wrk_task_log");
  EXPECT_GE(threads.size(), 2u) << "the tasks were not shared";
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0") << Logs();
  EXPECT_EQ(Count("kv_wrk_job_run"), "0");
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_message LIKE 'Job Wide sequence 1 Completed.%'"),
            (Rows{{"1"}}));
  const std::string logs = Logs();
  std::size_t finishers = 0;
  for (std::size_t at = logs.find("Job Wide cleaning up job"); at != std::string::npos;
       at = logs.find("Job Wide cleaning up job", at + 1)) {
    ++finishers;
  }
  EXPECT_EQ(finishers, 1u);
  EXPECT_EQ(fixture_.LogText("published.txt"), "done\n");
}

// Two procedures that really fail (their calls answer -2) end their tasks "E": abort level 5 lets
// the child go on, any other level halts the children and grandchildren; the job ends "F". Once the
// procedures succeed, a RESTART runs the failed and the halted tasks and the job completes; the
// reasons of the first run's failures, which the restart takes off the run rows, stay in error rows.
TEST_F(JobRunTest, AbortLevelsReleaseOrHaltTheChildrenOfAFailedTaskAndARestartCompletesTheJob) {
  fixture_.Query("CREATE TABLE task_runs (name VARCHAR(64))");
  const int job = Seed().AddJob({.name = "Levels", .maxThreads = 2});
  const std::string recordRun = "INSERT INTO kvrepo.task_runs VALUES (?3)";
  std::map<std::string, int> tasks;
  for (const auto& [name, order, abortLevel] : std::vector<std::tuple<std::string, int, int>>{
           {"A", 10, 5}, {"A_CHILD", 20, 0}, {"B", 10, 1}, {"B_CHILD", 20, 0}, {"B_GRANDCHILD", 30, 0}}) {
    tasks[name] = AddProcedureTask(job, name, order, abortLevel);
    fixture_.DefineProcedure(name, {"done", "1"}, recordRun);
  }
  for (const char* failing : {"A", "B"}) fixture_.DefineProcedure(failing, {"no orders arrived", "-2"}, recordRun);
  Seed().AddDependency(job, tasks["A"], tasks["A_CHILD"]);
  Seed().AddDependency(job, tasks["B"], tasks["B_CHILD"]);
  Seed().AddDependency(job, tasks["B_CHILD"], tasks["B_GRANDCHILD"]);

  RunThreads("Levels", job, 1, 2);

  const std::string halted = "Halted by dependency failure or halt";
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_run "
                  "ORDER BY wtr_order, wtr_name"),
            (Rows{{"A", "E", "E", "no orders arrived"},
                  {"B", "E", "E", "no orders arrived"},
                  {"A_CHILD", "C", "S", "done"},
                  {"B_CHILD", "H", "<NULL>", halted},
                  {"B_GRANDCHILD", "H", "<NULL>", halted}}))
      << Logs();
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"F"}}));
  EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'F'"),
            (Rows{{"Job Levels sequence 1 FAILED. "}}));
  EXPECT_EQ(Query("SELECT wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"F"}}));

  for (const char* mended : {"A", "B"}) fixture_.DefineProcedure(mended, {"done", "1"}, recordRun);
  RunThreads("Levels", job, 1, 2, "RESTART");

  EXPECT_EQ(
      Query("SELECT wtr_name, wtr_run_status, wtr_restart FROM kv_wrk_task_log ORDER BY wtr_order, wtr_name"),
      (Rows{
          {"A", "C", "1"}, {"B", "C", "1"}, {"A_CHILD", "C", "1"}, {"B_CHILD", "C", "1"}, {"B_GRANDCHILD", "C", "1"}}))
      << Logs();
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_log"), (Rows{{"C", "1"}}));
  // The failed tasks ran twice, the one released after its parent's failure once, the halted ones once.
  EXPECT_EQ(Query("SELECT name, count(*) FROM task_runs GROUP BY name ORDER BY name"),
            (Rows{{"A", "2"}, {"A_CHILD", "1"}, {"B", "2"}, {"B_CHILD", "1"}, {"B_GRANDCHILD", "1"}}));
  EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status IN ('B', 'S') ORDER BY wa_time_stamp"),
            (Rows{{"Job Levels sequence 1 Started."},
                  {"Job Levels sequence 1 Restarted."},
                  {"Job Levels sequence 1 Completed. "}}));
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  const std::string jobKey = std::to_string(job);
  EXPECT_EQ(Query("SELECT wd_job, wd_sequence, wd_task, wd_task_key, wd_job_key, wd_status, wd_message FROM "
                  "kv_wrk_error_log ORDER BY wd_task"),
            (Rows{{"Levels", "1", "A", std::to_string(tasks["A"]), jobKey, "E", "no orders arrived"},
                  {"Levels", "1", "B", std::to_string(tasks["B"]), jobKey, "E", "no orders arrived"}}));
}

TEST_F(JobRunTest, DisabledTasksAreSkippedAndACycleCannotComplete) {
  const int job = Seed().AddJob({.name = "Cycle"});
  const int off = AddProcedureTask(job, "SWITCHED_OFF", 10, 0, "B");
  const int after = AddProcedureTask(job, "AFTER_OFF", 20);
  const int x = AddProcedureTask(job, "X", 30);
  const int y = AddProcedureTask(job, "Y", 40);
  Seed().AddDependency(job, off, after);
  Seed().AddDependency(job, x, y);
  Seed().AddDependency(job, y, x);

  RunThreads("Cycle", job, 1, 1);

  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_run "
                  "ORDER BY wtr_order"),
            (Rows{{"SWITCHED_OFF", "C", "S", "Task Disabled, Skipped."},
                  {"AFTER_OFF", "C", "S", "done"},
                  {"X", "W", "<NULL>", "<NULL>"},
                  {"Y", "W", "<NULL>", "<NULL>"}}));
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"F"}}));
  EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = 'F'"),
            (Rows{{"Job Cycle sequence 1 CAN NOT COMPLETE. Possible task dependency loop. "}}));
  EXPECT_EQ(Query("SELECT wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"F"}}));
}

// A job whose name and whose procedure's answer hold line breaks, carriage returns and escape
// sequences: at level 9 every entry of its log is still one line, each starting with its time.
TEST_F(JobRunTest, EveryLogEntryIsOneLineWhateverTheNamesAndMessagesHold) {
  const std::string name = "Two\nLines\r\x1B[2J";
  const int job = Seed().AddJob({.name = name});
  const int procedure = AddProcedure("SPEAK", "1", "first\n01/01/24 00:00:00 forged\r\x1B[31mred");
  Seed().AddTask(job, {.name = "SPEAK", .objectKey = procedure, .objectType = ObjectType::Procedure,
                       .actionType = ActionType::Execute, .order = 1});
  RunThreads(name, job, 1, 1);
  EXPECT_EQ(Query("SELECT wtr_return_msg FROM kv_wrk_task_log"),
            (Rows{{"first\n01/01/24 00:00:00 forged\r\x1B[31mred"}}));
  const std::string log = Logs();
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, std::regex("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d [^\x1B\r]*"))) << line;
  }
  EXPECT_GT(count, 20);
  for (const char* entry : {"Return Value: 1\\nReturn Data : first\\n01/01/24 00:00:00 forged\\r\\x1B[31mred",
                            "po_return_msg is: Job Two\\nLines\\r\\x1B[2J starts next after ",
                            "wtr_return_msg = 'first\\n01/01/24 00:00:00 forged\\r\\x1B[31mred'"}) {
    EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
  }
}

// A job thread marks its disabled task complete, and before it reads the row back the job is
// closed (a trigger here does what another job thread's completion does: the run and its tasks
// move to the logs). The thread ends quietly and removes its thread row; nothing failed.
TEST_F(JobRunTest, AThreadWhoseJobIsClosedBetweenItsUpdateAndItsReReadEndsQuietly) {
  const int job = Seed().AddJob({.name = "Raced"});
  AddProcedureTask(job, "FIRST", 10);
  AddProcedureTask(job, "SWITCHED_OFF", 20, 0, "B");
  const std::string run = "wjr_job_key = NEW.wtr_job_key AND wjr_sequence = NEW.wtr_sequence";
  const std::string tasks = "wtr_job_key = NEW.wtr_job_key AND wtr_sequence = NEW.wtr_sequence";
  fixture_.Query("CREATE TRIGGER closed_meanwhile AFTER UPDATE OF wtr_run_status ON kv_wrk_task_run "
                 "WHEN NEW.wtr_return_msg = 'Task Disabled, Skipped.' BEGIN "
                 "UPDATE kv_wrk_job_run SET wjr_status = 'C' WHERE " + run + "; "
                 "INSERT INTO kv_wrk_job_log SELECT * FROM kv_wrk_job_run WHERE " + run + "; "
                 "DELETE FROM kv_wrk_job_run WHERE " + run + "; "
                 "INSERT INTO kv_wrk_task_log SELECT * FROM kv_wrk_task_run WHERE " + tasks + "; "
                 "DELETE FROM kv_wrk_task_run WHERE " + tasks + "; END");

  RunThreads("Raced", job, 1, 1);

  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"FIRST", "C"}, {"SWITCHED_OFF", "C"}}));
  EXPECT_EQ(Query("SELECT wa_status, wa_task_key, wa_message FROM kv_wrk_audit_log WHERE wa_status IN ('E', 'F')"),
            Rows{})
      << Logs();
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  EXPECT_NE(Logs().find("Job Raced sequence 1 was closed by another job thread. This thread is terminating"),
            std::string::npos);
}

// A run without task rows (a start that died half-way, before starts were one transaction) is
// not restarted: taken up, it would report a job completed whose tasks never ran.
TEST_F(JobRunTest, ARestartOfARunWithoutTasksFailsWithItsReason) {
  const int job = Seed().AddJob({.name = "Hollow"});
  AddProcedureTask(job, "NEVER_RAN", 10);
  fixture_.Query("INSERT INTO kv_wrk_job_run (wjr_job_key, wjr_sequence, wjr_restart, wjr_status, wjr_name) VALUES (" +
                 std::to_string(job) + ", 1, 0, 'P', 'Hollow')");

  RunThreads("Hollow", job, 1, 1, "RESTART");

  const std::string reason = "Job Hollow Sequence 1 could not restart. Its run holds no tasks: its start never completed";
  EXPECT_EQ(Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"), (Rows{{"F", reason}})) << Logs();
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run"), (Rows{{"P", "0"}}));
  EXPECT_EQ(Count("kv_wrk_job_log"), "0");
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  EXPECT_NE(fixture_.LogText("runner0err.txt").find(reason), std::string::npos);
}

// A take-up whose update fails: its audit row names the task it was taking up, not the one the
// thread ran before.
TEST_F(JobRunTest, AFailedTakeUpNamesTheTaskItWasTakingUp) {
  const int job = Seed().AddJob({.name = "Refused"});
  AddProcedureTask(job, "FIRST", 10);
  const int refused = AddProcedureTask(job, "SWITCHED_OFF", 20, 0, "B");
  fixture_.Query("CREATE TRIGGER refused_update BEFORE UPDATE OF wtr_run_status ON kv_wrk_task_run "
                 "WHEN NEW.wtr_return_msg = 'Task Disabled, Skipped.' BEGIN "
                 "SELECT RAISE(ABORT, 'the repository refused the update'); END");

  RunThreads("Refused", job, 1, 1);

  EXPECT_EQ(Query("SELECT wa_task, wa_task_key FROM kv_wrk_audit_log WHERE wa_status = 'F'"),
            (Rows{{"SWITCHED_OFF", std::to_string(refused)}}))
      << Logs();
}

// The thread that cannot read its claim back fails the task and goes on to the job's end: the run
// ends failed, and the thread leaves it.
TEST_F(JobRunTest, AClaimThatCannotBeReadBackFailsItsTaskAndTheThreadEndsTheRun) {
  const int job = Seed().AddJob({.name = "Unread", .maxThreads = 1});
  AddProcedureTask(job, "FIRST", 10);
  AddProcedureTask(job, "UNREAD", 20);
  const std::string objectKey = Query("SELECT wtc_obj_key FROM kv_wrk_task_ctrl WHERE wtc_name = 'UNREAD'")[0][0];
  fixture_.Query("UPDATE kv_wrk_task_ctrl SET wtc_obj_key = 'x1' WHERE wtc_name = 'UNREAD'");

  RunThreads("Unread", job, 1, 1);

  // Not left running with no thread to run it, nor the thread's row left to refuse its restart.
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"F"}}));
  const Rows unread =
      Query("SELECT wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = 'UNREAD'");
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0][0] + unread[0][1], "EE") << Logs();
  EXPECT_EQ(unread[0][2],
            "Attempt to scan target update status has failed (JN0112)!\n[tdlite][Teradata Database] Invalid character "
            "value for conversion: 'x1'.");
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");

  fixture_.Query("UPDATE kv_wrk_task_run SET wtr_obj_key = " + objectKey + " WHERE wtr_name = 'UNREAD'");
  RunThreads("Unread", job, 1, 1, "RESTART");

  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"FIRST", "C"}, {"UNREAD", "C"}}))
      << Logs();
}

// Polls the repository until the query gives a row, for at most 30 s.
Rows WaitForRows(JobRunnerFixture& fixture, const std::string& sql) {
  for (int i = 0; i < 3000; ++i) {
    Rows rows = fixture.Query(sql);
    if (!rows.empty()) return rows;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST_F(JobRunTest, ASecondSequenceOfARunningJobIsBlockedUntilTheFinisherReleasesIt) {
  fixture_.AddEnvironment("KVL_SCRAMBLE_KEY=abcdefghijklmnopqrstuvwxyz012345");
  const int job = Seed().AddJob({.name = "Busy"});
  const int slow = Seed().AddProcedure({.name = "SLOW_BLOCK", .type = "B"});
  Seed().AddTask(job, {.name = "SLOW_BLOCK",
                       .objectKey = slow,
                       .objectType = ObjectType::Procedure,
                       .actionType = ActionType::Execute,
                       .order = 10});
  // The first sequence's SQL block runs until the second sequence has been turned away.
  const std::filesystem::path release = fixture_.Folder() / "release";
  fixture_.WriteScenario("[KvlSQL]\nstdout=1\nstdout=slow block done\nwait-for-file=" + release.string() + "\n");
  auto first = fixture_.StartJobRunner(fixture_.JobCommandLine("Busy", job, 1, 0), {}, {}, "first");
  ASSERT_FALSE(WaitForRows(fixture_, "SELECT 1 FROM kv_wrk_task_run WHERE wtr_run_status = 'R'").empty());

  RunThreads("Busy", job, 2, 1);
  EXPECT_EQ(Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{"B"}}));
  EXPECT_EQ(Query("SELECT wa_sequence, wa_message FROM kv_wrk_audit_log WHERE wa_status = 'W'"),
            (Rows{{"2", "Job Busy already has a running sequence. Job Blocked until current job completes."}}));
  EXPECT_EQ(Count("kv_wrk_job_run WHERE wjr_sequence = 2"), "0");

  std::ofstream(release).close();
  ASSERT_EQ(first->Wait(60000), Platform::WaitResult::Exited);
  EXPECT_EQ(Query("SELECT wjc_status, wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"W", "C"}})) << Logs();
  EXPECT_EQ(Query("SELECT wtr_return_msg FROM kv_wrk_task_log"), (Rows{{"slow block done"}}));
  // The SQL runner got no password on its command line and no scrambling key in its environment.
  auto journal = StandIns::ReadJournal(fixture_.JournalFolder());
  ASSERT_EQ(journal.size(), 1u);
  for (const auto& argument : journal[0].arguments) EXPECT_EQ(argument.find("Pa55"), std::string::npos) << argument;
  EXPECT_EQ(journal[0].environment.count("KVL_SCRAMBLE_KEY"), 0u);
  EXPECT_EQ(journal[0].environment.at("ORV_META_PWD"), "Pa55'word");
}

// An SQL block whose work folder is missing: the task names the file that could not be made, not
// a program that seems to be missing.
TEST_F(JobRunTest, ABlockWithoutItsWorkFolderNamesTheFileItCouldNotMake) {
  const int job = Seed().AddJob({.name = "NoFolder"});
  const int block = Seed().AddProcedure({.name = "BLOCK", .type = "B"});
  Seed().AddTask(job, {.name = "BLOCK", .objectKey = block, .objectType = ObjectType::Procedure,
                       .actionType = ActionType::Execute, .order = 10});
  const auto missing = fixture_.Folder() / "no" / "such" / "folder";
  auto runner = fixture_.StartJobRunner(
      WithOptionValue(fixture_.JobCommandLine("NoFolder", job, 1, 0), "--work-dir", missing.string()));
  ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);

  const std::string task = Query("SELECT wtr_task_key FROM kv_wrk_task_run")[0][0];
  const std::string message = "The output file " + (missing / ("Kvl" + task + "_SQL.log")).string() + " of " +
                              (JobRunnerFixture::RunnerFolder() / "KvlSQL").string() +
                              " could not be made: No such file or directory";
  EXPECT_EQ(Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_run"),
            (Rows{{"E", "E", message}}))
      << Logs();
  EXPECT_EQ(Query("SELECT wa_status FROM kv_wrk_audit_log WHERE wa_message = '" + message + "'"), (Rows{{"E"}}));
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// A job thread killed while it runs a task: the others finish what they can and leave; the task
// stays "R", so the run stays open. While the killed thread's row is there, a RESTART is refused:
// as a thread that is already running when it is of that number, else as a restart of a run that a
// registered thread still works on. Once the row is removed, a RESTART (which takes up only halted
// and failed tasks) leaves the task as it is, and its thread waits until the task is recovered.
TEST_F(JobRunTest, AThreadKilledInTheMiddleOfATaskLeavesItsTaskRunning) {
  fixture_.Query("CREATE TABLE task_runs (name VARCHAR(64))");
  const int job = Seed().AddJob({.name = "Killed", .maxThreads = 3});
  const int slow = Seed().AddProcedure({.name = "SLOW_BLOCK", .type = "B"});
  Seed().AddTask(job, {.name = "SLOW_BLOCK",
                       .objectKey = slow,
                       .objectType = ObjectType::Procedure,
                       .actionType = ActionType::Execute,
                       .order = 10});
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "QUICK_" + std::to_string(i);
    AddProcedureTask(job, name, 20);
    fixture_.DefineProcedure(name, {"done", "1"}, "INSERT INTO kvrepo.task_runs VALUES (?3)");
  }
  // KvlSQL answers at once, then runs on, its run not yet journalled, until its runner is killed.
  fixture_.WriteScenario("[KvlSQL]\nstdout=1\nstdout=slow block done\nsleep-ms=600000\n");
  std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
  auto mark = [&](int thread) { return "KV_E2E_THREAD=" + fixture_.Folder().string() + "/" + std::to_string(thread); };
  for (int thread = 0; thread < 3; ++thread) {
    runners.push_back(fixture_.StartJobRunner(fixture_.JobCommandLine("Killed", job, 1, thread), {}, {mark(thread)},
                                              "runner" + std::to_string(thread)));
  }
  Rows running = WaitForRows(fixture_,
                             "SELECT wtr_thread FROM kv_wrk_task_run WHERE wtr_name = 'SLOW_BLOCK' "
                             "AND wtr_run_status = 'R'");
  ASSERT_EQ(running.size(), 1u);
  const int victim = std::stoi(running[0][0]);
  // The runner, KvlSQL's supervisor, KvlSQL.
  ASSERT_TRUE(WaitFor([&] { return ProcessesWithEnvironmentEntry(mark(victim)).size() >= 3; }));
  ::kill(runners.at(static_cast<std::size_t>(victim))->Id(), SIGKILL);
  // KvlSQL goes with its runner.
  ASSERT_TRUE(NoProcessLeftWith(mark(victim), 60000));
  for (auto& runner : runners) ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);

  // Every other task ran once and completed; nothing of the killed thread's task was written.
  EXPECT_EQ(Query("SELECT count(*), count(DISTINCT name) FROM task_runs"), (Rows{{"6", "6"}}));
  EXPECT_EQ(Query("SELECT wtr_run_status, count(*) FROM kv_wrk_task_run GROUP BY wtr_run_status ORDER BY 1"),
            (Rows{{"C", "6"}, {"R", "1"}}))
      << Logs();
  EXPECT_EQ(Query("SELECT wtr_thread, wtr_audit_status, wtr_started IS NOT NULL, wtr_completed, wtr_return_msg "
                  "FROM kv_wrk_task_run WHERE wtr_name = 'SLOW_BLOCK'"),
            (Rows{{std::to_string(victim), "<NULL>", "1", "<NULL>", "<NULL>"}}));
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"R"}}));
  EXPECT_EQ(Query("SELECT wjt_thread FROM kv_wrk_job_thread"), (Rows{{std::to_string(victim)}}));
  EXPECT_EQ(Count("kv_wrk_audit_log WHERE wa_status IN ('S', 'F')"), "0");
  EXPECT_NE(Logs().find("Job Killed still has running tasks. This thread is terminating as no waiting tasks"),
            std::string::npos);

  // A RESTART by thread 0 as the dead thread left the run: refused, the run stays as it is.
  const std::string refusal =
      victim == 0 ? "Job thread 0 of job Killed, sequence 1, is already running."
                  : "Job Killed Sequence 1 could not restart. Its job thread " + std::to_string(victim) +
                        " is registered on the run: it still works on the run or closes it.";
  RunThreads("Killed", job, 1, 1, "RESTART");
  auto expectRun = [&](const std::string& restarts, const std::string& threadRows) {
    EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run"), (Rows{{"R", restarts}}));
    EXPECT_EQ(Query("SELECT wtr_run_status, count(*), min(wtr_restart) FROM kv_wrk_task_run GROUP BY wtr_run_status "
                    "ORDER BY 1"),
              (Rows{{"C", "6", restarts}, {"R", "1", restarts}}));
    EXPECT_EQ(Count("kv_wrk_job_thread"), threadRows);
    EXPECT_EQ(Count("kv_wrk_audit_log WHERE wa_status = 'B' AND wa_message = 'Job Killed sequence 1 Restarted.'"),
              restarts);
    EXPECT_EQ(Count("task_runs"), "6");
  };
  expectRun("0", "1");
  EXPECT_EQ(Count("kv_wrk_audit_log WHERE wa_status = 'F' AND wa_message = '" + refusal + "'"), "1");

  // Once its row is removed, a RESTART takes the run up, and its thread stays on it while the task
  // runs with no thread registered to end it: the run is not left without a thread.
  fixture_.Query("DELETE FROM kv_wrk_job_thread WHERE wjt_job_key = " + std::to_string(job) +
                 " AND wjt_sequence = 1 AND wjt_thread = " + std::to_string(victim));
  const std::size_t logBefore = fixture_.JobLogText(job, 0).size();
  auto restarted = fixture_.StartJobRunner(fixture_.JobCommandLine("Killed", job, 1, 0, "RESTART"), {}, {}, "stays");
  ASSERT_TRUE(WaitFor([&] {
    return fixture_.JobLogText(job, 0).find("this thread stays on the run until they end", logBefore) !=
           std::string::npos;
  }, std::chrono::seconds(60))) << Logs();
  expectRun("1", "1");
  // KvlSQL, gone with its runner, never came to journal its run.
  EXPECT_TRUE(StandIns::ReadJournal(fixture_.JournalFolder()).empty());

  // The rest of what the operator does (README): mark the task failed. The waiting thread ends the
  // run failed; a RESTART then completes it.
  fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
                 "WHERE wtr_job_key = " + std::to_string(job) +
                 " AND wtr_sequence = 1 AND wtr_run_status = 'R' AND wtr_name = 'SLOW_BLOCK'");
  ASSERT_EQ(restarted->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run"), (Rows{{"F", "1"}})) << Logs();
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  fixture_.WriteScenario("[KvlSQL]\nstdout=1\nstdout=slow block done\n");
  RunThreads("Killed", job, 1, 1, "RESTART");
  EXPECT_EQ(Count("kv_wrk_job_run"), "0");
  EXPECT_EQ(Count("kv_wrk_job_thread"), "0");
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_log"), (Rows{{"C", "2"}})) << Logs();
  EXPECT_EQ(Query("SELECT wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_log "
                  "WHERE wtr_name = 'SLOW_BLOCK'"),
            (Rows{{"C", "S", "slow block done"}}));
  EXPECT_EQ(Count("task_runs"), "6");
}

}  // namespace
}  // namespace Kelvarin::Testing
