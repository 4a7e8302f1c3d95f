#include "platform/RunMark.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/FileText.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Platform {
namespace {

using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

std::vector<pid_t> Pids(const std::filesystem::path& file, std::size_t count) {
  std::vector<pid_t> pids;
  Testing::WaitFor([&] {
    pids.clear();
    std::istringstream lines(Testing::FileText(file));
    for (std::string line; std::getline(lines, line);) pids.push_back(static_cast<pid_t>(std::stoi(line)));
    return pids.size() >= count;
  }, std::chrono::minutes(2));
  return pids;
}

// Every child carries the mark, also one given its whole environment, and the mark names this
// process and the run.
TEST(RunMark, EveryChildCarriesTheMarkOfThisProcessAndItsRun) {
  Testing::TempFolder folder;
  SetRunName("sequence=1 thread=0 job=MARKED");
  for (const bool wholeEnvironment : {false, true}) {
    SpawnOptions options;
    options.arguments = {"/bin/sh", "-c", "printf '%s' \"$KVL_RUN_MARK\"; exec sleep 60"};
    options.standardOutput = folder / "out";
    if (wholeEnvironment) options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
    int error = 0;
    auto child = ChildProcess::Spawn(options, error);
    ASSERT_TRUE(child) << error;
    ASSERT_TRUE(Testing::WaitFor([&] { return !Testing::FileText(folder / "out").empty(); }));
    RunMark mark;
    ASSERT_EQ(ReadRunMark(child->Id(), mark, error), MarkReading::Found);
    EXPECT_TRUE(IsThisProcess(mark));
    EXPECT_EQ(mark.run, "sequence=1 thread=0 job=MARKED");
    EXPECT_THAT(Testing::FileText(folder / "out"), ::testing::StartsWith("runner=" + std::to_string(::getpid()) + "."));
    child->Terminate(1);
  }
  SetRunName("");
}

// A runner stand-in: forked, it names its run and starts a child; it then waits to be killed.
pid_t StartRunner(const std::string& run, const std::string& script, const std::filesystem::path& supervisorFile) {
  const pid_t runner = Testing::ForkEndingWithThisProcess();
  if (runner != 0) return runner;
  SetRunName(run);
  SpawnOptions options;
  options.arguments = {"/bin/sh", "-c", script};
  // What it leaves behind must not hold the test's output open.
  options.standardOutput = options.standardError = "/dev/null";
  int error = 0;
  auto child = ChildProcess::Spawn(options, error);
  if (!child) ::_exit(2);
  std::ofstream(supervisorFile) << Testing::ParentOf(child->Id()) << "\n";
  while (true) ::pause();
}

// A runner killed together with its supervising process leaves what its child started running:
// the processes of the job's runners that are gone are found by their mark and ended, those of a
// runner that runs and those of another job are not.
TEST(RunMark, WhatGoneRunnersOfTheJobLeftIsEndedAndNothingElse) {
  Testing::TempFolder folder;
  const std::string job = "job=" + folder.Path().filename().string() + " repository=KVREPO@KVREPO";
  const auto leaves = [&](const std::string& file, int count) {
    std::string script;
    for (int i = 0; i < count; ++i) {
      script += "setsid sh -c 'echo $$ >> \"" + (folder / file).string() + "\"; exec sleep 300' & ";
    }
    return script + "wait";
  };
  const pid_t gone = StartRunner("sequence=1 thread=0 " + job, leaves("gone", 2), folder / "gone.supervisor");
  const pid_t running = StartRunner("sequence=1 thread=1 " + job, leaves("running", 1), folder / "running.supervisor");
  const pid_t otherJob = StartRunner("sequence=1 thread=0 " + job + "X", leaves("other", 1), folder / "other.supervisor");
  const std::vector<pid_t> goneLeft = Pids(folder / "gone", 2);
  const std::vector<pid_t> runningLeft = Pids(folder / "running", 1);
  const std::vector<pid_t> otherLeft = Pids(folder / "other", 1);
  ASSERT_EQ(goneLeft.size() + runningLeft.size() + otherLeft.size(), 4u);
  for (const auto& [runner, supervisorFile] : {std::pair{gone, folder / "gone.supervisor"},
                                                std::pair{otherJob, folder / "other.supervisor"}}) {
    const pid_t supervisor = Pids(supervisorFile, 1).front();
    ::kill(runner, SIGKILL);
    ::kill(supervisor, SIGKILL);
    ASSERT_EQ(::waitpid(runner, nullptr, 0), runner);
  }
  for (pid_t pid : goneLeft) ASSERT_FALSE(Testing::ProcessEnded(pid)) << "nothing should have ended " << pid << " yet";

  const std::vector<LeftProcess> ended = EndWhatGoneRunnersLeft(job);
  std::vector<pid_t> endedIds;
  for (const LeftProcess& left : ended) {
    endedIds.push_back(left.pid);
    EXPECT_EQ(left.error, 0);
    EXPECT_EQ(left.mark.runner, gone);
    EXPECT_EQ(left.mark.run, "sequence=1 thread=0 " + job);
    EXPECT_THAT(ToUtf8(left.command), HasSubstr("sleep 300"));
  }
  // The dead runner's script itself may still be dying of its supervising process's end.
  EXPECT_THAT(endedIds, IsSupersetOf(goneLeft));
  for (pid_t pid : goneLeft) EXPECT_TRUE(Testing::ProcessEnded(pid)) << pid;
  for (pid_t pid : runningLeft) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid << " of a runner that runs";
  for (pid_t pid : otherLeft) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid << " of another job";

  ::kill(running, SIGKILL);
  ASSERT_EQ(::waitpid(running, nullptr, 0), running);
  for (pid_t pid : otherLeft) ::kill(pid, SIGKILL);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessEnded(runningLeft.front()); }, std::chrono::minutes(2)));
}

}  // namespace
}  // namespace Kelvarin::Platform
