// One job thread run in this process against a tdlite repository, with a sleeper that records the
// fixed waits instead of sleeping: the NEW and RESTART starts, the loop's rules and task dispatch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "loads/CObjLoadTeraCom.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Environment.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "target/TargetOperations.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/standins/StandInJournal.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin {
namespace {

namespace ObjectType = Testing::Repository::ObjectType;
namespace ActionType = Testing::Repository::ActionType;
using Rows = std::vector<std::vector<std::string>>;

class RecordingSleeper final : public Platform::ISleeper {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    waits.push_back(milliseconds);
    if (onSleep) onSleep();
  }
  std::vector<std::uint32_t> waits;
  std::function<void()> onSleep;
};

class JobThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { LogOn("kvrepo"); }
  // The job thread logged on to the repository through `dataSource`, as the program does at start.
  void LogOn(const std::string& dataSource) {
    frame_.logFileName = Platform::FromUtf8((fixture_.Folder() / "unit.log").string());
    frame_.logLevel = 9;
    frame_.programDirectory = Platform::FromUtf8(Testing::JobRunnerFixture::RunnerFolder().string()) + L"/";
    frame_.metaDataSource = L"kvrepo";
    frame_.metaUserName = frame_.metaUserNameForSettings = L"kvuser";
    frame_.metaPassword = L"Pa55'word";
    frame_.metaDatabase = L"kvrepo";
    frame_.metaDatabasePrefix = L"kvrepo.";
    job_.mainFrame = &frame_;
    job_.metaDataSource = Platform::FromUtf8(dataSource);
    job_.metaUserName = L"kvuser";
    job_.metaPassword = L"Pa55'word";
    job_.dsnArchitecture = DsnArchitecture::Bits64;
    job_.metaDatabase = L"kvrepo";
    job_.metaDatabasePrefix = L"kvrepo.";
    job_.workDirectory = Platform::FromUtf8(fixture_.Folder().string());
    job_.logFileName = frame_.logFileName;
    job_.jobName = job_.scriptJobName = L"Nightly";
    job_.taskName = job_.scriptTaskName = L"NO TASK";
    job_.flag = L"NEW";
    job_.jobSequence = 1;
    job_.sequenceText = L"1";
    job_.currentLogLevel = 9;
    job_.backgroundTaskNumber = -1;
    job_.sleeper = &sleeper_;
    ASSERT_EQ(job_.OdbcLogon(), 1);
    ASSERT_TRUE(job_.ReadSessionNumber());
    frame_.PrepareCommon(DsnArchitecture::Bits64, job_);
    job_.metaCom = frame_.metaCom.get();
    job_.CreateJobClasses(frame_);
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_SCENARIO", Platform::FromUtf8(fixture_.ScenarioFile().string()));
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_JOURNAL", Platform::FromUtf8(fixture_.JournalFolder().string()));
  }
  // Logged on through a data source of the repository that gives the scripted answers (see the
  // test data source's ScriptedAnswers.h) to the requests they match.
  void LogOnWithAnswers(const std::string& answers) {
    fixture_.AddAnsweringDataSource("scripted", answers);
    LogOn("scripted");
  }
  // LogOnWithAnswers with the metadata access object on the scripted data source too.
  void LogOnWithAnswersForTheMetadataAccess(const std::string& answers) {
    LogOnWithAnswers(answers);
    frame_.metaDataSource = L"scripted";
    frame_.PrepareCommon(DsnArchitecture::Bits64, job_);
    job_.metaCom = frame_.metaCom.get();
    job_.CreateJobClasses(frame_);
  }
  void TearDown() override {
    Platform::ResetChildEnvironmentVariable(L"KV_STANDIN_SCENARIO");
    Platform::ResetChildEnvironmentVariable(L"KV_STANDIN_JOURNAL");
  }

  Testing::Repository::RepositorySeed Seed() {
    return Testing::Repository::RepositorySeed(fixture_.Repository(), "main");
  }

  int AddJob(int maxThreads = 1) {
    const int key = Seed().AddJob({.name = "Nightly", .maxThreads = maxThreads});
    job_.jobKey = key;
    job_.jobKeyText = std::to_wstring(key);
    job_.auditJobKey = key;
    return key;
  }

  // A procedure object of `type` whose call answers `message` and `status`.
  int AddProcedure(const std::string& name, std::optional<std::string> status = "1",
                   std::optional<std::string> message = "done", const std::string& type = "P") {
    fixture_.DefineProcedure(name, {message, status});
    return Seed().AddProcedure({.name = name, .type = type});
  }

  int AddTask(int job, const std::string& name, int objectKey, int objectType, int action, int order,
              const std::string& indicator = {}) {
    return Seed().AddTask(job, {.name = name,
                                .objectKey = objectKey,
                                .objectType = objectType,
                                .actionType = action,
                                .order = order,
                                .actionIndicator = indicator});
  }
  int AddProcedureTask(int job, const std::string& name, int order, std::optional<std::string> status = "1") {
    return AddTask(job, name, AddProcedure(name, status), ObjectType::Procedure, ActionType::Execute, order);
  }

  Rows Query(const std::string& sql) { return fixture_.Query(sql); }
  Rows Tasks(const std::string& table = "kv_wrk_task_run") {
    return Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg FROM " + table +
                 " ORDER BY wtr_order, wtr_task_key");
  }
  // The audit status, run status and return message of the named task's run row.
  Rows Outcome(const std::string& task) {
    return Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_run WHERE wtr_name = '" +
                 task + "'");
  }
  Rows Audit(const std::string& status) {
    return Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_status = '" + status +
                 "' COLLATE BINARY ORDER BY rowid");
  }
  std::string Log() { return fixture_.LogText("unit.log"); }

  Testing::JobRunnerFixture fixture_;
  CMainFrame frame_;
  CBroWnd job_;
  RecordingSleeper sleeper_;
};

TEST_F(JobThreadTest, TwoTasksThatWaitForEachOtherEndAsAPossibleDependencyLoop) {
  const int job = AddJob();
  const int first = AddProcedureTask(job, "FIRST", 10);
  const int second = AddProcedureTask(job, "SECOND", 20);
  Seed().AddDependency(job, first, second);
  Seed().AddDependency(job, second, first);
  job_.RunJob();
  // Five waits of 200 ms, then the sixth idle pass gives up.
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{200, 200, 200, 200, 200}));
  EXPECT_EQ(Query("SELECT wjr_status, wjr_elapsed_hh FROM kv_wrk_job_run"), (Rows{{"F", "0"}}));
  EXPECT_EQ(Audit("F"), (Rows{{"Job Nightly sequence 1 CAN NOT COMPLETE. Possible task dependency loop. "}}));
  EXPECT_EQ(Tasks(), (Rows{{"FIRST", "W", "<NULL>", "<NULL>"}, {"SECOND", "W", "<NULL>", "<NULL>"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread")[0][0], "0");
}

// A job name with a quote and shell syntax: its SQL literals keep it, and the finisher's publish
// command gets it as one word.
TEST_F(JobThreadTest, ThePublishCommandTakesTheJobNameAsOneWord) {
  const auto published = fixture_.Folder() / "published.txt";
  const std::string name = "Night's $(touch pwned) job";
  const int job = Seed().AddJob({.name = name,
                                 .publishOkay = "cd " + fixture_.Folder().string() +
                                                " && printf '%s|' $JOB_NAME$ $JOB_THREAD$ > " + published.string()});
  job_.jobKey = job;
  job_.jobName = job_.scriptJobName = Platform::FromUtf8(name);
  AddProcedureTask(job, "ONLY", 10);
  job_.RunJob();
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"ONLY", "C", "S", "done"}})) << Log();
  EXPECT_EQ(fixture_.LogText("published.txt"), name + "|0|");
  EXPECT_FALSE(std::filesystem::exists(fixture_.Folder() / "pwned"));
  EXPECT_EQ(Query("SELECT wa_job FROM kv_wrk_audit_log WHERE wa_status = 'S'"), (Rows{{name}}));
}

// The interpreter would run the part of a publish command before a NUL: such a command is not run,
// and the job thread's log (at level 1) and an audit row of the job say why, the repository still
// there while the command is prepared.
TEST_F(JobThreadTest, APublishCommandThatHoldsANulIsNotRunAndTheLogAndAnAuditRowSayWhy) {
  const auto published = fixture_.Folder() / "published.txt";
  const std::string command = "echo cut > " + published.string();
  const int job = Seed().AddJob({.name = "Nightly", .publishOkay = command + std::string(1, '\0') + ".whole"});
  job_.jobKey = job;
  job_.jobKeyText = std::to_wstring(job);
  job_.auditJobKey = job;
  AddProcedureTask(job, "ONLY", 10);
  job_.currentLogLevel = 1;
  job_.RunJob();
  const std::string refusal = "The publish command holds a NUL (U+0000) at character " +
                              std::to_string(command.size() + 1) + ", which would cut it short: it is not run.";
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"ONLY", "C", "S", "done"}}));
  EXPECT_EQ(Audit("E"), (Rows{{refusal}}));
  EXPECT_THAT(Log(), ::testing::HasSubstr(refusal + "\n"));
  EXPECT_FALSE(std::filesystem::exists(published));
}

// A procedure task's name is looked up, and called, as a text that a NUL would cut, or put into a
// literal with U+FFFD in its place that finds nothing: the task says that its name holds a NUL,
// for a procedure of the repository ("P") and one of BTEQ text ("T") alike, and runs nothing;
// the same procedure of a name without one runs.
TEST_F(JobThreadTest, AProcedureTaskWhoseNameHoldsANulSaysSo) {
  const int job = AddJob();
  const std::string nul(1, '\0');
  AddProcedureTask(job, "PROC" + nul + "X", 10);
  AddTask(job, "BTEQ" + nul + "X", AddProcedure("BTEQ" + nul + "X", "1", "done", "T"), ObjectType::Procedure,
          ActionType::Execute, 20);
  AddProcedureTask(job, "PROC_X", 30);
  job_.RunJob();
  const auto refusal = [](const std::string& name) {
    return "The procedure name \"" + name + "\\x00X\" holds a NUL (U+0000) at character " +
           std::to_string(name.size() + 1) + ", which would cut it short: the procedure is not run.";
  };
  EXPECT_EQ(Query("SELECT wtr_run_status, wtr_audit_status, wtr_return_msg FROM kv_wrk_task_run ORDER BY wtr_order"),
            (Rows{{"E", "E", refusal("PROC")}, {"E", "E", refusal("BTEQ")}, {"C", "S", "done"}}))
      << Log();
  EXPECT_TRUE(Testing::StandIns::ReadJournal(fixture_.JournalFolder()).empty());
}

// The mark every program of the run carries names the job and its repository as the repository
// compares them, each value one word whatever it holds, so that a start finds what runners of the
// job left and an operator's pattern matches it.
TEST_F(JobThreadTest, TheRunsMarkNamesTheJobAndItsRepositoryEachValueOneWord) {
  job_.jobName = L"Night's job=1 100%\tq";
  job_.jobSequence = 7;
  job_.jobThreadNumber = 2;
  const std::wstring job = job_.JobMarkText();
  EXPECT_THAT(Platform::ToUtf8(job), ::testing::StartsWith("job=NIGHT%27S%20JOB%3D1%20100%25%09Q repository=KVREPO@KVREPO"));
  const auto odbcIni = Platform::GetEnvironmentVariable(L"ODBCINI");
  ASSERT_TRUE(odbcIni.has_value());
  const std::filesystem::path file = std::filesystem::canonical(Platform::ToUtf8(*odbcIni));
  EXPECT_THAT(Platform::ToUtf8(job), ::testing::HasSubstr(" odbcini=" + file.string()));
  EXPECT_EQ(job_.RunMarkText(), L"sequence=7 thread=2 " + job);

  // One configuration, however the variable spells it: relative, with "." and "..", or through a
  // link, it names the same files.
  const std::filesystem::path link = file.parent_path() / "linked.ini";
  std::filesystem::create_symlink(file, link);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(file.parent_path());
  for (const std::string& spelling : {"./" + file.filename().string(), (file.parent_path() / "." / file.filename()).string(),
                                     "../" + file.parent_path().filename().string() + "/" + file.filename().string(),
                                     link.string()}) {
    Platform::SetChildEnvironmentVariable(L"ODBCINI", Platform::FromUtf8(spelling));
    EXPECT_EQ(job_.JobMarkText(), job) << spelling;
  }
  Platform::ResetChildEnvironmentVariable(L"ODBCINI");
  std::filesystem::current_path(here);
}

