// A job's two runners killed together with the supervising processes of their programs: a
// fastload held still by the test in one, a host script that left a child in a session of its own
// in the other. Killed by name (as killall kills a stuck runner), the supervising processes, under
// a name of their own, end what they guarded. Killed by their process ids, nothing guards the
// programs any more: the RESTART ends what the dead runners left before it runs a task again, so
// that the load's rows arrive once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ProcessTree.h"
#include "platform/SupervisingProcess.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "platform/Text.h"
#include "tests/support/FileText.h"
#include "tests/support/FrozenCgroup.h"
#include "tests/support/GoneRunner.h"
#include "tests/support/KillAllNamed.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

// A name that is no pattern: "$", "+", "." and a blank stand in the mark as they are, or escaped.
constexpr char kGuardedJob[] = "Pay$Roll x+1.Guarded";
constexpr char kRunnerName[] = "varnholt-td-runner";
// The script's child's name as printf writes it, and as a report shows it.
constexpr char kTickerName[] = "ticker\\033[31mRED\\007";
constexpr char kTickerShown[] = "ticker\\x1B[31mRED\\x07";

class RunnerKilledWithItsSupervisorsTest : public ::testing::Test {
 protected:
  RunnerKilledWithItsSupervisorsTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    fixture_.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
    fixture_.AddEnvironment(mark_);
    fixture_.WriteScenario("[fastload]\nwork=yes\nready-file=" + Ready().string() +
                           "\nwait-for-file=" + (fixture_.Folder() / "release").string() + "\n");
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Data());
    {
      std::ofstream records(Data() / "sales_1.dat");
      for (int i = 1; i <= 12; ++i) records << i << "|" << i * 10 << ".25\n";
    }
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    fixture_.AddWarehouseConnection();
    const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    job_ = seed.AddJob({.name = kGuardedJob, .maxThreads = 2, .idleThreadWait = 10});
    const int load = fixture_.AddSalesFastLoad(fileHost, Data());
    seed.AddTask(job_, {.name = "SALES", .objectKey = load, .objectType = ObjectType::LoadTable,
                        .actionType = ActionType::Load, .order = 10});
    // A child in a session of its own that writes on, then the script holds its runner until the
    // test lets it end. The child's name, its last argument, holds control characters.
    const std::string ticks = (fixture_.Folder() / "ticks").string();
    const int ticker = seed.AddScript(
        {.name = "TICKER", .type = "W", .connectionKey = fileHost,
         .lines = {"setsid sh -c 'while :; do echo tick >> \"" + ticks + "\"; sleep 0.01; done' \"`printf '" +
                       kTickerName + "'`\" & echo $! > '" + (fixture_.Folder() / "ticker").string() + "'",
                   "while [ ! -e '" + (fixture_.Folder() / "held").string() + "' ]; do sleep 0.01; done",
                   "echo 1", "echo held"}});
    seed.AddTask(job_, {.name = "TICKER", .objectKey = ticker, .objectType = ObjectType::HostScript,
                        .actionType = ActionType::Execute, .order = 20});
  }

  std::filesystem::path Work() const { return fixture_.Folder() / "work"; }
  std::filesystem::path Data() const { return fixture_.Folder() / "data"; }
  std::filesystem::path Ready() const { return fixture_.Folder() / "fastload.ready"; }
  std::string TickCount() const { return std::to_string(FileText(fixture_.Folder() / "ticks").size()); }

  std::unique_ptr<Platform::ChildProcess> Start(int thread, const std::string& flag,
                                                const std::vector<std::string>& environment = {},
                                                Platform::ChildLifetime lifetime = Platform::ChildLifetime::Supervised) {
    const auto words =
        WithOptionValue(fixture_.JobCommandLine(kGuardedJob, job_, 1, thread, flag), "--work-dir", Work().string());
    return fixture_.StartJobRunner(words, {}, environment, flag + std::to_string(thread), lifetime);
  }

  // Both runners started, fastload held in its load and the script's child writing. Runners that
  // are this process's own children stay zombies once killed, until it waits for them.
  void StartAndHold(Platform::ChildLifetime lifetime = Platform::ChildLifetime::Supervised) {
    runners_.push_back(Start(0, "NEW", {}, lifetime));
    runners_.push_back(Start(1, "NEW", {}, lifetime));
    ASSERT_TRUE(WaitFor([&] { return !FileText(Ready()).empty(); }, std::chrono::minutes(2)));
    fastload_ = static_cast<pid_t>(std::stoi(FileText(Ready())));
    fastloadEnd_ = Platform::FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, fastload_, 0)));
    ASSERT_TRUE(fastloadEnd_.IsOpen());
    ASSERT_TRUE(WaitFor([&] { return TickCount() != "0"; }, std::chrono::minutes(2)));
  }

  bool FastLoadGone(int milliseconds) {
    pollfd ended{fastloadEnd_.Get(), POLLIN, 0};
    return ::poll(&ended, 1, milliseconds) == 1;
  }

  // Each runner and the supervising process of its program, killed by their ids together; returns
  // once the runners have ended (a killed runner runs on until it is given the processor, and a look
  // meanwhile finds a runner that runs), zombies where this process has yet to wait for them.
  void KillRunnersWithTheirSupervisors() {
    std::vector<pid_t> victims;
    std::vector<Platform::FileDescriptor> runnerEnds;
    for (const auto& runner : runners_) {
      victims.push_back(runner->Id());
      runnerEnds.emplace_back(Platform::OpenProcessDescriptor(runner->Id()));
      ASSERT_TRUE(runnerEnds.back().IsOpen());
      for (pid_t pid : ProcessesWithEnvironmentEntry(mark_)) {
        if (ParentOf(pid) == runner->Id() && FileText("/proc/" + std::to_string(pid) + "/comm") ==
                                                  std::string(Platform::kSupervisorName) + "\n") {
          victims.push_back(pid);
        }
      }
    }
    ASSERT_EQ(victims.size(), 4u);
    KillTogether(victims);
    ASSERT_TRUE(WaitFor([&] {
      return std::all_of(runnerEnds.begin(), runnerEnds.end(),
                         [](const Platform::FileDescriptor& end) { return Platform::HasProcessEnded(end.Get()); });
    }));
  }

  // The operator's listing of what gone runners of the job left, run as the README shows it, with
  // the runners' ODBC configuration (and `more` words and variables): its exit code and output.
  std::pair<int, std::string> LeftRunning(const std::vector<std::string>& more = {},
                                          const std::vector<std::string>& variables = {}) {
    std::vector<std::string> words = {"--job-name", kGuardedJob, "--meta-database", "kvrepo", "--meta-dsn", "kvrepo"};
    words.insert(words.end(), more.begin(), more.end());
    std::vector<std::string> environment = fixture_.OdbcEnvironment();
    environment.insert(environment.end(), variables.begin(), variables.end());
    return JobRunnerFixture::RunLeftRunning(words, environment, fixture_.Folder() / "listing.txt");
  }

  // A process left by a gone runner of the build before namespaces were named, whose mark wrote
  // the job's name and the ODBC variables in that build's way.
  pid_t EarlierBuildsLeftover() const {
    std::string odbc;
    for (const std::string& entry : fixture_.OdbcEnvironment()) {
      odbc += " " + Platform::ToUtf8(Platform::ToLower(Platform::FromUtf8(entry.substr(0, entry.find('='))))) + "=" +
              entry.substr(entry.find('=') + 1);
    }
    return ProcessWithEntry("KVL_RUN_MARK=" + GoneRunner() +
                            " sequence=1 thread=0 job=PAY$ROLL%20X+1.GUARDED repository=KVREPO@KVREPO" + odbc);
  }

  // The line of the listing's output that starts with `start`.
  static std::string LineOf(const std::string& output, const std::string& start) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(start)) return line;
    }
    return std::string();
  }

  bool IsOfThisTest(pid_t pid) const {
    const std::vector<pid_t> marked = ProcessesWithEnvironmentEntry(mark_);
    return std::find(marked.begin(), marked.end(), pid) != marked.end();
  }

  JobRunnerFixture fixture_;
  const std::string mark_ = "KV_E2E_RUN=" + fixture_.Folder().string();
  int job_ = 0;
  std::vector<std::unique_ptr<Platform::ChildProcess>> runners_;
  pid_t fastload_ = 0;
  Platform::FileDescriptor fastloadEnd_;
};

