// What a runner cannot end (here processes frozen in a cgroup, as a process stuck in the kernel
// is) is given up at the limit of the ending, and reported in words that fit that ending: at the
// end of a utility's run in the log and in the task's audit, at the runner's normal end in the log,
// before the log closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"
#include "tests/support/FileText.h"
#include "tests/support/FrozenCgroup.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::HasSubstr;

constexpr int kSequence = 1;

// The process of `frozen` whose command line holds `text`.
pid_t FrozenProcessRunning(const FrozenCgroup& frozen, const std::string& text) {
  for (const pid_t pid : frozen.Processes()) {
    if (FileText("/proc/" + std::to_string(pid) + "/cmdline").find(text) != std::string::npos) return pid;
  }
  return 0;
}

TEST(UnendedProcessReportTest, WhatCannotBeEndedIsReportedAtATasksEndAndAtTheRunnersEnd) {
  const FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  JobRunnerFixture fixture({"dw"});
  fixture.ShortenWaits(5);
  fixture.AddEnvironment("PATH=" + std::string(KV_STANDIN_BIN) + ":/usr/bin:/bin");
  fixture.AddEnvironment("KVL_TEST_ENDING_LIMIT_MS=1000");
  // A shell's script that freezes the shell: its command line, as a report shows it, is "sh -c " and
  // the script.
  const std::string freeze = "echo $$ > \"" + frozen.ProcessList().string() + "\"; exec sleep ";
  // fastload leaves a process that freezes itself, and is held until it has.
  const std::filesystem::path ready = fixture.Folder() / "fastload.ready", release = fixture.Folder() / "release";
  fixture.WriteScenario("[fastload]\nwork=yes\nleave-running=" + freeze + "301\nready-file=" + ready.string() +
                        "\nwait-for-file=" + release.string() + "\n");
  const std::filesystem::path data = fixture.MadeFolder("data");
  std::ofstream(data / "sales_1.dat") << "1|10.25\n";
  Repository::RepositorySeed seed(fixture.Repository(), "main");
  fixture.AddWarehouseConnection();
  const int fileHost = seed.AddConnection({.name = "FileHost", .type = "W", .workDir = "/nowhere"});
  const int job = seed.AddJob({.name = "Frozen", .maxThreads = 1});
  seed.AddTask(job, {.name = "SALES", .objectKey = fixture.AddSalesFastLoad(fileHost, data),
                     .objectType = ObjectType::LoadTable, .actionType = ActionType::Load, .order = 10});
  // A host script leaves one in the background, ended only at the runner's end.
  const int script = seed.AddScript(
      {.name = "LEFT", .type = "W", .connectionKey = fileHost,
       .lines = {"setsid sh -c '" + freeze + "302' &",
                 "while ! grep -qx \"$!\" '" + frozen.ProcessList().string() + "'; do sleep 0.01; done", "echo 1",
                 "echo left"}});
  seed.AddTask(job, {.name = "LEFT", .objectKey = script, .objectType = ObjectType::HostScript,
                     .actionType = ActionType::Execute, .order = 20});

  auto runner = fixture.StartJobRunner(fixture.JobCommandLine("Frozen", job, kSequence, 0));
  ASSERT_TRUE(WaitFor([&] { return !FileText(ready).empty() && frozen.HoldsFrozen(1); }, std::chrono::minutes(2)));
  std::ofstream(release).close();
  ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);

  const pid_t ofLoad = FrozenProcessRunning(frozen, "sleep 301"), ofScript = FrozenProcessRunning(frozen, "sleep 302");
  ASSERT_NE(ofLoad, 0);
  ASSERT_NE(ofScript, 0);
  const std::string atRunEnd = "Process " + std::to_string(ofLoad) +
                               " could not be ended when a program's run ended: still running after 1 s. It is left "
                               "running: sh -c " + freeze + "301";
  const std::string atRunnerEnd = "Process " + std::to_string(ofScript) +
                                  " could not be ended as this program ends: still running after 1 s. It is left "
                                  "running: sh -c " + freeze + "302";
  const std::string log = fixture.JobLogText(job, 0);
  EXPECT_THAT(log, HasSubstr(atRunEnd));
  EXPECT_THAT(log, HasSubstr(atRunnerEnd));
  EXPECT_LT(log.find(atRunnerEnd), log.rfind("Varnholt closing down")) << "the report came after the log closed";
  EXPECT_EQ(fixture.Query("SELECT wa_task, wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_message LIKE 'Process %'"),
            (std::vector<std::vector<std::string>>{{"SALES", "W", atRunEnd}}));
  EXPECT_EQ(fixture.Query("SELECT wtr_name, wtr_run_status FROM kv_wrk_task_log ORDER BY wtr_name"),
            (std::vector<std::vector<std::string>>{{"LEFT", "C"}, {"SALES", "C"}}));
  frozen.Thaw();
  EXPECT_TRUE(WaitFor([&] { return frozen.Processes().empty(); }, std::chrono::minutes(2)));
}

}  // namespace
}  // namespace Kelvarin::Testing