// A parent that failed in the task ("E") halts its child at once, without idle passes; the job fails.
TEST_F(JobThreadTest, AnErrorParentHaltsItsChildAndTheJobFails) {
  const int job = AddJob();
  const int parent = AddProcedureTask(job, "BROKEN", 10, "-2");
  const int child = AddProcedureTask(job, "CHILD", 20);
  Seed().AddDependency(job, parent, child);
  job_.RunJob();
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{2000, 200}));
  EXPECT_EQ(Tasks(), (Rows{{"BROKEN", "E", "E", "done"}, {"CHILD", "H", "<NULL>", "Halted by dependency failure or halt"}}));
  EXPECT_EQ(Audit("F"), (Rows{{"Job Nightly sequence 1 FAILED. "}}));
  EXPECT_EQ(Query("SELECT wjc_last_status FROM kv_wrk_job_ctrl"), (Rows{{"F"}}));
}

// The loop reads a waiting task and its parents, then halts it: by then what it read may be old.
// Here the reads give what a RESTART has since changed (the parent halted, its child waiting),
// while another job thread (registered on the run) has since taken the child up: it completed it,
// still runs it, or it failed there. The halt leaves the child as that thread left it: a running child halted would be
// run again by the next RESTART while it still runs, and a failed one would lose its reason.
struct TakenElsewhere {
  std::string name;
  std::string runStatus;  // the child's, as the other job thread left it
  std::string auditStatus;
  std::string message;
  std::string jobStatus;  // the run's, once this thread has left it: "log C" when it moved to the logs
  friend void PrintTo(const TakenElsewhere& c, std::ostream* out) { *out << c.name; }
};

class StaleParentTest : public JobThreadTest, public ::testing::WithParamInterface<TakenElsewhere> {
 protected:
  void SetUp() override {
    const int job = AddJob(2);
    const int parent = AddProcedureTask(job, "PARENT", 10);
    const int child = AddProcedureTask(job, "CHILD", 20);
    Seed().AddDependency(job, parent, child);
    LogOnWithAnswers("match contains wtr_run_status = 'W' ORDER BY\ntimes 1\ncolumns wtr_task_key|wtr_name\nrow " +
                     std::to_string(child) +
                     "|CHILD\nend\n"
                     "match contains Select wtr_run_status, wtr_audit_status, wtr_abort_level\ntimes 1\n"
                     "columns wtr_run_status|wtr_audit_status|wtr_abort_level\nrow H|\\N|0\nend\n");
  }
};

TEST_P(StaleParentTest, AHaltLeavesATaskThatAnotherThreadTookMeanwhileAsItIs) {
  const TakenElsewhere& c = GetParam();
  fixture_.Query(
      "CREATE TRIGGER taken_elsewhere AFTER UPDATE OF wjr_status ON kv_wrk_job_run WHEN new.wjr_status = 'R' "
      "BEGIN INSERT INTO kv_wrk_job_thread (wjt_job_key, wjt_sequence, wjt_thread, wjt_sid, wjt_serial) VALUES "
      "(new.wjr_job_key, new.wjr_sequence, 1, 0, 0); UPDATE kv_wrk_task_run SET wtr_run_status = 'C', wtr_audit_status = 'S', wtr_return_msg = 'done', "
      "wtr_thread = 1 WHERE wtr_name = 'PARENT'; UPDATE kv_wrk_task_run SET wtr_run_status = '" + c.runStatus +
      "', wtr_audit_status = '" + c.auditStatus + "', wtr_return_msg = '" + c.message +
      "', wtr_thread = 1 WHERE wtr_name = 'CHILD'; END");
  job_.RunJob();
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg, wtr_thread FROM kv_wrk_task_run "
                  "UNION ALL SELECT wtr_name, 'log ' || wtr_run_status, wtr_audit_status, wtr_return_msg, wtr_thread "
                  "FROM kv_wrk_task_log ORDER BY 1 DESC"),
            (Rows{{"PARENT", c.jobStatus == "log C" ? "log C" : "C", "S", "done", "1"},
                  {"CHILD", (c.jobStatus == "log C" ? "log " : "") + c.runStatus, c.auditStatus, c.message, "1"}}))
      << Log();
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run UNION ALL SELECT 'log ' || wjr_status FROM kv_wrk_job_log"),
            (Rows{{c.jobStatus}}));
}

INSTANTIATE_TEST_SUITE_P(
    ChildTaken, StaleParentTest,
    ::testing::Values(TakenElsewhere{"Completed", "C", "S", "done", "log C"},
                      // This thread leaves the run to the thread that runs the child.
                      TakenElsewhere{"Running", "R", "S", "running", "R"},
                      TakenElsewhere{"Failed", "E", "E", "failed in job thread 1", "F"}),
    [](const ::testing::TestParamInfo<TakenElsewhere>& info) { return info.param.name; });

TEST_F(JobThreadTest, DisabledTasksAreSkippedAndTheirChildrenRun) {
  const int job = AddJob();
  const int once =
      AddTask(job, "ONCE_OFF", AddProcedure("ONCE_OFF"), ObjectType::Procedure, ActionType::Execute, 10, "A");
  const int off =
      AddTask(job, "ALWAYS_OFF", AddProcedure("ALWAYS_OFF"), ObjectType::Procedure, ActionType::Execute, 20, "B");
  const int child = AddProcedureTask(job, "CHILD", 30);
  Seed().AddDependency(job, once, child);
  Seed().AddDependency(job, off, child);
  job_.RunJob();
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"ONCE_OFF", "C", "S", "Task Disabled, Skipped."},
                                            {"ALWAYS_OFF", "C", "S", "Task Disabled, Skipped."},
                                            {"CHILD", "C", "S", "done"}}));
  EXPECT_EQ(Query("SELECT wtr_elapsed_hh, wtr_elapsed_mi, wtr_thread FROM kv_wrk_task_log WHERE wtr_name = 'ONCE_OFF'"),
            (Rows{{"0", "0", "0"}}));
  // Disabled for one run only: the next run takes part again.
  EXPECT_EQ(Query("SELECT wtc_name, wtc_action_ind FROM kv_wrk_task_ctrl ORDER BY wtc_order"),
            (Rows{{"ONCE_OFF", ""}, {"ALWAYS_OFF", "B"}, {"CHILD", "<NULL>"}}));
  EXPECT_EQ(Audit("S"), (Rows{{"Job Nightly sequence 1 Completed. "}}));
}

TEST_F(JobThreadTest, ATaskNoActionServesCountsAsIdleSoTheJobEnds) {
  const int job = AddJob();
  AddTask(job, "ODD_TYPE", AddProcedure("ODD_TYPE"), 40, ActionType::Execute, 10);
  job_.RunJob();
  EXPECT_EQ(sleeper_.waits.size(), 5u);
  EXPECT_EQ(Tasks(), (Rows{{"ODD_TYPE", "W", "<NULL>", "<NULL>"}}));
  EXPECT_EQ(Audit("F").size(), 1u);
  EXPECT_NE(Log().find("Task 1 of job Nightly has object type 40, which no action serves"), std::string::npos);
}

TEST_F(JobThreadTest, AnIdleThreadWaitsTheIdleWaitWhileAnotherThreadRunsATask) {
  const int job = Seed().AddJob({.name = "Nightly", .maxThreads = 2, .idleThreadWait = 7});
  const int elsewhere = AddProcedureTask(job, "ELSEWHERE", 10);
  const int later = AddProcedureTask(job, "LATER", 20);
  Seed().AddDependency(job, elsewhere, later);
  // Another job thread claims the first task as the run starts and ends it at this thread's
  // first idle wait.
  sleeper_.onSleep = [&] {
    fixture_.Query(
        "UPDATE kv_wrk_task_run SET wtr_run_status = 'C', wtr_audit_status = 'S', wtr_thread = 1 "
        "WHERE wtr_name = 'ELSEWHERE'");
  };
  fixture_.Query(
      "CREATE TRIGGER claim_elsewhere AFTER UPDATE OF wjr_status ON kv_wrk_job_run WHEN new.wjr_status = 'R' "
      "BEGIN UPDATE kv_wrk_task_run SET wtr_run_status = 'R', wtr_thread = 1 WHERE wtr_name = 'ELSEWHERE'; END");
  job_.RunJob();
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{7000, 2000}));
  EXPECT_EQ(Query("SELECT wtr_name, wtr_thread FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"ELSEWHERE", "1"}, {"LATER", "0"}}));
}

// A thread whose next task waits behind a task that runs on says once, at level 4, that it stays
// on the run when no job thread registered on the run runs that task (its thread died and its
// row was removed), and nothing while that thread's row is there. The task is recovered (marked
// failed) at the thread's second wait: the waiting task is halted and the run fails.
class DeadThreadsTaskTest : public JobThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeadThreadsTaskTest, AThreadWaitingBehindItSaysOnceThatItStaysWhenNoRegisteredThreadRunsIt) {
  const bool registered = GetParam();
  const int job = Seed().AddJob({.name = "Nightly", .maxThreads = 2, .idleThreadWait = 7});
  const int dead = AddProcedureTask(job, "DEAD", 10);
  const int behind = AddProcedureTask(job, "BEHIND", 20);
  Seed().AddDependency(job, dead, behind);
  // Job thread 2 claimed DEAD as the run started, and died.
  fixture_.Query(
      "CREATE TRIGGER claimed_by_the_dead AFTER UPDATE OF wjr_status ON kv_wrk_job_run WHEN new.wjr_status = 'R' "
      "BEGIN UPDATE kv_wrk_task_run SET wtr_run_status = 'R', wtr_thread = 2 WHERE wtr_name = 'DEAD'; " +
      std::string(registered ? "INSERT INTO kv_wrk_job_thread VALUES (new.wjr_job_key, new.wjr_sequence, 2, 0, 0); "
                             : "") +
      "END");
  sleeper_.onSleep = [&] {
    if (sleeper_.waits.size() == 2) {
      fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
                     "WHERE wtr_name = 'DEAD'");
    }
  };
  job_.RunJob();
  const std::string stays =
      "Job Nightly sequence 1 has running tasks that no other job thread registered on the run runs: this thread "
      "stays on the run until they end";
  const std::string log = Log();
  std::size_t said = 0;
  for (std::size_t at = log.find(stays); at != std::string::npos; at = log.find(stays, at + 1)) ++said;
  EXPECT_EQ(said, registered ? 0u : 1u) << log;
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{7000, 7000, 200})) << log;
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"F"}}));
  EXPECT_EQ(Tasks(), (Rows{{"DEAD", "E", "<NULL>", "Its job thread died"},
                           {"BEHIND", "H", "<NULL>", "Halted by dependency failure or halt"}}));
}

INSTANTIATE_TEST_SUITE_P(ItsThreadRow, DeadThreadsTaskTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Registered" : "Removed"; });

// The job is Blocked (by a start refused behind its run) when the run completes: its closer, as it
// leaves, lets the job go only when no other run of the job is left that a start is blocked
// behind: one in any status but failed (none at all among them), or a failed one that a job
// thread is still registered on.
struct OtherRun {
  std::string name;
  std::optional<std::string> status;  // none: no other run; "NULL": a run of no status
  bool threadRegistered;
  std::string controlStatus;  // the job's afterwards
};

void PrintTo(const OtherRun& run, std::ostream* out) { *out << run.name; }

class BlockedJobTest : public JobThreadTest, public ::testing::WithParamInterface<OtherRun> {};

TEST_P(BlockedJobTest, AClosedRunReleasesTheJobOnlyWhenNoOtherRunHoldsIt) {
  const OtherRun& c = GetParam();
  const int job = AddJob();
  AddProcedureTask(job, "ONLY", 10);
  ASSERT_EQ(job_.StartNewJob(), 1);
  const std::string key = std::to_string(job);
  if (c.status) {
    Query("INSERT INTO kv_wrk_job_run (wjr_job_key, wjr_sequence, wjr_restart, wjr_status, wjr_name) VALUES (" + key +
          ", 2, 0, " + (*c.status == "NULL" ? "NULL" : "'" + *c.status + "'") + ", 'Nightly')");
  }
  if (c.threadRegistered) Query("INSERT INTO kv_wrk_job_thread VALUES (" + key + ", 2, 1, 0, 0)");
  Query("UPDATE kv_wrk_job_ctrl SET wjc_status = 'B'");
  EXPECT_EQ(job_.RunTaskLoop(), 1) << Log();
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_log"), (Rows{{"C"}}));
  EXPECT_EQ(Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{c.controlStatus}}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BlockedJobTest,
    ::testing::Values(OtherRun{"None", std::nullopt, false, "W"}, OtherRun{"Running", "R", false, "B"},
                      OtherRun{"OfNoStatus", "NULL", false, "B"}, OtherRun{"Failed", "F", false, "W"},
                      OtherRun{"FailedWithAThreadRegistered", "F", true, "B"}),
    [](const auto& info) { return info.param.name; });

TEST_F(JobThreadTest, ATaskAnotherThreadClaimsAndEndsFirstIsPassedOver) {
  const int job = AddJob(2);
  AddProcedureTask(job, "RACED", 10);
  AddProcedureTask(job, "MINE", 20);
  // Between this thread's read of the waiting row and its claim, another job thread claims
  // the task and ends it: this thread's claim finds no waiting row.
  fixture_.Query(
      "CREATE TRIGGER lose_claim BEFORE UPDATE OF wtr_run_status ON kv_wrk_task_run "
      "WHEN old.wtr_name = 'RACED' AND new.wtr_run_status = 'R' AND new.wtr_thread = 0 "
      "BEGIN UPDATE kv_wrk_task_run SET wtr_run_status = 'C', wtr_audit_status = 'S', wtr_thread = 1 "
      "WHERE wtr_name = 'RACED'; SELECT RAISE(IGNORE); END");
  job_.RunJob();
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_thread FROM kv_wrk_task_log ORDER BY wtr_order"),
            (Rows{{"RACED", "C", "1"}, {"MINE", "C", "0"}}));
  EXPECT_EQ(Audit("F"), Rows{});
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread")[0][0], "0");
}