TEST_F(RunnerKilledWithItsSupervisorsTest, AKillByNameLeavesNothingOfTheRunsRunning) {
  ASSERT_NO_FATAL_FAILURE(StartAndHold());
  std::vector<pid_t> killed = KillAllNamed(kRunnerName, [&](pid_t pid) { return IsOfThisTest(pid); });
  std::vector<pid_t> runners{runners_[0]->Id(), runners_[1]->Id()};
  std::sort(killed.begin(), killed.end());
  std::sort(runners.begin(), runners.end());
  EXPECT_EQ(killed, runners) << "only the runners bear the runner's name";

  EXPECT_TRUE(NoProcessLeftWith(mark_, 60000)) << "a program of the runs outlived the kill";
  EXPECT_TRUE(FastLoadGone(0));
  std::ofstream(fixture_.Folder() / "release").close();
  for (auto& runner : runners_) EXPECT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
  EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw.SALES"), (Rows{{"0"}}));
}

TEST_F(RunnerKilledWithItsSupervisorsTest, ARestartEndsWhatRunnersKilledWithTheirSupervisorsLeftBeforeItRunsATask) {
  ASSERT_NO_FATAL_FAILURE(StartAndHold());
  ASSERT_NO_FATAL_FAILURE(KillRunnersWithTheirSupervisors());
  for (auto& runner : runners_) ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
  const pid_t earlier = EarlierBuildsLeftover();
  // Nothing guards the programs now: they run on.
  EXPECT_FALSE(FastLoadGone(0));
  const std::string ticks = TickCount();
  EXPECT_TRUE(WaitFor([&] { return TickCount() != ticks; }));

  // The README's recovery, then the RESTART.
  fixture_.Query("UPDATE kv_wrk_task_run SET wtr_run_status = 'E', wtr_return_msg = 'Its job thread died' "
                 "WHERE wtr_run_status = 'R'");
  fixture_.Query("DELETE FROM kv_wrk_job_thread");
  std::ofstream(fixture_.Folder() / "held").close();
  // The same repository, its ODBC configuration spelled otherwise: relative, through "." and "..".
  const std::filesystem::path odbcIni = fixture_.OdbcFolder() / "odbc.ini";
  const std::filesystem::path spelled = std::filesystem::path(".") /
                                        std::filesystem::relative(odbcIni.parent_path(), fixture_.Folder()) / "." /
                                        ".." / odbcIni.parent_path().filename() / "odbc.ini";
  auto restart = Start(0, "RESTART", {"ODBCINI=" + spelled.string()});
  ASSERT_TRUE(FastLoadGone(120000)) << "the held fastload of the dead run still runs";
  // Only now may a fastload load: a second load beside the first would load every row twice.
  std::ofstream(fixture_.Folder() / "release").close();
  ASSERT_EQ(restart->Wait(120000), Platform::WaitResult::Exited);

  EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM dw.SALES"), (Rows{{"12"}}));
  EXPECT_EQ(fixture_.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_name"),
            (Rows{{"SALES", "C"}, {"TICKER", "C"}}));
  const std::string ended = "Process " + std::to_string(fastload_) + " left running by a runner of this job that is gone";
  const Rows audit = fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_message LIKE '%" +
                                    ended + "%'");
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0][0], "W");
  EXPECT_NE(audit[0][1].find("was ended: fastload"), std::string::npos) << audit[0][1];
  const std::string log = fixture_.JobLogText(job_, 0);
  // The script's child's command line, in its audit row as in the log line.
  const Rows tickerAudit = fixture_.Query(
      "SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_message LIKE '% was ended: sh -c while :%'");
  ASSERT_EQ(tickerAudit.size(), 1u);
  EXPECT_EQ(tickerAudit[0][0], "W");
  EXPECT_TRUE(tickerAudit[0][1].ends_with(std::string(" ") + kTickerShown)) << tickerAudit[0][1];
  EXPECT_NE(log.find(tickerAudit[0][1] + "\n"), std::string::npos) << tickerAudit[0][1];
  const auto endedAt = log.rfind(ended);
  ASSERT_NE(endedAt, std::string::npos);
  EXPECT_LT(endedAt, log.rfind("Processing Task SALES")) << "the task ran before what was left was ended";
  EXPECT_NE(log.find("Process " + std::to_string(earlier) + " left running by a runner of this job that is gone"),
            std::string::npos)
      << "what a runner of the earlier build left is ended after an upgrade";
  EXPECT_TRUE(ProcessEnded(earlier));
  ::waitpid(earlier, nullptr, 0);
  // The script's child of the dead run was ended too, and the restarted script's child with its
  // runner.
  EXPECT_TRUE(NoProcessLeftWith(mark_, 60000));
}

