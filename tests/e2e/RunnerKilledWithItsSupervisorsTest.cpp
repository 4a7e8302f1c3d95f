// A job's two runners killed together with the supervising processes of their programs: a
// fastload held still by the test in one, a host script that left a child in a session of its own
// in the other. Killed by name (as killall kills a stuck runner), the supervising processes, under
// a name of their own, end what they guarded. Killed by their process ids, nothing guards the
// programs any more: the RESTART ends what the dead runners left before it runs a task again, so
// that the load's rows arrive once.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>

#include "platform/SupervisingProcess.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/KillAllNamed.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kGuardedJob[] = "Guarded";
constexpr char kRunnerName[] = "varnholt-td-runner";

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
    seed.AddConnection({.name = "DataWarehouse", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                        .attributes = "DataWarehouse;"});
    const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
    job_ = seed.AddJob({.name = kGuardedJob, .maxThreads = 2, .idleThreadWait = 10});
    const int load = fixture_.AddSalesFastLoad(fileHost, Data());
    seed.AddTask(job_, {.name = "SALES", .objectKey = load, .objectType = ObjectType::LoadTable,
                        .actionType = ActionType::Load, .order = 10});
    // A child in a session of its own that writes on, then the script holds its runner until the
    // test lets it end.
    const std::string ticks = (fixture_.Folder() / "ticks").string();
    const int ticker = seed.AddScript(
        {.name = "TICKER", .type = "W", .connectionKey = fileHost,
         .lines = {"setsid sh -c 'while :; do echo tick >> \"" + ticks + "\"; sleep 0.01; done' &",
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
                                                const std::vector<std::string>& environment = {}) {
    const auto words =
        WithOptionValue(fixture_.JobCommandLine(kGuardedJob, job_, 1, thread, flag), "--work-dir", Work().string());
    return fixture_.StartJobRunner(words, {}, environment, flag + std::to_string(thread));
  }

  // Both runners started, fastload held in its load and the script's child writing.
  void StartAndHold() {
    runners_.push_back(Start(0, "NEW"));
    runners_.push_back(Start(1, "NEW"));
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
  // Each runner and the supervising process of its program, killed by their ids together.
  std::vector<pid_t> victims;
  for (const auto& runner : runners_) {
    victims.push_back(runner->Id());
    for (pid_t pid : ProcessesWithEnvironmentEntry(mark_)) {
      if (ParentOf(pid) == runner->Id() && FileText("/proc/" + std::to_string(pid) + "/comm") ==
                                                std::string(Platform::kSupervisorName) + "\n") {
        victims.push_back(pid);
      }
    }
  }
  ASSERT_EQ(victims.size(), 4u);
  KillTogether(victims);
  for (auto& runner : runners_) ASSERT_EQ(runner->Wait(60000), Platform::WaitResult::Exited);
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
  const auto endedAt = log.rfind(ended);
  ASSERT_NE(endedAt, std::string::npos);
  EXPECT_LT(endedAt, log.rfind("Processing Task SALES")) << "the task ran before what was left was ended";
  // The script's child of the dead run was ended too, and the restarted script's child with its
  // runner.
  EXPECT_TRUE(NoProcessLeftWith(mark_, 60000));
}

// A runner started by a program of an earlier run of its job (a host script's, say) inherits that
// run's mark, naming a runner that is gone once the run has ended: the runner is no leftover of
// that run, and what it starts carries its own mark.
TEST_F(RunnerKilledWithItsSupervisorsTest, ARunnerStartedWithTheMarkOfAGoneRunOfItsJobRunsIt) {
  Repository::RepositorySeed seed(fixture_.Repository(), "main");
  const int fileHost = seed.AddConnection({.name = "MarkHost", .type = "W", .workDir = "/nowhere"});
  const int job = seed.AddJob({.name = "Marked"});
  const std::string markFile = (fixture_.Folder() / "mark").string();
  const int script = seed.AddScript({.name = "MARK", .type = "W", .connectionKey = fileHost,
                                     .lines = {"printf '%s' \"$KVL_RUN_MARK\" > '" + markFile + "'", "echo 1", "echo marked"}});
  seed.AddTask(job, {.name = "MARK", .objectKey = script, .objectType = ObjectType::HostScript,
                     .actionType = ActionType::Execute, .order = 10});
  const auto run = [&](int sequence, const std::vector<std::string>& environment) {
    const auto words = WithOptionValue(fixture_.JobCommandLine("Marked", job, sequence, 0), "--work-dir", Work().string());
    auto runner = fixture_.StartJobRunner(words, {}, environment, "marked" + std::to_string(sequence));
    EXPECT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
    return runner->Id();
  };
  run(1, {});
  const std::string goneRunsMark = FileText(markFile);
  ASSERT_FALSE(goneRunsMark.empty());

  const pid_t runner = run(2, {"KVL_RUN_MARK=" + goneRunsMark});
  EXPECT_EQ(fixture_.Query("SELECT wtr_sequence, wtr_run_status FROM kv_wrk_task_log WHERE wtr_name = 'MARK' "
                           "ORDER BY wtr_sequence"),
            (Rows{{"1", "C"}, {"2", "C"}}));
  EXPECT_EQ(FileText(markFile).rfind("runner=" + std::to_string(runner) + ".", 0), 0u) << FileText(markFile);
  EXPECT_EQ(fixture_.JobLogText(job).find("left running by a runner of this job that is gone"), std::string::npos);
}

}  // namespace
}  // namespace Kelvarin::Testing