TEST_F(JobThreadTest, EveryRoadEndsInTheTaskRowWithItsStatusesAndMessage) {
  const int job = AddJob();
  const int load = Seed().AddLoadTable({.name = "load_orders"});
  const int loadWithUpdate =
      Seed().AddLoadTable({.name = "load_items", .procedureKey = AddProcedure("UPDATE_ITEMS", "-1", "partly")});
  struct Case {
    std::string name;
    int objectKey;
    int objectType;
    int action;
    Rows expected;
  } cases[] = {
      {"ACTION_16", load, ObjectType::LoadTable, 16, {{"E", "E", "This action is not supported"}}},
      {"LOAD_EXPORT", load, 13, ActionType::Load, {{"E", "E", "This action is not supported"}}},
      {"EXECUTE_TABLE", load, ObjectType::LoadTable, ActionType::Execute, {{"E", "E", "This action is not supported"}}},
      {"CREATE_LOAD_8", load, ObjectType::LoadTable, 15, {{"E", "E", "This action is not supported"}}},
      {"LOAD_ORDERS",
       load,
       ObjectType::LoadTable,
       ActionType::Load,
       // The load object's refusal reaches the task row.
       {{"E", "E", "No connection is defined for this load table.\nPlease set the connection in the table properties"}}},
      {"DROP_TABLE",
       load,
       ObjectType::LoadTable,
       ActionType::Drop,
       // A table that does not exist is dropped already.
       {{"S", "C", "Drop completed. Table dropped."}}},
      // A host-script task whose object has no script header finds no connection.
      {"RUN_SCRIPT", load, ObjectType::HostScript, ActionType::Execute,
       {{"E", "E", "The specified Connection could not be found\n"}}},
      {"TRUNCATE",
       load,
       ObjectType::LoadTable,
       19,
       {{"E", "E", "Truncate Failed"}}},
      {"NO_UPDATE",
       load,
       ObjectType::LoadTable,
       ActionType::Update,
       {{"E", "E", "The update procedure for this object could not be found"}}},
      {"load_items", loadWithUpdate, ObjectType::LoadTable, ActionType::Update, {{"W", "C", "partly"}}},
      {"NO_CUSTOM",
       load,
       ObjectType::LoadTable,
       18,
       {{"E", "E", "The custom procedure for this object could not be found"}}},
  };
  int order = 0;
  for (const auto& c : cases) AddTask(job, c.name, c.objectKey, c.objectType, c.action, order += 10);
  job_.RunJob();
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.name), c.expected) << c.name;
  EXPECT_EQ(Audit("F"), (Rows{{"The specified Connection could not be found\n"}, {"Job Nightly sequence 1 FAILED. "}}));
}

TEST_F(JobThreadTest, TasksOnAHiveTargetBelongToTheAdapterService) {
  const int job = AddJob();
  const int hive = Seed().AddConnection({.name = "lake", .type = "H", .databaseType = 8});
  const int target = Seed().AddTarget({.name = "lake_target", .connectionKey = hive});
  const int source = Seed().AddConnection({.name = "files", .type = "W"});
  const int lakeTable = Seed().AddLoadTable({.name = "load_lake", .connectionKey = source, .targetKey = target});
  const int procedure = AddProcedure("STILL_LOCAL");
  AddTask(job, "LOAD_LAKE", lakeTable, ObjectType::LoadTable, ActionType::Create, 10);
  AddTask(job, "STILL_LOCAL", procedure, ObjectType::Procedure, ActionType::Execute, 20);
  job_.RunJob();
  EXPECT_EQ(Outcome("LOAD_LAKE"),
            (Rows{{"E", "E", "VYN not configured"}}));
  EXPECT_EQ(Outcome("STILL_LOCAL"), (Rows{{"S", "C", "done"}}));
}

TEST_F(JobThreadTest, IndexRoadsWithoutIndexesOrWithoutIndexSupport) {
  const int job = AddJob();
  // A table on a target of the database type, and the target.
  const auto table = [&](const std::string& name, int databaseType) {
    const int connection = Seed().AddConnection({.name = name + "_connection", .databaseType = databaseType});
    const int target = Seed().AddTarget({.name = name + "_target", .connectionKey = connection, .database = "dw"});
    const int key = Seed().AddObject(name, 7, target);
    Seed().Insert("kv_stage_tab", {{"st_obj_key", Testing::Repository::SqlValue{std::int64_t{key}}},
                                   {"st_table_name", name}});
    return std::pair{key, target};
  };
  const int bare = table("bare", 4).first;
  const auto [netezza, netezzaTarget] = table("appliance", 6);
  const int netezzaIndex = Seed().AddObject("ix_appliance", 10, netezzaTarget);
  struct Case {
    std::string name;
    int objectKey;
    int objectType;
    int action;
    Rows expected;
  } cases[] = {
      {"DROP_BARE", bare, 7, 3, {{"S", "C", "Index drop completed. 0 indexes dropped."}}},
      {"PREDROP_BARE", bare, 7, 4, {{"S", "C", "Index pre drop completed. 0 indexes dropped."}}},
      {"BUILD_BARE", bare, 7, 9, {{"S", "C", "Index build completed. 0 indexes built."}}},
      {"REBUILD_BARE", bare, 7, 10, {{"S", "C", "Build all completed. 0 indexes built."}}},
      {"DROP_APPLIANCE", netezza, 7, 3, {{"E", "E", "Database type doesn't support indexes."}}},
      {"PREDROP_APPLIANCE", netezza, 7, 4, {{"E", "E", "Failed to identify Pre drop Indexes"}}},
      {"BUILD_APPLIANCE", netezza, 7, 9, {{"E", "E", "Build of indexes FAILED"}}},
      {"REBUILD_APPLIANCE", netezza, 7, 10, {{"E", "E", "Database type doesn't support indexes."}}},
      {"DROP_NOTHING", 99999, 7, 3, {{"E", "E", "Drop of indexes FAILED"}}},
      {"REBUILD_NOTHING", 99999, 7, 10, {{"E", "E", "Build all indexes FAILED"}}},
      {"CREATE_NO_INDEX", 99999, 10, ActionType::Create, {{"E", "E", "Create of object FAILED"}}},
      {"DROP_NO_INDEX", 99999, 10, ActionType::Drop, {{"E", "E", "Drop of object FAILED"}}},
      {"CREATE_ON_APPLIANCE", netezzaIndex, 10, ActionType::Create, {{"E", "E", "Create of object FAILED"}}},
      {"DROP_ON_APPLIANCE", netezzaIndex, 10, ActionType::Drop, {{"E", "E", "Drop of object FAILED"}}},
  };
  int order = 0;
  for (const auto& c : cases) AddTask(job, c.name, c.objectKey, c.objectType, c.action, order += 10);
  job_.RunJob();
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.name), c.expected) << c.name;
  // Every index task on the appliance says why in an audit row.
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_audit_log WHERE wa_status = 'E' AND "
                  "wa_message = 'Database type doesn''t support indexes.'"),
            (Rows{{"6"}}));
}

// No task reports what the task before it left: the failed truncate's reason stays with the
// truncate, and the process of a table on a target without indexes, with no index to pre-drop or
// build, ends as its update procedure did.
TEST_F(JobThreadTest, NoTaskReportsTheFailureOfTheTaskBeforeIt) {
  const int job = AddJob();
  const int missing = Seed().AddLoadTable({.name = "load_orders"});
  const int connection = Seed().AddConnection({.name = "appliance_connection", .databaseType = 6});
  const int target = Seed().AddTarget({.name = "appliance_target", .connectionKey = connection, .database = "dw"});
  const int appliance = Seed().AddObject("appliance", ObjectType::StageTable, target);
  Seed().Insert("kv_stage_tab",
                {{"st_obj_key", Testing::Repository::SqlValue{std::int64_t{appliance}}},
                 {"st_table_name", std::string("appliance")},
                 {"st_update_key", Testing::Repository::SqlValue{std::int64_t{AddProcedure("UPDATE_APPLIANCE")}}}});
  AddTask(job, "TRUNCATE", missing, ObjectType::LoadTable, 19, 10);
  AddTask(job, "PROCESS", appliance, ObjectType::StageTable, ActionType::Process, 20);
  job_.RunJob();
  EXPECT_EQ(Outcome("TRUNCATE"), (Rows{{"E", "E", "Truncate Failed"}}));
  EXPECT_EQ(Outcome("PROCESS"), (Rows{{"S", "C", "done"}})) << Log();
  EXPECT_EQ(Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'PROCESS'"), Rows{});
}

TEST_F(JobThreadTest, ProcedureTasksRunByTheirType) {
  const int job = AddJob();
  // A BTEQ procedure that names no connection runs on the warehouse's.
  Seed().AddConnection({.name = "DataWarehouse", .attributes = "DataWarehouse;"});
  const std::string quoted = "it's done";
  const std::string longMessage(1500, 'x');
  struct Case {
    std::string name;
    std::string type;
    std::optional<std::string> status;
    std::optional<std::string> message;
    Rows expected;
  } cases[] = {
      {"PLAIN", "P", "1", quoted, {{"S", "C", quoted}}},
      {"WARNS", "P", "-1", "careful  ", {{"W", "C", "careful"}}},
      {"NO_STATUS", "P", std::nullopt, "no status", {{"E", "E", "no status"}}},
      {"ESCAPED", "M", "-2", "ignored", {{"S", "C", "Result status unknown"}}},
      // A BTEQ procedure without lines never reaches bteq and says why.
      {"BTEQ_KIND", "T", "1", "x", {{"E", "E", "Procedure lines could not be found"}}},
      {"LONG", "P", "1", longMessage, {{"S", "C", std::string(1024, 'x')}}},
  };
  int order = 0;
  for (const auto& c : cases) {
    AddTask(job, c.name, AddProcedure(c.name, c.status, c.message, c.type), ObjectType::Procedure, ActionType::Execute,
            order += 10);
  }
  const int failing = AddProcedure("FAILING");
  fixture_.DefineProcedure("FAILING", {}, "", 3807, "Object 'kvrepo.missing' does not exist.");
  AddTask(job, "FAILING", failing, ObjectType::Procedure, ActionType::Execute, order += 10);
  // A BTEQ procedure whose connection cannot be read says which and why, in an error row too.
  AddTask(job, "BTEQ_UNREAD", Seed().AddProcedure({.name = "BTEQ_UNREAD", .type = "T", .templateKey = 99999}),
          ObjectType::Procedure, ActionType::Execute, order += 10);
  job_.RunJob();
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.name), c.expected) << c.name;
  const std::string unread =
      "The procedure's connection (key 99999) could not be read: The specified connection could not be found.";
  EXPECT_EQ(Outcome("BTEQ_UNREAD"), (Rows{{"E", "E", unread}}));
  EXPECT_EQ(Query("SELECT wd_status, wd_message FROM kv_wrk_error_log WHERE wd_task = 'BTEQ_UNREAD'"),
            (Rows{{"E", unread}}));
  auto failed = Outcome("FAILING");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0][0] + failed[0][1], "EE");
  EXPECT_TRUE(failed[0][2].starts_with("Execute of FAILING has failed. ")) << failed[0][2];
  EXPECT_NE(failed[0][2].find("does not exist"), std::string::npos) << failed[0][2];
  EXPECT_EQ(Audit("F").front()[0], failed[0][2]);
}