// The operator's listing finds what the killed runners left, while the runners are still zombies
// that nobody reaped, and what a runner of the earlier build left; it ends them as a start would,
// and lists nothing once they are gone.
TEST_F(RunnerKilledWithItsSupervisorsTest, TheOperatorsListingFindsWhatDeadRunnersLeftAndEndsIt) {
  ASSERT_NO_FATAL_FAILURE(StartAndHold(Platform::ChildLifetime::DirectChild));
  ASSERT_NO_FATAL_FAILURE(KillRunnersWithTheirSupervisors());
  const pid_t earlier = EarlierBuildsLeftover();
  for (const auto& runner : runners_) {
    ASSERT_FALSE(ProcessGone(runner->Id())) << "a zombie until this process waits for it";
  }
  const std::string ticks = TickCount();
  ASSERT_TRUE(WaitFor([&] { return TickCount() != ticks; }));

  const auto [listed, listing] = LeftRunning();
  EXPECT_EQ(listed, 0) << listing;
  // "PID RUNNER sequence=S thread=T COMMAND", the runner one of the two killed.
  const auto lineOf = [&](pid_t pid) { return LineOf(listing, std::to_string(pid) + " "); };
  const std::string fastloadLine = lineOf(fastload_);
  EXPECT_TRUE(fastloadLine.starts_with(std::to_string(fastload_) + " " + std::to_string(runners_[0]->Id()) + " sequence=1 thread=0 ") ||
              fastloadLine.starts_with(std::to_string(fastload_) + " " + std::to_string(runners_[1]->Id()) + " sequence=1 thread=1 "))
      << listing;
  EXPECT_NE(fastloadLine.find("fastload"), std::string::npos) << listing;
  EXPECT_NE(listing.find("while :"), std::string::npos) << "the script's ticker\n" << listing;
  EXPECT_NE(listing.find(std::string(" ") + kTickerShown + "\n"), std::string::npos) << listing;
  EXPECT_NE(lineOf(earlier).find(" sequence=1 thread=0 sleep 300"), std::string::npos) << listing;
  // The repository as the runner takes it from the words it was given: by variables that hold it.
  const auto [byVariables, listingByVariables] =
      LeftRunning({"--meta-database", "KVENV~KV_LISTED_DATABASE~", "--meta-dsn", "KVENV~KV_LISTED_DSN~"},
                  {"KV_LISTED_DATABASE=kvrepo", "KV_LISTED_DSN=kvrepo"});
  EXPECT_EQ(byVariables, 0) << listingByVariables;
  for (const pid_t pid : {fastload_, earlier}) {
    EXPECT_EQ(LineOf(listingByVariables, std::to_string(pid) + " "), lineOf(pid)) << listingByVariables;
  }

  const auto [ended, report] = LeftRunning({"--end"});
  EXPECT_EQ(ended, 0) << report;
  EXPECT_NE(report.find("Process " + std::to_string(fastload_) + " left running by a runner of this job that is gone"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("could not be ended"), std::string::npos) << report;
  EXPECT_TRUE(FastLoadGone(0));
  EXPECT_TRUE(ProcessEnded(earlier));
  EXPECT_EQ(LeftRunning(), std::make_pair(0, std::string())) << "a second listing finds none";
  ::waitpid(earlier, nullptr, 0);
  for (auto& runner : runners_) EXPECT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
}

// What the listing cannot end (the script's child, held frozen as a process stuck in the kernel
// is) is given up at the limit of the ending and said to be so, and the listing exits with 1; what
// it could end is ended.
TEST_F(RunnerKilledWithItsSupervisorsTest, TheOperatorsListingSaysWhatItCouldNotEnd) {
  using ::testing::HasSubstr;
  const FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  ASSERT_NO_FATAL_FAILURE(StartAndHold(Platform::ChildLifetime::DirectChild));
  ASSERT_TRUE(WaitFor([&] { return FileText(fixture_.Folder() / "ticker").ends_with("\n"); }));
  const pid_t ticker = static_cast<pid_t>(std::stoi(FileText(fixture_.Folder() / "ticker")));
  ASSERT_TRUE(frozen.Freeze(ticker));
  // With the sleep it may have just started.
  ASSERT_TRUE(WaitFor([&] { return frozen.HoldsFrozen(frozen.Processes().size()); }));
  ASSERT_NO_FATAL_FAILURE(KillRunnersWithTheirSupervisors());

  const auto [ended, report] = LeftRunning({"--end"}, {"KVL_TEST_ENDING_LIMIT_MS=1000"});
  EXPECT_EQ(ended, 1) << report;
  const auto reportOf = [&](pid_t pid) { return LineOf(report, "Process " + std::to_string(pid) + " "); };
  EXPECT_THAT(reportOf(ticker), ::testing::AllOf(HasSubstr(" left running by a runner of this job that is gone "),
                                                 HasSubstr(") could not be ended (still running after 1 s): sh -c while :")))
      << report;
  EXPECT_THAT(reportOf(fastload_), HasSubstr(") was ended: fastload")) << report;
  // Exit code 1 (a process it could not end) outranks 4: only its words tell whether it looked at
  // every process, those frozen here and those of the tests beside it alike.
  EXPECT_THAT(report, ::testing::Not(HasSubstr("may have been missed"))) << report;
  EXPECT_TRUE(FastLoadGone(0));
  frozen.Thaw();
  EXPECT_TRUE(WaitFor([&] { return ProcessEnded(ticker); }));
  for (auto& runner : runners_) EXPECT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
}

// A job of one host script that writes the mark it was given and holds its runner until the
// test lets it end (the file "release").
class HeldJobTest : public ::testing::Test {
 protected:
  HeldJobTest() {
    fixture_.ShortenWaits(5);
    std::filesystem::create_directories(fixture_.Folder() / "work");
    Repository::RepositorySeed seed(fixture_.Repository(), "main");
    fixture_.AddWarehouseConnection();
    const int fileHost = seed.AddConnection({.name = "MarkHost", .type = "W", .workDir = "/nowhere"});
    job_ = seed.AddJob({.name = "Marked", .maxThreads = 2});
    const int script = seed.AddScript(
        {.name = "MARK", .type = "W", .connectionKey = fileHost,
         .lines = {"printf '%s' \"$KVL_RUN_MARK\" > '" + MarkFile().string() + "'",
                   "while [ ! -e '" + Release().string() + "' ]; do sleep 0.01; done", "echo 1", "echo marked"}});
    seed.AddTask(job_, {.name = "MARK", .objectKey = script, .objectType = ObjectType::HostScript,
                        .actionType = ActionType::Execute, .order = 10});
  }

  std::filesystem::path MarkFile() const { return fixture_.Folder() / "mark"; }
  std::filesystem::path Release() const { return fixture_.Folder() / "release"; }

  std::vector<std::string> Words(int sequence, int thread) const {
    return WithOptionValue(fixture_.JobCommandLine("Marked", job_, sequence, thread), "--work-dir",
                           (fixture_.Folder() / "work").string());
  }

  // Waits until the script of the runner `runner` has written its mark.
  bool ScriptRunsUnder(pid_t runner) const {
    return WaitFor([&] { return FileText(MarkFile()).starts_with("runner=" + std::to_string(runner) + "."); },
                   std::chrono::minutes(2));
  }

  Rows Outcomes() {
    return fixture_.Query("SELECT wtr_sequence, wtr_run_status FROM kv_wrk_task_log WHERE wtr_name = 'MARK' "
                          "ORDER BY wtr_sequence");
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
};

// A runner started by a program of an earlier run of its job (a host script's, say) inherits that
// run's mark, naming a runner that is gone once the run has ended: the runner is no leftover of
// that run, neither for its own start nor for another thread's start of the job while it runs, and
// what it starts carries its own mark.
TEST_F(HeldJobTest, ARunnerStartedWithTheMarkOfAGoneRunOfItsJobRunsItBesideAnotherStart) {
  std::ofstream(Release()).close();
  auto first = fixture_.StartJobRunner(Words(1, 0), {}, {}, "marked1");
  ASSERT_EQ(first->Wait(120000), Platform::WaitResult::Exited);
  const std::string goneRunsMark = FileText(MarkFile());
  ASSERT_FALSE(goneRunsMark.empty()) << fixture_.JobLogText(job_);
  std::filesystem::remove(Release());

  // Every program started here carries this process's own mark: a shell puts the gone run's in.
  std::vector<std::string> words = {"-c", "KVL_RUN_MARK=\"$KV_GONE_MARK\" exec \"$0\" \"$@\"",
                                    (JobRunnerFixture::RunnerFolder() / "varnholt-td-runner").string()};
  for (const std::string& word : Words(2, 0)) words.push_back(word);
  auto marked = fixture_.StartJobRunner(words, "/bin/sh", {"KV_GONE_MARK=" + goneRunsMark}, "marked2");
  ASSERT_TRUE(ScriptRunsUnder(marked->Id())) << FileText(MarkFile());
  // The second thread registers, ends what gone runners of the job left, finds no task and leaves.
  auto other = fixture_.StartJobRunner(Words(2, 1), {}, {}, "other2");
  ASSERT_EQ(other->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_FALSE(marked->HasExited()) << "the other start ended the runner started with a gone run's mark";
  std::ofstream(Release()).close();
  ASSERT_EQ(marked->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(Outcomes(), (Rows{{"1", "C"}, {"2", "C"}}));
  for (const int thread : {0, 1}) {
    EXPECT_EQ(fixture_.JobLogText(job_, thread).find("left running by a runner of this job that is gone"), std::string::npos);
  }
}

// A runner started with exec by a shell that had started another child first reaps that child
// when it ends, while the job runs: no zombie waits for the runner's end.
TEST_F(HeldJobTest, ARunnerStartedWithExecReapsTheChildItWasGivenWhileItsJobRuns) {
  const std::string sleeper = (fixture_.Folder() / "sleeper").string();
  std::vector<std::string> words = {"-c", "sleep 0.1 & echo $! > '" + sleeper + "'; exec \"$0\" \"$@\"",
                                    (JobRunnerFixture::RunnerFolder() / "varnholt-td-runner").string()};
  for (const std::string& word : Words(1, 0)) words.push_back(word);
  auto runner = fixture_.StartJobRunner(words, "/bin/sh", {}, "exec");
  ASSERT_TRUE(ScriptRunsUnder(runner->Id())) << FileText(MarkFile());
  const pid_t child = static_cast<pid_t>(std::stoi(FileText(sleeper)));
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(child); }, std::chrono::minutes(2)))
      << "the runner left the child it was given a zombie";
  EXPECT_FALSE(runner->HasExited());
  std::ofstream(Release()).close();
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  EXPECT_EQ(Outcomes(), (Rows{{"1", "C"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing
