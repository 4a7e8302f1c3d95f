// Fault injection: job thread 0 of a small two-thread job is killed (SIGKILL, by the test data
// source's driver, just before its N-th repository request) at each request in turn, from its
// start to its completion. After each kill the README's recovery and a RESTART by both threads,
// thread 1 first (or, when the start left nothing, the start again) complete the job, and the
// next sequence starts.
//
// The repository is reached with --meta-dsn-arch 64, so that the driver, and its counter, run in
// the job runner's own process: the kill is a killed runner. (Through the server program the
// counter would end the server program alone, which the runner would see and report.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kKillVariable[] = "KV_TDLITE_KILL_AT_STATEMENT";
constexpr char kJob[] = "Killable";
// The job's tasks: a script writes a data file, a FastLoad load (through the stand-in) loads it,
// a procedure runs after the load, and another procedure beside them all.
constexpr int kTasks = 4;
// The kill points, shared out among kCases cases that run side by side: every request of the
// start (the first kDenseStart: the logon's reads and the start's transaction, which no other
// thread interleaves), then every kEvery-th, until thread 0 runs to its end without reaching it.
constexpr int kCases = 8;
constexpr int kDenseStart = 16;
constexpr int kEvery = 6;

// The i-th kill point of case `c`.
int KillPoint(int c, int i) {
  const int densePoints = (kDenseStart - (c + 1)) / kCases + 1;
  if (i < densePoints) return c + 1 + i * kCases;
  return kDenseStart + 1 + c * kEvery + (i - densePoints) * kCases * kEvery;
}