// A call's outputs take the rooms an earlier call of the thread left its outputs in: a call
// without markers, whose outputs keep their presets, reads each preset exactly, not on into what
// a long output left behind it. Two such calls, so that each room of the long call serves one.
TEST_F(JobThreadTest, ACallWithoutMarkersReadsItsPresetsExactlyAfterALongOutput) {
  const int job = AddJob();
  const std::string longMessage(3000, 'x');
  AddTask(job, "LONG", AddProcedure("LONG", "1", longMessage), ObjectType::Procedure, ActionType::Execute, 10);
  int order = 10;
  for (const char* name : {"ESCAPED_ONE", "ESCAPED_TWO"}) {
    AddTask(job, name, AddProcedure(name, "-2", "ignored", "M"), ObjectType::Procedure, ActionType::Execute,
            order += 10);
  }
  job_.RunJob();
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"LONG", "C", "S", std::string(1024, 'x')},
                                            {"ESCAPED_ONE", "C", "S", "Result status unknown"},
                                            {"ESCAPED_TWO", "C", "S", "Result status unknown"}}));
}

TEST_F(JobThreadTest, BlockProceduresRunThroughTheSqlRunner) {
  fixture_.Query("CREATE TABLE block_runs (task INTEGER)");
  const int job = AddJob();
  const int block =
      Seed().AddProcedure({.name = "FILL_BLOCK",
                           .type = "B",
                           .lines = {"INSERT INTO kvrepo.block_runs VALUES (1);",
                                     "INSERT INTO kvrepo.block_runs SELECT task + 1 FROM kvrepo.block_runs;"}});
  AddTask(job, "FILL_BLOCK", block, ObjectType::Procedure, ActionType::Execute, 10);
  const int scripted = Seed().AddProcedure({.name = "SCRIPTED_BLOCK", .type = "B"});
  AddTask(job, "SCRIPTED_BLOCK", scripted, ObjectType::Procedure, ActionType::Execute, 20);
  const int crashing = Seed().AddProcedure({.name = "CRASHING_BLOCK", .type = "B"});
  AddTask(job, "CRASHING_BLOCK", crashing, ObjectType::Procedure, ActionType::Execute, 30);
  const int unnamed = Seed().AddProcedure({.name = "SOME_BLOCK", .type = "B"});
  AddTask(job, "OTHER_NAME", unnamed, ObjectType::Procedure, ActionType::Execute, 40);
  fixture_.WriteScenario("[KvlSQL]\nmatch=update " + std::to_string(scripted) +
                         " \nstdout=-1\nstdout=half of it\nstdout=info one\nstdout=info two\nsql-out=out line  \n"
                         "[KvlSQL]\nmatch=update " +
                         std::to_string(crashing) + " \nstderr=it broke\nexit=3\n");
  job_.RunJob();

  EXPECT_EQ(Query("SELECT task FROM block_runs ORDER BY task"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(Query("SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_run "
                  "ORDER BY wtr_order"),
            (Rows{{"FILL_BLOCK", "S", "C", "Block of object " + std::to_string(block) + " completed: 2 statement(s)."},
                  {"SCRIPTED_BLOCK", "W", "C", "half of it"},
                  {"CRASHING_BLOCK", "E", "E",
                   "Unexpected return 3 when issuing the 'system' command.\nMay be due to no Kelvarin executable " +
                       (Testing::JobRunnerFixture::RunnerFolder() / "KvlSQL").string() +
                       " in the Kelvarin program directory, or errors as shown in the output."},
                  {"OTHER_NAME", "E", "E", "Failed to locate procedure OTHER_NAME."}}));
  EXPECT_EQ(Query("SELECT wd_status, wd_message FROM kv_wrk_error_log ORDER BY rowid"),
            (Rows{{"I", "Statement 1: 1 row(s)"},
                  {"I", "Statement 2: 1 row(s)"},
                  {"I", "info one"},
                  {"I", "info two"},
                  {"I", "out line"}}));
  // The result files are read and removed; a failed run leaves its output for the operator.
  EXPECT_FALSE(std::filesystem::exists(fixture_.Folder() / ("Kvl" + std::to_string(1) + "_SQL.log")));
  EXPECT_TRUE(std::filesystem::exists(fixture_.Folder() / ("Kvl" + std::to_string(3) + "_SQL.log")));
  // The runner got a reference to the password, never the password, and read it from its
  // environment.
  auto journal = Testing::StandIns::ReadJournal(fixture_.JournalFolder());
  ASSERT_EQ(journal.size(), 3u);
  for (const auto& entry : journal) {
    EXPECT_EQ(entry.program, "KvlSQL");
    ASSERT_EQ(entry.arguments.size(), 11u);
    EXPECT_EQ(entry.arguments[2], "KVENV~ORV_META_PWD~");
    for (const auto& argument : entry.arguments) EXPECT_EQ(argument.find("Pa55"), std::string::npos);
    EXPECT_EQ(entry.environment.at("ORV_META_PWD"), "Pa55'word");
  }
  EXPECT_EQ(journal[0].arguments[8], "update");
  EXPECT_EQ(journal[0].arguments[9], std::to_string(block));
  EXPECT_EQ(Audit("E").size(), 2u);
}

TEST_F(JobThreadTest, NewStartsRefuseGiveUpAndBlockAsTheRunsSay) {
  AddJob();
  job_.jobName = L"Nowhere";
  EXPECT_EQ(job_.StartNewJob(), 0);
  EXPECT_EQ(Audit("F"), (Rows{{"Job Nowhere passed invalid job name. No such job found"}}));

  // A job name in another case, and the same run started twice.
  job_.jobName = L"nightly";
  EXPECT_EQ(job_.StartNewJob(), 1);
  EXPECT_FALSE(frame_.startRefused);
  EXPECT_EQ(job_.StartNewJob(), 0);
  EXPECT_EQ(Audit("F").back(), (std::vector<std::string>{"Job nightly is already running."}));
  EXPECT_TRUE(frame_.startRefused) << "the closing line does not say that the start was refused";

  // Another sequence while this one has not failed: blocked.
  job_.jobSequence = 2;
  job_.sequenceText = L"2";
  EXPECT_EQ(job_.StartNewJob(), 0);
  EXPECT_EQ(Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{"B"}}));
  EXPECT_EQ(Audit("W"),
            (Rows{{"Job nightly already has a running sequence. Job Blocked until current job completes."}}));

  // A failed run that its job thread is still registered on (closing it) is that thread's: blocked
  // as beside a running one.
  fixture_.Query("UPDATE kv_wrk_job_run SET wjr_status = 'F'");
  EXPECT_EQ(job_.StartNewJob(), 0);
  EXPECT_EQ(Query("SELECT wjr_sequence, wjr_status FROM kv_wrk_job_run"), (Rows{{"1", "F"}}));
  EXPECT_EQ(Audit("W").size(), 2u);

  // Once the only earlier run failed and its thread left it, it is given up and moved to the logs.
  fixture_.Query("DELETE FROM kv_wrk_job_thread");
  EXPECT_EQ(job_.StartNewJob(), 1);
  EXPECT_EQ(Query("SELECT wjr_sequence, wjr_status, wjr_completed IS NOT NULL FROM kv_wrk_job_log"),
            (Rows{{"1", "G", "1"}}));
  EXPECT_EQ(Query("SELECT wjr_sequence, wjr_status FROM kv_wrk_job_run"), (Rows{{"2", "R"}}));
  EXPECT_EQ(Audit("W").back(),
            (std::vector<std::string>{"Job nightly has a previously Failed (incomplete) sequence. Now Aborted."}));
  EXPECT_EQ(Audit("B"), (Rows{{"Job nightly sequence 1 Started."}, {"Job nightly sequence 2 Started."}}));
  EXPECT_EQ(Query("SELECT wjt_sequence, wjt_thread, wjt_sid = wjt_serial FROM kv_wrk_job_thread ORDER BY 1"),
            (Rows{{"2", "0", "1"}}));
  // The run that blocked the job is gone: the start takes its Blocked status back before it writes
  // the job's next start.
  EXPECT_EQ(Query("SELECT wjc_status FROM kv_wrk_job_ctrl"), (Rows{{"W"}}));
}

TEST_F(JobThreadTest, NewStartOfARunOnceJobRemovesItsControlRowsAndClearsOldLogs) {
  const int job = Seed().AddJob({.name = "Nightly", .type = "O", .avgCount = 2});
  job_.jobKey = job;
  AddProcedureTask(job, "ONLY", 10);
  job_.taskName = L"NO+JOB";
  EXPECT_EQ(job_.StartNewJob(), 1);
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_ctrl")[0][0], "0");
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_task_ctrl")[0][0], "0");
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_run"), (Rows{{"ONLY", "W"}}));
  // The start's audit rows name the job as their task.
  EXPECT_EQ(Query("SELECT wa_status, wa_task FROM kv_wrk_audit_log ORDER BY rowid"),
            (Rows{{"B", "Nightly"}, {"I", "Nightly"}}));
  EXPECT_NE(Audit("I")[0][0].find("old run(s) cleared"), std::string::npos);
}

TEST_F(JobThreadTest, ASecondaryThreadGivesUpAfterThirteenPolls) {
  AddJob();
  job_.jobThreadNumber = 1;
  EXPECT_EQ(job_.StartNewJob(), 0);
  std::vector<std::uint32_t> waits{2000};
  waits.insert(waits.end(), 12, 9999);
  EXPECT_EQ(sleeper_.waits, waits);
  EXPECT_EQ(Audit("E"), (Rows{{"Job Nightly sequence 1 thread 1 failed to locate job. Terminating..."}}));
}

// A run "R" is taken up only with a row of a job thread of its sequence beside it: without one, it
// is a run whose threads died, which job thread 0 has not yet reset. The row need not be thread
// 0's: a thread started late joins a run whose thread 0 has left it to the others. A row of the
// sequence without a thread's number is no job thread's.
TEST_F(JobThreadTest, ASecondaryThreadRegistersOnceAThreadOfTheSequenceHasTakenTheRunUp) {
  AddJob();
  job_.jobThreadNumber = 1;
  const std::string key = std::to_string(job_.jobKey);
  sleeper_.onSleep = [&] {
    if (sleeper_.waits.size() == 2) {
      fixture_.Query(
          "INSERT INTO kv_wrk_job_run (wjr_job_key, wjr_name, wjr_sequence, wjr_status, wjr_max_threads) "
          "VALUES (" + key + ", 'NIGHTLY  ', 1, 'R', 4)");
      fixture_.Query("INSERT INTO kv_wrk_job_thread VALUES (" + key + ", 2, 0, 1, 1)");
      fixture_.Query("INSERT INTO kv_wrk_job_thread VALUES (" + key + ", 1, NULL, 0, 0)");
    } else if (sleeper_.waits.size() == 3) {
      fixture_.Query("INSERT INTO kv_wrk_job_thread VALUES (" + key + ", 1, 2, 7, 7)");
    }
  };
  EXPECT_EQ(job_.RestartJob(), 1);
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{2000, 9999, 9999}));
  EXPECT_EQ(job_.maxThreads, 4);
  EXPECT_EQ(job_.idleThreadWait, 30);
  EXPECT_EQ(Query("SELECT wjt_sequence, wjt_thread FROM kv_wrk_job_thread ORDER BY 1, 2"),
            (Rows{{"1", "<NULL>"}, {"1", "1"}, {"1", "2"}, {"2", "0"}}));
}

TEST_F(JobThreadTest, RestartPutsStoppedTasksBackAndKeepsCompletedOnes) {
  AddJob();
  EXPECT_EQ(job_.RestartJob(), 0);
  EXPECT_EQ(Audit("F"), (Rows{{"Job Nightly Sequence 1 could not restart. Not running"}}));

  const int job = job_.jobKey;
  AddProcedureTask(job, "DONE", 10);
  AddProcedureTask(job, "BROKEN", 20);
  AddProcedureTask(job, "HALTED", 30);
  AddProcedureTask(job, "RUNNING", 40);
  ASSERT_EQ(job_.StartNewJob(), 1);
  fixture_.Query(
      "UPDATE kv_wrk_task_run SET wtr_run_status = CASE wtr_name WHEN 'DONE' THEN 'C' WHEN 'BROKEN' THEN 'E' "
      "WHEN 'HALTED' THEN 'H' ELSE 'R' END, wtr_audit_status = 'S', wtr_return_msg = 'x', "
      "wtr_info_count = 3, wtr_started = '2020-01-01 00:00:00.000000'");
  fixture_.Query("UPDATE kv_wrk_job_run SET wjr_status = 'F', wjr_max_threads = 6");
  fixture_.Query("DELETE FROM kv_wrk_job_thread");
  job_.maxThreads = 0;
  EXPECT_EQ(job_.RestartJob(), 1);
  EXPECT_EQ(job_.maxThreads, 6);
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run"), (Rows{{"R", "1"}}));
  EXPECT_EQ(Query("SELECT wtr_name, wtr_run_status, wtr_audit_status, wtr_return_msg, wtr_info_count, wtr_started, "
                  "wtr_restart FROM kv_wrk_task_run ORDER BY wtr_order"),
            (Rows{{"DONE", "C", "S", "x", "3", "2020-01-01 00:00:00.000000", "1"},
                  {"BROKEN", "W", "<NULL>", "<NULL>", "0", "<NULL>", "1"},
                  {"HALTED", "W", "<NULL>", "<NULL>", "0", "<NULL>", "1"},
                  {"RUNNING", "R", "S", "x", "3", "2020-01-01 00:00:00.000000", "1"}}));
  EXPECT_EQ(Audit("B").back(), (std::vector<std::string>{"Job Nightly sequence 1 Restarted."}));
}

// A RESTART of thread 0 beside the thread rows left on a failed run: the row of any other thread
// refuses it first, naming the lowest such thread, whether or not thread 0's own row is there too;
// thread 0's own row alone refuses it as a second process of thread 0. The run stays as it was.
struct LeftThreadRows {
  std::string name;
  std::vector<int> threads;
  std::string refusal;
};

void PrintTo(const LeftThreadRows& rows, std::ostream* out) { *out << rows.name; }

class RestartBesideThreadRowsTest : public JobThreadTest, public ::testing::WithParamInterface<LeftThreadRows> {};

TEST_P(RestartBesideThreadRowsTest, TheRowOfAnotherThreadRefusesItFirst) {
  const LeftThreadRows& c = GetParam();
  const int job = AddJob();
  AddProcedureTask(job, "ONLY", 10);
  ASSERT_EQ(job_.StartNewJob(), 1);
  fixture_.Query("UPDATE kv_wrk_job_run SET wjr_status = 'F'");
  fixture_.Query("DELETE FROM kv_wrk_job_thread");
  for (const int thread : c.threads) {
    fixture_.Query("INSERT INTO kv_wrk_job_thread VALUES (" + std::to_string(job) + ", 1, " + std::to_string(thread) +
                   ", 0, 0)");
  }
  EXPECT_EQ(job_.RestartJob(), 0);
  EXPECT_EQ(Audit("F"), (Rows{{c.refusal}})) << Log();
  EXPECT_EQ(Query("SELECT wjr_status, wjr_restart FROM kv_wrk_job_run"), (Rows{{"F", "0"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread"), (Rows{{std::to_string(c.threads.size())}}));
}

std::string RegisteredRefusal(int thread) {
  return "Job Nightly Sequence 1 could not restart. Its job thread " + std::to_string(thread) +
         " is registered on the run: it still works on the run or closes it.";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RestartBesideThreadRowsTest,
    ::testing::Values(
        LeftThreadRows{"ItsOwnOnly", {0}, "Job thread 0 of job Nightly, sequence 1, is already running."},
        LeftThreadRows{"AnotherOnly", {1}, RegisteredRefusal(1)},
        LeftThreadRows{"ItsOwnAndAnother", {0, 1}, RegisteredRefusal(1)},
        LeftThreadRows{"TwoOthers", {3, 2}, RegisteredRefusal(2)}),
    [](const auto& info) { return info.param.name; });

TEST_F(JobThreadTest, TheServicesForTheJobClasses) {
  const int load = Seed().AddLoadTable(
      {.name = "load_orders", .columns = {{.name = "order_id"}, {.name = "customer"}, {.name = "amount"}}});
  fixture_.Query(
      "UPDATE kv_load_col SET lc_primary_index_ind = CASE lc_col_name WHEN 'customer' THEN '1' "
      "WHEN 'order_id' THEN '2' ELSE 'N' END");
  EXPECT_EQ(job_.GetFirstColumnName(load, ObjectType::LoadTable).Value(), L"order_id");
  EXPECT_EQ(job_.GetObjectName(load).Value(), L"load_orders");
  EXPECT_TRUE(job_.GetObjectName(9999).IsAbsent());
  EXPECT_EQ(job_.GetObjectKeyByName(L"  LOAD_Orders ").Value(), load);
  EXPECT_TRUE(job_.GetObjectKeyByName(L"o'brien").IsAbsent());
  EXPECT_TRUE(job_.GetProcedureType(load).IsAbsent());
  EXPECT_EQ(job_.GetUpdateProcedureKey(ObjectType::LoadTable, load).Value(), 0);
  EXPECT_TRUE(job_.GetCustomProcedureKey(ObjectType::LoadTable, load).IsAbsent());
  EXPECT_TRUE(job_.GetUpdateProcedureKey(99, load).IsAbsent());
  // Without a primary index header, the columns flagged for it in indicator order.
  EXPECT_EQ(job_.GetPrimaryIndexColumns(load, ObjectType::LoadTable).Value(), L"customer,order_id");
  EXPECT_TRUE(job_.GetPrimaryIndexName(ObjectType::LoadTable, load, L"").IsAbsent());
  Seed().Insert("kv_index_header", {{"ih_obj_key", std::int64_t{load}},
                                    {"ih_index_name", std::string("pi_orders")},
                                    {"ih_index_type", std::string("P")},
                                    {"ih_active", std::string("Y")}});
  const auto index = Query("SELECT ih_index_key FROM kv_index_header")[0][0];
  for (const auto& [number, column] : {std::pair{2, "amount"}, std::pair{1, "order_id"}}) {
    Seed().Insert("kv_index_col", {{"ic_obj_key", std::int64_t{load}},
                                   {"ic_index_key", std::int64_t{std::stoi(index)}},
                                   {"ic_column_no", std::int64_t{number}},
                                   {"ic_column", std::string(column)}});
  }
  EXPECT_EQ(job_.GetPrimaryIndexColumns(load, ObjectType::LoadTable).Value(), L"order_id,amount");
  EXPECT_EQ(job_.GetPrimaryIndexName(ObjectType::LoadTable, load, L"").Value(), L"pi_orders");
  // A primary index switched off: no primary index, and none at all for a join index.
  fixture_.Query("UPDATE kv_index_header SET ih_active = 'N'");
  EXPECT_EQ(job_.GetPrimaryIndexColumns(load, ObjectType::LoadTable).Value(), L"KV_NOPI");
  EXPECT_TRUE(job_.GetPrimaryIndexColumns(load, 20).IsAbsent());
  EXPECT_TRUE(Audit("w").empty());

  job_.ReportMessage(1, 0, L"", L"", L"detail line", L"", 0);
  job_.ReportMessage(4, 0, L"", L"", L"careful", L"", 0);
  job_.ReportMessage(0, 0, L"", L"", L"zero is an error", L"", 0);
  // A report without text (a driver's diagnostic that had none) writes no empty row.
  job_.ReportMessage(4, 0, L"", L"", L"", L"", 0);
  job_.ReportMessage(1, 0, L"", L"", L"", L"", 0);
  job_.WriteResultMessage(0, L"x", L"Load", L"result detail", 0);
  job_.WriteObjectMessage(1, load, L"Load", L"about the table", 0);
  job_.WriteObjectMessage(1, 9999, L"Load", L"about nothing", 0);
  EXPECT_EQ(Query("SELECT wd_status, wd_message FROM kv_wrk_error_log ORDER BY rowid"),
            (Rows{{"I", "detail line"}, {"I", "result detail"}}));
  EXPECT_EQ(Audit("W"), (Rows{{"careful"}}));
  EXPECT_EQ(Audit("E"), (Rows{{"zero is an error"}}));
  EXPECT_EQ(Audit("I"), (Rows{{"about the table"}}));
  EXPECT_EQ(job_.GetBackgroundTaskNumber(), -1);
  EXPECT_EQ(job_.GetMetaDatabasePrefix(), L"kvrepo.");
}

TEST_F(JobThreadTest, AFailedObjectProcedureIsAFailure) {
  const int update = AddProcedure("UPDATE_ORDERS");
  fixture_.DefineProcedure("UPDATE_ORDERS", {}, "", 3807, "Object 'kvrepo.gone' does not exist.");
  const int load = Seed().AddLoadTable({.name = "load_orders", .procedureKey = update});
  EXPECT_TRUE(job_.RunObjectProcedure(load, L"load_orders", ObjectType::LoadTable, 0, 1, 1));
  EXPECT_EQ(job_.loadObject->resultCode, -2);
  EXPECT_TRUE(job_.loadObject->resultText.starts_with(L"Procedure UPDATE_ORDERS Failed.\n"));
  EXPECT_EQ(Audit("E").size(), 1u);

  fixture_.DefineProcedure("UPDATE_ORDERS", {"updated", "1"});
  EXPECT_TRUE(job_.RunObjectProcedure(load, L"load_orders", ObjectType::LoadTable, 0, 1, 1));
  EXPECT_EQ(job_.loadObject->resultCode, 1);
  EXPECT_EQ(job_.loadObject->resultText, L"updated");

  const int bare = Seed().AddLoadTable({.name = "load_bare"});
  EXPECT_FALSE(job_.RunObjectProcedure(bare, L"load_bare", ObjectType::LoadTable, 0, 1, 1));
  EXPECT_EQ(job_.resultText, L"No update procedure defined\n");
  EXPECT_FALSE(job_.RunObjectProcedure(load, L"x", 99, 0, 1, 1));
  EXPECT_EQ(job_.resultCode, -2);
}

// The procedures an object names are read before one runs: a read that fails (its execute, or a
// fetch after it) runs none and leaves its reason, with code -2, where the job class that asked
// reads it (the load object for a load table), and in an audit row "E". It went on with empty names
// and said only "No update procedure defined". Read whole, the same procedure runs.
TEST_F(JobThreadTest, AnObjectProcedureWhoseReadFailsRunsNothing) {
  const int update = AddProcedure("UPDATE_ORDERS", "1", "updated");
  const int load = Seed().AddLoadTable({.name = "load_orders", .procedureKey = update});
  const std::string badCharacter = "22018 2620 The format or data contains a bad character.";
  LogOnWithAnswers("match contains kv_load_tab LEFT OUTER JOIN\ntimes 1\nerror " + badCharacter +
                   "\nend\nmatch contains kv_load_tab LEFT OUTER JOIN\ntimes 1\nengine\nfetchfails 0 " +
                   badCharacter + "\nend\n");
  for (const char* reason : {"Attempt to find table has failed!\n", "Attempt to read table has failed!\n"}) {
    EXPECT_FALSE(job_.RunObjectProcedure(load, L"load_orders", ObjectType::LoadTable, 0, 1, 1)) << reason;
    EXPECT_EQ(job_.loadObject->resultCode, -2) << reason;
    const std::string text = Platform::ToUtf8(job_.loadObject->resultText);
    EXPECT_TRUE(text.starts_with(reason)) << text;
    EXPECT_NE(text.find("bad character"), std::string::npos) << text;
  }
  const Rows audit = Audit("E");
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_TRUE(audit[0][0].starts_with("Attempt to find table has failed!\n")) << audit[0][0];
  EXPECT_TRUE(audit[1][0].starts_with("Attempt to read table has failed!\n")) << audit[1][0];
  EXPECT_TRUE(job_.RunObjectProcedure(load, L"load_orders", ObjectType::LoadTable, 0, 1, 1));
  EXPECT_EQ(job_.loadObject->resultText, L"updated");
}

// The shape of the job a scripted failure meets.
enum class JobShape {
  Chain,     // a task and a child of it
  Loop,      // two tasks that wait for each other
  Failing,   // one task whose procedure fails
  Disabled,  // one disabled task
};

struct LoopFailure {
  std::string name;
  std::string answer;  // the scripted answers of the repository's data source
  JobShape shape;
  std::int32_t loopResult;
  std::string failure;  // how the audit row "F" with the failure starts
  std::string diagnostic;
};

void PrintTo(const LoopFailure& failure, std::ostream* out) { *out << failure.name; }

// The repository answers one request of the task loop with a failure: an error, or rows that
// cannot be fetched. The loop logs the failure, writes it as an audit row "F" and ends.
class TaskLoopFailureTest : public JobThreadTest, public ::testing::WithParamInterface<LoopFailure> {
 protected:
  void SetUp() override { LogOnWithAnswers(GetParam().answer); }
};

// An answer to the requests that contain `request`: an error, or success without rows.
std::string Failing(const std::string& request) {
  return "match contains " + request + "\nerror 42000 3706 Scripted failure\nend\n";
}
std::string Unreadable(const std::string& request) { return "match contains " + request + "\nend\n"; }
// An answer of rows, none among them.
std::string NoRow(const std::string& request) { return "match contains " + request + "\ncolumns c\nend\n"; }
// An answer the job thread takes for success where it does not count what a write wrote: an error
// with Teradata's native code 10510, or a warning.
std::string Completion(const std::string& request, const std::string& times = "") {
  return "match contains " + request + "\n" + times + "error 02000 10510 Scripted completion\nend\n";
}
std::string Warning(const std::string& request) {
  return "match contains " + request + "\nerror 01000 0 Scripted warning\nend\n";
}
constexpr char kNoCount[] = "The rows it wrote could not be counted: ";
constexpr char kScanDiagnostic[] = "Invalid cursor state";
constexpr char kErrorDiagnostic[] = "Scripted failure";

// Which road a task takes is asked of the repository: a question that could not be asked is no
// answer, and the task fails with the reason instead of taking the road of a task without a Hive
// target. The same task runs where the repository answers.
TEST_F(JobThreadTest, ATaskWhoseRoadCannotBeReadFailsWithTheReason) {
  LogOnWithAnswersForTheMetadataAccess(Failing("WHERE dc_db_type_ind = 8"));
  const int job = AddJob();
  const int hive = Seed().AddConnection({.name = "lake", .type = "H", .databaseType = 8});
  Seed().AddTarget({.name = "lake_target", .connectionKey = hive});
  AddProcedureTask(job, "LOCAL", 10);
  job_.RunJob();
  const Rows outcome = Outcome("LOCAL");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_EQ(outcome[0][0] + outcome[0][1], "EE");
  EXPECT_THAT(outcome[0][2],
              ::testing::StartsWith("Whether the task belongs to the adapter service could not be read: Attempt to "
                                    "find Hive target connections has failed!\n"));
  EXPECT_THAT(outcome[0][2], ::testing::HasSubstr(kErrorDiagnostic));
}

// The job's next start that cannot be written once the run is made and running, this thread on it,
// does not end the start: ended there, it would leave the run running with this thread's row and no
// thread at work on it. The thread says so and runs the job.
TEST_F(JobThreadTest, ANextStartThatCannotBeWrittenLeavesTheRunToItsThread) {
  LogOnWithAnswers(Failing("wjc_start_after = '"));
  const int job = AddJob();
  AddProcedureTask(job, "ONLY", 10);
  job_.RunJob();
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"ONLY", "C", "S", "done"}})) << Log();
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread"), (Rows{{"0"}}));
  const Rows warned = Audit("W");
  ASSERT_EQ(warned.size(), 1u) << Log();
  EXPECT_THAT(warned[0][0], ::testing::StartsWith("Attempt to reset job start time (JN0016) has failed!\n"));
  EXPECT_THAT(warned[0][0], ::testing::HasSubstr(kErrorDiagnostic));
}