class KilledJobThreadTest : public ::testing::TestWithParam<int> {
 protected:
  KilledJobThreadTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(1);
    fixture_.WriteScenario("");
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Data());
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    fixture_.AddWarehouseConnection("OdbcDsnArch~=2;64");
    const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    job_ = seed.AddJob({.name = kJob, .maxThreads = 2, .idleThreadWait = 10});
    const std::string file = (Data() / "sales_1.dat").string();
    const int script = seed.AddScript({.name = "PREPARE", .type = "W", .connectionKey = fileHost,
                                       .lines = {"printf '1|10.25\\n2|20.50\\n3|30.75\\n' > '" + file + "'",
                                                 "echo 1", "echo 'three sales written'"}});
    const int load = fixture_.AddSalesFastLoad(fileHost, Data());
    fixture_.DefineProcedure("CHECK_SALES", {"sales checked", "1"});
    fixture_.DefineProcedure("AUDIT_DAY", {"day audited", "1"});
    const int prepare = seed.AddTask(job_, {.name = "PREPARE", .objectKey = script,
                                            .objectType = ObjectType::HostScript,
                                            .actionType = ActionType::Execute, .order = 10});
    const int loadTask = seed.AddTask(job_, {.name = "SALES", .objectKey = load, .objectType = ObjectType::LoadTable,
                                             .actionType = ActionType::Load, .order = 20});
    const int check = seed.AddTask(job_, {.name = "CHECK_SALES",
                                          .objectKey = seed.AddProcedure({.name = "CHECK_SALES", .type = "P"}),
                                          .objectType = ObjectType::Procedure,
                                          .actionType = ActionType::Execute, .order = 30});
    seed.AddTask(job_, {.name = "AUDIT_DAY", .objectKey = seed.AddProcedure({.name = "AUDIT_DAY", .type = "P"}),
                        .objectType = ObjectType::Procedure, .actionType = ActionType::Execute, .order = 10});
    seed.AddDependency(job_, prepare, loadTask);
    seed.AddDependency(job_, loadTask, check);
  }

  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }
  Rows Query(const std::string& sql) { return fixture_.Query(sql); }
  std::string Number(const std::string& sql) { return Query(sql)[0][0]; }

  std::unique_ptr<Platform::ChildProcess> Start(int sequence, int thread, const std::string& flag,
                                                const std::vector<std::string>& environment = {}) {
    const auto words =
        WithOptionValue(fixture_.JobCommandLine(kJob, job_, sequence, thread, flag), "--work-dir", Work().string());
    return fixture_.StartJobRunner(words, {}, environment,
                                   "seq" + std::to_string(sequence) + "_" + flag + std::to_string(thread));
  }
  // The sequence's first `threads` job threads, the last first (as a busy machine may start them:
  // the others wait until thread 0 has taken the run up), each run to its end.
  void RunToTheEnd(int sequence, const std::string& flag, int threads = 1) {
    std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
    for (int thread = threads - 1; thread >= 0; --thread) runners.push_back(Start(sequence, thread, flag));
    for (auto& runner : runners) {
      ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
      EXPECT_FALSE(runner->TerminatingSignal().has_value());
    }
  }

  // The job's sequence run by two threads, thread 0 killed just before its N-th request; false
  // when thread 0 ran to its end without reaching it.
  bool RunKilledAt(int sequence, int statement) {
    auto victim = Start(sequence, 0, "NEW", {std::string(kKillVariable) + "=" + std::to_string(statement)});
    auto other = Start(sequence, 1, "NEW");
    EXPECT_EQ(victim->Wait(120000), Platform::WaitResult::Exited);
    const bool killed = victim->TerminatingSignal() == SIGKILL;
    const std::string seq = std::to_string(sequence);
    if (killed) {
      // The README's recovery: the dead thread's task failed, its thread row removed. Thread 1
      // may still wait for that task's dependants; it goes on once the task has failed.
      fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
                     "WHERE wtr_job_key = " + std::to_string(job_) + " AND wtr_sequence = " + seq +
                     " AND wtr_run_status = 'R' AND wtr_thread = 0");
      fixture_.Query("DELETE FROM kv_wrk_job_thread WHERE wjt_job_key = " + std::to_string(job_) +
                     " AND wjt_sequence = " + seq + " AND wjt_thread = 0");
    }
    EXPECT_EQ(other->Wait(120000), Platform::WaitResult::Exited);
    if (!killed) return false;
    const std::string run = "kv_wrk_job_run WHERE wjr_job_key = " + std::to_string(job_) + " AND wjr_sequence = " + seq;
    const std::string logged = "kv_wrk_job_log WHERE wjr_job_key = " + std::to_string(job_) + " AND wjr_sequence = " + seq;
    if (Number("SELECT count(*) FROM " + run) != "0") {
      RunToTheEnd(sequence, "RESTART", 2);
    } else if (Number("SELECT count(*) FROM " + logged) == "0") {
      // The start died before it was committed and left nothing: the job is started again.
      RunToTheEnd(sequence, "NEW");
    }
    return true;
  }

  // What every sequence must end as: one log row "C", every task once in the task log, completed.
  void ExpectCompletedOnce(int sequence) {
    const std::string where =
        " WHERE wjr_job_key = " + std::to_string(job_) + " AND wjr_sequence = " + std::to_string(sequence);
    EXPECT_EQ(Query("SELECT wjr_status FROM kv_wrk_job_log" + where), (Rows{{"C"}}));
    EXPECT_EQ(Number("SELECT count(*) FROM kv_wrk_job_run" + where), "0");
    EXPECT_EQ(Query("SELECT count(*), count(DISTINCT wtr_task_key), min(wtr_run_status), max(wtr_run_status) "
                    "FROM kv_wrk_task_log WHERE wtr_job_key = " + std::to_string(job_) +
                    " AND wtr_sequence = " + std::to_string(sequence)),
              (Rows{{std::to_string(kTasks), std::to_string(kTasks), "C", "C"}}));
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
};

TEST_P(KilledJobThreadTest, TheRecoveryCompletesTheJobOnceAndTheNextSequenceStarts) {
  int kills = 0;
  for (int i = 0, sequence = 1;; ++i, sequence += 2) {
    const int statement = KillPoint(GetParam(), i);
    ASSERT_LT(statement, 1000) << "job thread 0 never ends";
    SCOPED_TRACE("thread 0 killed before its request " + std::to_string(statement));
    const bool killed = RunKilledAt(sequence, statement);
    ExpectCompletedOnce(sequence);
    RunToTheEnd(sequence + 1, "NEW");
    ExpectCompletedOnce(sequence + 1);
    if (!killed) break;
    ++kills;
  }
  EXPECT_GT(kills, 0);
  // No run ever said "completed" while one of its tasks had not run, and none was blocked.
  const std::string job = std::to_string(job_);
  EXPECT_EQ(Query("SELECT wa_sequence FROM kv_wrk_audit_log a WHERE wa_job_key = " + job +
                  " AND wa_message LIKE '% Completed. ' AND (SELECT count(*) FROM kv_wrk_task_log WHERE "
                  "wtr_job_key = a.wa_job_key AND wtr_sequence = a.wa_sequence AND wtr_run_status = 'C') < " +
                  std::to_string(kTasks)),
            Rows{});
  EXPECT_EQ(Query("SELECT wa_sequence, wa_message FROM kv_wrk_audit_log WHERE wa_message LIKE '%Blocked%'"), Rows{});
  EXPECT_EQ(Number("SELECT count(*) FROM kv_wrk_job_thread"), "0");
  EXPECT_EQ(Number("SELECT count(*) FROM kv_wrk_task_run"), "0");
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledJobThreadTest, ::testing::Range(0, kCases));