// A job class's message about an object is written unless the repository has no such object: one
// whose lookup fails still says what it says.
TEST_F(JobThreadTest, AnObjectMessageIsWrittenWhenItsObjectCannotBeLookedUp) {
  LogOnWithAnswersForTheMetadataAccess(Failing("WHERE oo_obj_key = 4711"));
  AddJob();
  job_.WriteObjectMessage(1, 4711, L"Load", L"about an unread object", 0);
  job_.WriteObjectMessage(1, 9999, L"Load", L"about nothing", 0);
  EXPECT_EQ(Audit("I"), (Rows{{"about an unread object"}}));
}

// An index task whose object cannot be looked up says why in its audit rows "E", each with the
// lookup's reason (the read's failure for an object whose read fails, "could not be found" for a key
// that names none), never a row without it: the index road's own row where it writes one (the drop
// and create of an index object, the pre-drop and build of a table's indexes), and the row of the
// task's end, which looks the object up again. The control, a table without indexes, drops none and
// says nothing.
TEST_F(JobThreadTest, AnIndexTaskWhoseObjectCannotBeLookedUpSaysWhyInItsAuditRows) {
  constexpr int kUnread = 4711;
  constexpr int kIndexObject = 10;
  LogOnWithAnswersForTheMetadataAccess(Failing("WHERE oo_obj_key = " + std::to_string(kUnread)));
  const int job = AddJob();
  const int connection = Seed().AddConnection({.name = "bare_connection", .databaseType = 4});
  const int target = Seed().AddTarget({.name = "bare_target", .connectionKey = connection, .database = "dw"});
  const int bare = Seed().AddObject("bare", ObjectType::StageTable, target);
  Seed().Insert("kv_stage_tab", {{"st_obj_key", Testing::Repository::SqlValue{std::int64_t{bare}}},
                                 {"st_table_name", std::string("bare")}});
  const std::string unread = "Attempt to find object target info has failed!\n Scripted failure";
  const std::string gone = "Referenced object (key - 99999) could not be found.";
  struct Case {
    std::string name;
    int objectKey;
    int objectType;
    int action;
    std::string outcome;
    std::string reason;  // the lookup's; none for the control
    bool ownRow;         // whether the road writes the reason itself, before the task's end does
  } cases[] = {
      {"DROP_INDEX_UNREAD", kUnread, kIndexObject, ActionType::Drop, "Drop of object FAILED", unread, true},
      {"DROP_INDEX_GONE", 99999, kIndexObject, ActionType::Drop, "Drop of object FAILED", gone, true},
      {"CREATE_INDEX_UNREAD", kUnread, kIndexObject, ActionType::Create, "Create of object FAILED", unread, true},
      {"DROP_INDEXES_UNREAD", kUnread, ObjectType::StageTable, 3, "Drop of indexes FAILED", unread, false},
      {"DROP_INDEXES_GONE", 99999, ObjectType::StageTable, 3, "Drop of indexes FAILED", gone, false},
      {"PREDROP_UNREAD", kUnread, ObjectType::StageTable, 4, "Failed to identify Pre drop Indexes", unread, true},
      {"BUILD_UNREAD", kUnread, ObjectType::StageTable, 9, "Build of indexes FAILED", unread, true},
      {"REBUILD_UNREAD", kUnread, ObjectType::StageTable, 10, "Build all indexes FAILED", unread, false},
      {"REBUILD_GONE", 99999, ObjectType::StageTable, 10, "Build all indexes FAILED", gone, false},
      {"DROP_BARE", bare, ObjectType::StageTable, 3, "Index drop completed. 0 indexes dropped.", "", false},
  };
  int order = 0;
  for (const Case& c : cases) AddTask(job, c.name, c.objectKey, c.objectType, c.action, order += 10);
  job_.RunJob();
  for (const Case& c : cases) {
    const bool failed = !c.reason.empty();
    EXPECT_EQ(Outcome(c.name), (Rows{{failed ? "E" : "S", failed ? "E" : "C", c.outcome}})) << c.name;
    Rows reasons;
    if (c.ownRow) reasons.push_back({c.reason});
    if (failed) reasons.push_back({"Attempt to find object info!\n" + c.reason});
    EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + c.name +
                    "' AND wa_status = 'E' ORDER BY rowid"),
              reasons)
        << c.name;
  }
}

// What the target operations copy of a failed read of the repository: nothing, or whitespace alone.
class WordlessReadTest : public JobThreadTest, public ::testing::WithParamInterface<std::string> {};

// An index task whose read of the repository failed without a word says what failed in its own
// audit row "E", never a row without a reason nor one that blames its target: the object it could
// not look up (the task's end, which looks it up again, adds its own row); or, where the list of
// the object's indexes could not be read, the task's step: the drop, pre-drop, build and rebuild of
// a table's indexes, and the pre-drop before a process, whose return message gives the same
// reason. No read of the repository fails without words here: the target operations copy the
// failure from a metadata access whose last failure said only this.
TEST_P(WordlessReadTest, AnIndexTaskSaysWhatItCouldNotRead) {
  constexpr int kGone = 99999;
  constexpr int kIndexObject = 10;
  const int connection = Seed().AddConnection({.name = "unread_connection", .databaseType = 4});
  const int target = Seed().AddTarget({.name = "unread_target", .connectionKey = connection, .database = "kvrepo"});
  const int unlisted = Seed().AddStageTable("unlisted", target);
  fixture_.DefineProcedure("UPDATE_unlisted", {"called", "1"});
  const int update = Seed().AddProcedure({.name = "UPDATE_unlisted", .type = "P"});
  Query("UPDATE kv_stage_tab SET st_update_key = " + std::to_string(update) +
        " WHERE st_obj_key = " + std::to_string(unlisted));
  LogOnWithAnswersForTheMetadataAccess(Failing("ih_obj_key = " + std::to_string(unlisted) + " "));
  CKvlMetaCom wordless;
  wordless.LastError = Platform::FromUtf8(GetParam());
  frame_.targetOperations->SetMetaCom(&wordless);
  Platform::ScopeExit relinked([&] { frame_.targetOperations->SetMetaCom(frame_.metaCom.get()); });
  const int job = AddJob();
  const std::string unread = "The object (key - 99999) could not be looked up, and the lookup gave no reason.";
  const std::string gone = "Attempt to find object info!\nReferenced object (key - 99999) could not be found.";
  const auto step = [](const std::string& road, const std::string& task) {
    return "The " + road + " of task " + task + " got no reason from its target operation.";
  };
  struct Case {
    std::string name;
    int objectKey;
    int objectType;
    int action;
    std::string outcome;
    Rows errors;  // its audit rows "E"
  } cases[] = {
      {"DROP_INDEX", kGone, kIndexObject, ActionType::Drop, "Drop of object FAILED", {{unread}, {gone}}},
      {"CREATE_INDEX", kGone, kIndexObject, ActionType::Create, "Create of object FAILED", {{unread}, {gone}}},
      {"PREDROP", kGone, ObjectType::StageTable, ActionType::PreDropIndexes, "Failed to identify Pre drop Indexes",
       {{unread}, {gone}}},
      {"BUILD", kGone, ObjectType::StageTable, ActionType::BuildIndexes, "Build of indexes FAILED", {{unread}, {gone}}},
      {"DROP_UNLISTED", unlisted, ObjectType::StageTable, ActionType::DropIndexes, "Drop of indexes FAILED",
       {{step("drop of indexes", "DROP_UNLISTED")}}},
      {"PREDROP_UNLISTED", unlisted, ObjectType::StageTable, ActionType::PreDropIndexes,
       "Failed to identify Pre drop Indexes", {{step("pre-drop of indexes", "PREDROP_UNLISTED")}}},
      {"BUILD_UNLISTED", unlisted, ObjectType::StageTable, ActionType::BuildIndexes, "Build of indexes FAILED",
       {{step("build of indexes", "BUILD_UNLISTED")}}},
      {"REBUILD_UNLISTED", unlisted, ObjectType::StageTable, 10, "Failed to determine Build all indexes.",
       {{step("rebuild of all indexes", "REBUILD_UNLISTED")}}},
      {"PROCESS_UNLISTED", unlisted, ObjectType::StageTable, ActionType::Process,
       "Failed to identify Pre drop Indexes: " + step("process", "PROCESS_UNLISTED"),
       {{step("process", "PROCESS_UNLISTED")}}},
  };
  int order = 0;
  for (const Case& c : cases) AddTask(job, c.name, c.objectKey, c.objectType, c.action, order += 10);
  job_.RunJob();
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.name), (Rows{{"E", "E", c.outcome}})) << c.name;
    EXPECT_EQ(Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + c.name +
                    "' AND wa_status = 'E' ORDER BY rowid"),
              c.errors)
        << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Said, WordlessReadTest, ::testing::Values("", "   ", "\t \n"), [](const auto& info) {
  return info.param.empty() ? "Nothing" : info.param == "   " ? "Blanks" : "TabAndLineEnd";
});

// Where the target operations fail without a word, each road of an index task, and the statistics
// of a join index just created, write an audit row that names the task's step, never an empty row
// nor none: a table's indexes dropped, pre-dropped, built, rebuilt (the drop before each rebuild
// warns, the create fails) or listed where the list cannot be read; an index object dropped or
// created; the join index's statistics, which only warn. No target failure is without words here
// (each names what failed): the target operations are cut off from the repository, so that each
// of their reads fails without one.
TEST_F(JobThreadTest, AnIndexTaskWhoseTargetSaysNothingNamesItsStep) {
  constexpr int kIndexObject = 10;
  constexpr int kJoinIndex = 20;
  const int connection = Seed().AddConnection({.name = "wordless_connection", .databaseType = 4});
  const int target = Seed().AddTarget({.name = "wordless_target", .connectionKey = connection, .database = "kvrepo"});
  const int indexed = Seed().AddStageTable("indexed", target);
  const int index = Seed().AddObject("ix_indexed", kIndexObject, target);
  Seed().AddIndex(indexed, {.name = "ix_indexed",
                            .columns = {"a"},
                            .otherColumns = {{"ih_index_key", Testing::Repository::SqlValue{std::int64_t{index}}},
                                             {"ih_pre_drop_flag", std::string("Y")}}});
  const int unlisted = Seed().AddStageTable("unlisted", target);
  fixture_.Query("CREATE TABLE orders (order_day DATE, amount INTEGER)");
  Seed().AddStageTable("orders", target);
  const int joinIndex = Seed().AddObject("ji_orders", kJoinIndex, target);
  const Testing::Repository::SqlValue joinIndexKey{std::int64_t{joinIndex}};
  Seed().Insert("kv_join_tab", {{"jt_obj_key", joinIndexKey}, {"jt_table_name", std::string("ji_orders")}});
  int column = 0;
  for (const char* name : {"order_day", "amount"}) {
    Seed().Insert("kv_join_col", {{"jc_obj_key", joinIndexKey},
                                  {"jc_col_name", std::string(name)},
                                  {"jc_src_table", std::string("orders")},
                                  {"jc_src_column", std::string(name)},
                                  {"jc_order", Testing::Repository::SqlValue{std::int64_t{++column}}}});
  }
  LogOnWithAnswersForTheMetadataAccess(Failing("ih_obj_key = " + std::to_string(unlisted) + " "));
  frame_.targetOperations->SetMetaCom(nullptr);
  const int job = AddJob();
  const auto step = [](const std::string& road, const std::string& task) {
    return "The " + road + " of task " + task + " got no reason from its target operation.";
  };
  struct Case {
    std::string name;
    int objectKey;
    int objectType;
    int action;
    Rows outcome;
    Rows warnings;  // its audit rows "W"
    Rows errors;    // its audit rows "E"
  } cases[] = {
      {"DROP_ALL", indexed, ObjectType::StageTable, 3, {{"E", "E", "Drop of indexes FAILED"}}, {},
       {{step("drop of indexes", "DROP_ALL")}}},
      {"PREDROP", indexed, ObjectType::StageTable, 4, {{"E", "E", "Pre drop of indexes FAILED"}}, {},
       {{step("pre-drop of indexes", "PREDROP")}}},
      {"BUILD", indexed, ObjectType::StageTable, 9, {{"E", "E", "Build of indexes FAILED"}}, {},
       {{step("build of indexes", "BUILD")}}},
      {"REBUILD", indexed, ObjectType::StageTable, 10, {{"E", "E", "Build all indexes FAILED"}},
       {{step("rebuild of all indexes", "REBUILD")}}, {{step("rebuild of all indexes", "REBUILD")}}},
      {"DROP_UNLISTED", unlisted, ObjectType::StageTable, 3, {{"E", "E", "Drop of indexes FAILED"}}, {},
       {{step("drop of indexes", "DROP_UNLISTED")}}},
      {"REBUILD_UNLISTED", unlisted, ObjectType::StageTable, 10, {{"E", "E", "Failed to determine Build all indexes."}},
       {}, {{step("rebuild of all indexes", "REBUILD_UNLISTED")}}},
      {"DROP_INDEX", index, kIndexObject, ActionType::Drop, {{"E", "E", "Drop of object FAILED"}}, {},
       {{step("drop", "DROP_INDEX")}}},
      {"CREATE_INDEX", index, kIndexObject, ActionType::Create, {{"E", "E", "Create of object FAILED"}}, {},
       {{step("create", "CREATE_INDEX")}}},
      {"CREATE_JI", joinIndex, kJoinIndex, ActionType::Create, {{"S", "C", "Create completed. Join index created."}},
       {{step("create", "CREATE_JI")}}, {}},
  };
  int order = 0;
  for (const Case& c : cases) AddTask(job, c.name, c.objectKey, c.objectType, c.action, order += 10);
  job_.RunJob();
  const auto audit = [&](const std::string& task, const std::string& status) {
    return Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = '" + task + "' AND wa_status = '" + status +
                 "' ORDER BY rowid");
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome(c.name), c.outcome) << c.name;
    EXPECT_EQ(audit(c.name, "W"), c.warnings) << c.name;
    EXPECT_EQ(audit(c.name, "E"), c.errors) << c.name;
  }
}

// A publish command whose parameter cannot be read is never run with its token in place.
TEST_F(JobThreadTest, APublishCommandWhoseParameterCannotBeReadIsNotRun) {
  LogOnWithAnswersForTheMetadataAccess(Failing("TRIM(BOTH FROM 'TARGET')"));
  const auto published = fixture_.Folder() / "published.txt";
  const int job = Seed().AddJob({.name = "Nightly", .publishOkay = "echo $PTARGET$ > " + published.string()});
  job_.jobKey = job;
  job_.jobKeyText = std::to_wstring(job);
  job_.auditJobKey = job;
  AddProcedureTask(job, "ONLY", 10);
  job_.currentLogLevel = 1;
  job_.RunJob();
  EXPECT_EQ(Tasks("kv_wrk_task_log"), (Rows{{"ONLY", "C", "S", "done"}}));
  const Rows refused = Audit("E");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_THAT(refused[0][0], ::testing::StartsWith("The publish command is not run: The repository parameter "
                                                   "\"TARGET\" could not be read: Attempt to read parameter has "
                                                   "failed!\n"));
  EXPECT_THAT(Log(), ::testing::HasSubstr("The publish command is not run: "));
  EXPECT_FALSE(std::filesystem::exists(published));
}

// The thread won the election, and the read of the marker it left fails: it closed the run, which no
// other thread finishes, so it keeps its row on it and says so, as a closer that cannot finish the
// run does. Left, the run stayed closed in the run tables with no thread on it.
TEST_F(JobThreadTest, AWinnerOfTheElectionWhoseMarkerCannotBeReadKeepsItsRow) {
  LogOnWithAnswers(Failing("Select wjr_elapsed_hh, wjr_elapsed_mi"));
  const int job = AddJob();
  AddProcedureTask(job, "ONLY", 10);
  job_.RunJob();
  EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_run"), (Rows{{"C"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread"), (Rows{{"1"}}));
  EXPECT_THAT(Log(), ::testing::HasSubstr("Job Nightly sequence 1 is not finished, and job thread 0 cannot leave it to "
                                          "another"));
}

TEST_P(TaskLoopFailureTest, EndsTheLoopWithItsTextInTheLogAndAnAuditRow) {
  const LoopFailure& c = GetParam();
  const int job = AddJob();
  switch (c.shape) {
    case JobShape::Chain:
      Seed().AddDependency(job, AddProcedureTask(job, "PARENT", 10), AddProcedureTask(job, "CHILD", 20));
      break;
    case JobShape::Loop: {
      const int first = AddProcedureTask(job, "FIRST", 10);
      const int second = AddProcedureTask(job, "SECOND", 20);
      Seed().AddDependency(job, first, second);
      Seed().AddDependency(job, second, first);
      break;
    }
    case JobShape::Failing: AddProcedureTask(job, "BROKEN", 10, "-2"); break;
    case JobShape::Disabled:
      AddTask(job, "OFF", AddProcedure("OFF"), ObjectType::Procedure, ActionType::Execute, 10, "B");
      break;
  }
  ASSERT_EQ(job_.StartNewJob(), 1);
  EXPECT_EQ(job_.RunTaskLoop(), c.loopResult);
  // The step's row "F", with the driver's diagnostic (a job that still ends writes its own after it).
  const Rows failures = Audit("F");
  const auto row = std::find_if(failures.begin(), failures.end(), [&](const Rows::value_type& failure) {
    return failure[0].rfind(c.failure, 0) == 0;
  });
  ASSERT_NE(row, failures.end()) << ::testing::PrintToString(failures) << Log();
  EXPECT_NE((*row)[0].find(c.diagnostic), std::string::npos) << (*row)[0];
  const std::string firstLine = c.failure.substr(0, c.failure.find('\n'));
  EXPECT_NE(Log().find(firstLine), std::string::npos) << Log();
}

const std::string kWaiting = "Select wtr_task_key, wtr_name from";
const std::string kParentCount = "Select count(*) from kvrepo.kv_wrk_dependency";
const std::string kParents = "Select wdp_parent_task_key";
const std::string kParentState = "Select wtr_run_status, wtr_audit_status, wtr_abort_level";
const std::string kTaskState = "Select wtr_run_status, wtr_obj_type, wtr_action_ind";
const std::string kClaimCheck = "Select wtr_run_status, wtr_thread, wtr_name";
const std::string kStatusCounts = "Select wtr_run_status, count(1)";
const std::string kPublishOkay = "Select wjr_publish_okay";
const std::string kPublishFail = "Select wjr_publish_fail";
const std::string kElection = "Select wjr_elapsed_hh, wjr_elapsed_mi";
// The claim check shows the task still waiting.
const std::string kStillWaiting = "match contains " + kClaimCheck + "\ncolumns s|t|n|a|o|k\nrow W|0|X|7|1|1\nend\n";