// The README's command that lists the runners of one job thread (job key 42, job thread 1) on a
// machine that runs others: it picks them out by the job key and the job thread of their command
// lines, in each form the runner accepts (long options or legacy switches, the number with a sign or
// leading zeros), and no runner of another job thread or job.
// The runners are held after their logon, before they read anything of a job.
TEST(JobThreadRunners, TheReadmesListingNamesTheRunnersOfOneJobThreadOnly) {
  JobRunnerFixture fixture;
  struct Runner {
    std::vector<std::pair<std::string, std::string>> options;  // each replacing its long option
    bool listed;
  };
  const Runner cases[] = {
      {{{"--job-key", "42"}, {"--job-thread-no", "1"}}, true},
      {{{"--job-key=42", ""}, {"--job-thread-no=1", ""}}, true},
      {{{"-JB", "42"}, {"-JT", "1"}}, true},
      {{{"/jb", "42"}, {"-jt", "1"}}, true},
      {{{"--job-key", "42"}, {"--job-thread-no", "10"}}, false},
      {{{"-JB", "42"}, {"-JT", "0"}}, false},
      {{{"--job-key", "142"}, {"--job-thread-no", "1"}}, false},
      {{{"-JB", "4"}, {"-JT", "1"}}, false},
      // The number with a sign or leading zeros, the legacy switch after any run of "-" and "/" or
      // none: each a form the runner accepts.
      {{{"--job-key", "+42"}, {"--job-thread-no", "+1"}}, true},
      {{{"--job-key=+042", ""}, {"--job-thread-no=+01", ""}}, true},
      {{{"--JB", "+42"}, {"-/jt", "01"}}, true},
      {{{"jb", "042"}, {"JT", "+1"}}, true},
      {{{"--job-key=+142", ""}, {"--job-thread-no", "1"}}, false},
      {{{"-JB", "+4"}, {"-JT", "+1"}}, false},
      {{{"--job-key", "+42"}, {"--job-thread-no", "+10"}}, false},
  };
  std::vector<std::unique_ptr<Platform::ChildProcess>> runners;
  for (const Runner& c : cases) {
    const std::string name = "runner" + std::to_string(runners.size());
    std::vector<std::string> words =
        WithoutOption(WithoutOption(fixture.CommandLine(name + ".log"), "--job-key"), "--job-thread-no");
    for (const auto& [option, value] : c.options) {
      words.push_back(option);
      if (!value.empty()) words.push_back(value);
    }
    runners.push_back(fixture.StartJobRunner(words, {}, {JobRunnerFixture::StopBefore("select CAST(session")}, name));
  }
  for (const auto& runner : runners) {
    ASSERT_TRUE(WaitFor([&] { return ProcessStopped(runner->Id()); }, std::chrono::seconds(120)));
  }

  // As the README gives it.
  FILE* listing = ::popen("pgrep -af varnholt-td-runner | grep -iE '(^| )(--job-key[= ]|[-/]*jb )[+]?0*42( |$)' \\\n"
                          "    | grep -iE '(^| )(--job-thread-no[= ]|[-/]*jt )[+]?0*1( |$)'",
                          "r");
  ASSERT_NE(listing, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, listing)) > 0;) output.append(buffer, n);
  EXPECT_EQ(::pclose(listing), 0) << output;
  // Runners of other tests may be listed beside these: only these are judged.
  std::vector<pid_t> listed;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) listed.push_back(std::stoi(line.substr(0, line.find(' '))));
  for (std::size_t i = 0; i < runners.size(); ++i) {
    const bool found = std::find(listed.begin(), listed.end(), runners[i]->Id()) != listed.end();
    EXPECT_EQ(found, cases[i].listed) << "runner " << i << "\n" << output;
  }
  for (const auto& runner : runners) {
    ::kill(runner->Id(), SIGKILL);
    runner->Wait(120000);
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