INSTANTIATE_TEST_SUITE_P(
    Reads, TaskLoopFailureTest,
    ::testing::Values(
        LoopFailure{"JN0100", Failing(kWaiting), JobShape::Chain, 0,
                    "Attempt to read waiting tasks has failed (JN0100)!\n", kErrorDiagnostic},
        LoopFailure{"JN0101", Unreadable(kWaiting), JobShape::Chain, 0,
                    "Attempt to scan waiting tasks has failed (JN0101)!\n", kScanDiagnostic},
        LoopFailure{"JN0102", Failing(kParentCount), JobShape::Chain, 0,
                    "Attempt to read child dependencies has failed (JN0102)!\n", kErrorDiagnostic},
        LoopFailure{"JN0103", Unreadable(kParentCount), JobShape::Chain, 0,
                    "Attempt to scan child dependencies has failed (JN0103)!\n", kScanDiagnostic},
        // A count that answers no row is no count: taken for 0, the child would run without its parent.
        LoopFailure{"JN0102_no_row", NoRow(kParentCount), JobShape::Chain, 0,
                    "Attempt to read child dependencies has failed (JN0102)!\nThe count answered no row.", ""},
        LoopFailure{"JN0104", Failing(kParents), JobShape::Chain, 0,
                    "Attempt to read parent dependencies has failed (JN0104)!\n", kErrorDiagnostic},
        LoopFailure{"JN0105", Unreadable(kParents), JobShape::Chain, 0,
                    "Attempt to scan parent dependencies has failed (JN0105)!\n", kScanDiagnostic},
        LoopFailure{"JN0106", Failing(kParentState), JobShape::Chain, 0,
                    "Attempt to read parent task status has failed (JN0106)!\n", kErrorDiagnostic},
        LoopFailure{"JN0107", Unreadable(kParentState), JobShape::Chain, 0,
                    "Attempt to scan parent task status has failed (JN0107)!\n", kScanDiagnostic},
        LoopFailure{"JN0108", Failing(kTaskState), JobShape::Chain, 0,
                    "Attempt to read target task status has failed (JN0108)!\n", kErrorDiagnostic},
        LoopFailure{"JN0109", Unreadable(kTaskState), JobShape::Chain, 0,
                    "Attempt to scan target task status has failed (JN0109)!\n", kScanDiagnostic},
        // A claim that cannot be read back fails its task, and the loop goes on to the job's end.
        LoopFailure{"JN0111", Failing(kClaimCheck), JobShape::Chain, 1,
                    "Attempt to check task update has failed (JN0111)!\n", kErrorDiagnostic},
        LoopFailure{"JN0112", Unreadable(kClaimCheck), JobShape::Chain, 1,
                    "Attempt to scan target update status has failed (JN0112)!\n", kScanDiagnostic},
        LoopFailure{"JN0113_running", kStillWaiting, JobShape::Chain, 0,
                    "Failed to set running status for task (JN0113)!\n", ""},
        LoopFailure{"JN0113_disabled", kStillWaiting, JobShape::Disabled, 0,
                    "Failed to set disabled status for task (JN0113)!\n", ""},
        LoopFailure{"JN0140", Failing(kStatusCounts), JobShape::Loop, 0,
                    "Attempt to read task status has failed (JN0140)!\n", kErrorDiagnostic},
        LoopFailure{"JN0141", Unreadable(kStatusCounts), JobShape::Loop, 0,
                    "Attempt to scan task status has failed (JN0141)!\n", kScanDiagnostic},
        LoopFailure{"JN0142", Failing(kStatusCounts), JobShape::Chain, 0,
                    "Attempt to read task status has failed (JN0142)!\n", kErrorDiagnostic},
        LoopFailure{"JN0143", Unreadable(kStatusCounts), JobShape::Chain, 0,
                    "Attempt to scan task status has failed (JN0143)!\n", kScanDiagnostic},
        LoopFailure{"JN0145", Failing(kPublishOkay), JobShape::Chain, 0,
                    "Attempt to read publish okay has failed (JN0145)!\n", kErrorDiagnostic},
        LoopFailure{"JN0146", Unreadable(kPublishOkay), JobShape::Chain, 0,
                    "Attempt to scan publish okay has failed (JN0146)!\n", kScanDiagnostic},
        LoopFailure{"JN0147", Failing(kPublishFail), JobShape::Loop, 0,
                    "Attempt to read publish fail has failed (JN0147)!\n", kErrorDiagnostic},
        LoopFailure{"JN0148", Unreadable(kPublishFail), JobShape::Loop, 0,
                    "Attempt to scan publish fail has failed (JN0148)!\n", kScanDiagnostic},
        LoopFailure{"JN0149", Failing(kPublishFail), JobShape::Failing, 0,
                    "Attempt to read publish fail has failed (JN0149)!\n", kErrorDiagnostic},
        LoopFailure{"JN0150", Unreadable(kPublishFail), JobShape::Failing, 0,
                    "Attempt to scan publish fail has failed (JN0150)!\n", kScanDiagnostic},
        LoopFailure{"JN0152", Failing(kElection), JobShape::Chain, 0,
                    "Attempt to read run update status has failed (JN0152)!\n", kErrorDiagnostic},
        LoopFailure{"JN0153", Unreadable(kElection), JobShape::Chain, 0,
                    "Attempt to scan run update status has failed (JN0153)!\n", kScanDiagnostic},
        // An election answered so counts no rows: it is not taken for one that another thread won.
        // (Once only: taken for lost, the next election would close the run.)
        LoopFailure{"JN0151_native_10510", Completion("wjr_elapsed_hh = 9999", "times 1\n"), JobShape::Chain, 0,
                    std::string("Attempt to update job result (JN0151) has failed!\n") + kNoCount,
                    "Scripted completion"},
        // A task's final status that cannot be written is written again with a fixed message; when
        // that fails too the task stays running, and the thread, which can leave it to no other
        // thread nor wait for it, ends.
        LoopFailure{"JT0100", Failing("wtr_elapsed_hh = EXTRACT"), JobShape::Failing, 1,
                    "Attempt to update final task status (JT0100) has failed!\n", kErrorDiagnostic},
        LoopFailure{"JT0100Fixed", Failing("SET wtr_audit_status = '"), JobShape::Failing, 0,
                    "Attempt to update final task status with a fixed message (JT0100) has failed!\n",
                    kErrorDiagnostic}),
    [](const auto& info) { return info.param.name; });

// The start, the restart and the move to the logs are each one transaction: a step that fails
// undoes the steps before it, and its audit row "F" or "E" stays. So does a step that finds the
// run changed between the read it was decided on and its write (it writes no row): the giving up
// of a run that is no longer failed or that a job thread registered on meanwhile, the taking up of
// a run that is no longer as the restart found it or that another job thread registered on. Each
// change is made in the step's own session just before it, as a writer that the start lock did not
// keep out would make it.
enum class Change { Start, GiveUp, Restart, Close };

struct ChangeFailure {
  std::string name;
  std::string answer;
  Change change;
  std::string failure;      // how the audit row of the failed step starts
  std::string status;       // its audit status
  Rows after;               // kStateOfTheRun afterwards
};

void PrintTo(const ChangeFailure& failure, std::ostream* out) { *out << failure.name; }

class TransactionFailureTest : public JobThreadTest, public ::testing::WithParamInterface<ChangeFailure> {
 protected:
  void SetUp() override { LogOnWithAnswers(GetParam().answer); }
};

// Answers `request` as the engine does, once `change` was made in its session just before it.
std::string ChangedBefore(const std::string& request, const std::string& change) {
  return "match contains " + request + "\nfirst " + change + "\nengine\nend\n";
}
const std::string kRunSetRunning = "UPDATE kvrepo.kv_wrk_job_run SET wjr_status = 'R' WHERE wjr_sequence = 1";
const std::string kThreadRegistered =
    "INSERT INTO kvrepo.kv_wrk_job_thread SELECT wjr_job_key, wjr_sequence, 1, 0, 0 FROM kvrepo.kv_wrk_job_run "
    "WHERE wjr_sequence = 1";

// The run's status and restart count, its task rows (status and restart count), thread rows and log rows.
const std::string kStateOfTheRun =
    "SELECT (SELECT group_concat(wjr_status || wjr_restart) FROM kv_wrk_job_run), "
    "(SELECT group_concat(wtr_run_status || wtr_restart) FROM kv_wrk_task_run), "
    "(SELECT count(*) FROM kv_wrk_job_thread), (SELECT count(*) FROM kv_wrk_job_log), "
    "(SELECT count(*) FROM kv_wrk_task_log)";

TEST_P(TransactionFailureTest, AFailedStepLeavesNothingOfItsChange) {
  const ChangeFailure& c = GetParam();
  const int job = AddJob();
  const bool runFails = c.change == Change::Restart || c.change == Change::GiveUp;
  AddProcedureTask(job, "ONLY", 10, runFails ? "-2" : "1");
  if (c.change == Change::Start) {
    EXPECT_EQ(job_.StartNewJob(), 0);
  } else {
    ASSERT_EQ(job_.StartNewJob(), 1);
    EXPECT_EQ(job_.RunTaskLoop(), c.change == Change::Close ? 0 : 1);
    if (c.change == Change::Restart) {
      EXPECT_EQ(job_.RestartJob(), 0);
    } else if (c.change == Change::GiveUp) {
      job_.jobSequence = 2;
      job_.sequenceText = L"2";
      EXPECT_EQ(job_.StartNewJob(), 0);
    }
  }
  const Rows failures = Audit(c.status);
  ASSERT_FALSE(failures.empty()) << Log();
  EXPECT_EQ(failures.back()[0].substr(0, c.failure.size()), c.failure);
  // The thread row of a close that failed stays, as after any failed step of the loop.
  EXPECT_EQ(Query(kStateOfTheRun), c.after) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TransactionFailureTest,
    ::testing::Values(
        ChangeFailure{"start_tasks", Failing("Insert into kvrepo.kv_wrk_task_run"), Change::Start,
                      "Attempt to create task run (JN0010) has failed!\n", "F",
                      Rows{{"<NULL>", "<NULL>", "0", "0", "0"}}},
        ChangeFailure{"start_last_step", Failing("SET wtc_action_ind = ''"), Change::Start,
                      "Attempt to set task once disabled back (JN0012) has failed!\n", "F",
                      Rows{{"<NULL>", "<NULL>", "0", "0", "0"}}},
        ChangeFailure{"give_up_of_a_run_no_longer_failed", ChangedBefore("Set wjr_status = 'G'", kRunSetRunning),
                      Change::GiveUp, "Job Nightly sequence 1 is no longer a failed run: it was not given up.", "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"give_up_of_a_run_a_thread_registered_on",
                      ChangedBefore("Set wjr_status = 'G'", kThreadRegistered),
                      Change::GiveUp, "Job Nightly sequence 1 is no longer a failed run: it was not given up.", "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"restart_tasks", Failing("Set wtr_started = NULL"), Change::Restart,
                      "Attempt to update task restart status (JR0003) has failed!\n", "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"take_up_of_a_run_no_longer_as_found", ChangedBefore("Set wjr_status = 'P'", kRunSetRunning),
                      Change::Restart,
                      "Job Nightly Sequence 1 could not restart. Its run is no longer there as it was found", "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"take_up_of_a_run_another_thread_registered_on",
                      ChangedBefore("Set wjr_status = 'P'", kThreadRegistered), Change::Restart,
                      "Job Nightly Sequence 1 could not restart. Its run is no longer there as it was found", "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        // A count that answers no row, or a guarded write answered without a count, is a failure
        // with its reason, never a count of 0 or a write that found what it guards against.
        ChangeFailure{"start_count_without_row", NoRow("select count(*) from kvrepo.kv_wrk_job_run where"),
                      Change::Start, "Attempt to read job run has failed!\nThe count answered no row.", "F",
                      Rows{{"<NULL>", "<NULL>", "0", "0", "0"}}},
        ChangeFailure{"start_count_of_null", "match contains select count(*) from kvrepo.kv_wrk_job_run where\n"
                                             "columns c\nrow \\N\nend\n",
                      Change::Start, "Attempt to read job run has failed!\nThe count answered NULL.", "F",
                      Rows{{"<NULL>", "<NULL>", "0", "0", "0"}}},
        ChangeFailure{"registration_answered_without_a_count", Completion("Insert into kvrepo.kv_wrk_job_thread"),
                      Change::Start, std::string("Attempt to create thread record (JN0008) has failed!\n") + kNoCount,
                      "F", Rows{{"<NULL>", "<NULL>", "0", "0", "0"}}},
        ChangeFailure{"give_up_answered_without_a_count", Warning("Set wjr_status = 'G'"), Change::GiveUp,
                      std::string("Attempt to fail job (JN0002) has failed!\n") + kNoCount, "F",
                      Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"restart_count_of_threads_without_row", NoRow("select min(wjt_thread), count(*)"),
                      Change::Restart, "Attempt to read the run's job threads has failed!\nThe count answered no row.",
                      "F", Rows{{"F0", "E0", "0", "0", "0"}}},
        ChangeFailure{"close_tasks", Failing("Delete from kvrepo.kv_wrk_task_run"), Change::Close,
                      "Attempt to cleanup task run (JN0161) has failed!\n", "E",
                      Rows{{"C0", "C0", "1", "0", "0"}}}),
    [](const auto& info) { return info.param.name; });

struct RestartFailure {
  std::string name;
  std::string answer;
  std::int32_t jobThread;
  std::string failure;
  bool audited;  // the primary's read failures are only logged
};

void PrintTo(const RestartFailure& failure, std::ostream* out) { *out << failure.name; }

class RestartFailureTest : public JobThreadTest, public ::testing::WithParamInterface<RestartFailure> {
 protected:
  void SetUp() override { LogOnWithAnswers(GetParam().answer); }
};

TEST_P(RestartFailureTest, ARunThatCannotBeReadIsNotRestarted) {
  const RestartFailure& c = GetParam();
  AddJob();
  job_.flag = L"RESTART";
  job_.jobThreadNumber = c.jobThread;
  EXPECT_EQ(job_.RestartJob(), 0);
  const std::string firstLine = c.failure.substr(0, c.failure.find('\n'));
  EXPECT_NE(Log().find(firstLine), std::string::npos) << Log();
  const Rows failures = Audit("F");
  if (c.audited) {
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0][0].substr(0, c.failure.size()), c.failure);
  } else {
    EXPECT_TRUE(failures.empty());
  }
  EXPECT_EQ(Query("SELECT count(*) FROM kv_wrk_job_thread")[0][0], "0");
}

const std::string kRunRead = "select wjr_status, wjr_job_key, COALESCE(wjr_idle_thread_wait,30)";

INSTANTIATE_TEST_SUITE_P(
    Reads, RestartFailureTest,
    ::testing::Values(
        RestartFailure{"primary_read", Failing(kRunRead), 0, "Attempt to read failed job has failed!\n", false},
        RestartFailure{"primary_scan", Unreadable(kRunRead), 0, "Attempt to scan failed job has failed!\n", false},
        RestartFailure{"secondary_read", Failing(kRunRead), 1,
                       "Attempt to read failed job run has failed (JR0005)!\n", true},
        RestartFailure{"secondary_scan", Unreadable(kRunRead), 1,
                       "Attempt to scan job run (4) has failed (JN0032)!\n", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin
