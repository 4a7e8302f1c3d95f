#include "platform/Process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <linux/capability.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/ProcessReports.h"
#include "platform/SupervisingProcess.h"
#include "platform/Text.h"
#include "tests/support/AnsweredSystemCalls.h"
#include "tests/support/FileText.h"
#include "tests/support/GoneRunner.h"
#include "tests/support/KillAllNamed.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ShellChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Platform {
namespace {

using Testing::Shell;
using Testing::WaitForPids;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool EventuallyEnded(pid_t pid) {
  return Testing::WaitFor([&] { return Testing::ProcessEnded(pid); });
}

TEST(ChildProcess, ExitCodesAndSignals) {
  struct Case {
    std::string script;
    int exitCode;
    std::optional<int> signal;
  } cases[] = {
      {"exit 0", 0, std::nullopt},
      {"exit 1", 1, std::nullopt},
      {"exit 2", 2, std::nullopt},
      {"kill -SEGV $$", 128 + SIGSEGV, SIGSEGV},
  };
  for (const auto& c : cases) {
    auto child = Shell(c.script);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(kInfinite), WaitResult::Exited) << c.script;
    EXPECT_TRUE(child->HasExited());
    EXPECT_EQ(child->ExitCode(), c.exitCode) << c.script;
    EXPECT_EQ(child->TerminatingSignal(), c.signal) << c.script;
  }
}

TEST(ChildProcess, TimedWaitExpiresAndTerminateReportsItsCode) {
  auto child = Shell("sleep 30");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(50), WaitResult::Timeout);
  EXPECT_FALSE(child->HasExited());
  EXPECT_EQ(child->ExitCode(), std::nullopt);
  EXPECT_TRUE(child->Terminate(7));
  EXPECT_EQ(child->Wait(kInfinite), WaitResult::Exited);
  EXPECT_EQ(child->ExitCode(), 7);
  EXPECT_TRUE(child->Terminate(9));  // already ended
  EXPECT_EQ(child->ExitCode(), 7);
}

TEST(ChildProcess, CancelWinsOnlyWhileTheChildRuns) {
  CancelEvent cancel;
  auto running = Shell("sleep 30");
  ASSERT_TRUE(running);
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel.Signal();
  });
  EXPECT_EQ(running->WaitWithCancel(kInfinite, cancel), WaitResult::Cancelled);
  signaller.join();
  running->Terminate(1);

  // Both ready at once: the child's exit comes first.
  auto finished = Shell("exit 0");
  ASSERT_TRUE(finished);
  ASSERT_EQ(finished->Wait(kInfinite), WaitResult::Exited);
  EXPECT_TRUE(cancel.IsSignalled());
  EXPECT_EQ(finished->WaitWithCancel(kInfinite, cancel), WaitResult::Exited);
  cancel.Reset();
  EXPECT_FALSE(cancel.IsSignalled());
}

// A script that leaves three processes behind, each writing its pid into `pids`: one in its
// group, one that escaped into a session of its own, and one that writes `late` once the test has
// made `go` (it gives up after about a minute). A test makes `go` at the point after which
// nothing of the run may write: a process that outlived that point ends only once it has written
// `late`, however slow the machine.
std::string ScriptLeavingProcesses(const std::filesystem::path& folder) {
  const std::string pids = "'" + (folder / "pids").string() + "'", go = "'" + (folder / "go").string() + "'";
  return "sleep 60 & echo $! >> " + pids + "; setsid sh -c \"echo \\$\\$ >> " + pids + "; exec sleep 60\" & " +
         "sh -c \"echo \\$\\$ >> " + pids + "; for i in \\$(seq 6000); do [ -e " + go +
         " ] && break; sleep 0.01; done; [ -e " + go + " ] && echo late > '" + (folder / "late").string() + "'\" & ";
}

TEST(ChildProcess, TerminateEndsEverythingTheChildStarted) {
  for (const bool childHasEnded : {false, true}) {
    Testing::TempFolder folder;
    auto child = Shell(ScriptLeavingProcesses(folder.Path()) + (childHasEnded ? "exit 0" : "wait"));
    ASSERT_TRUE(child);
    const std::vector<pid_t> left = WaitForPids(folder / "pids", 3);
    ASSERT_EQ(left.size(), 3u);
    if (childHasEnded) {
      ASSERT_EQ(child->Wait(kInfinite), WaitResult::Exited);
    }
    EXPECT_TRUE(child->Terminate(1));
    std::ofstream(folder / "go").close();
    EXPECT_EQ(child->Wait(kInfinite), WaitResult::Exited);
    EXPECT_EQ(child->ExitCode(), childHasEnded ? 0 : 1);
    for (pid_t pid : left) EXPECT_TRUE(EventuallyEnded(pid)) << pid << (childHasEnded ? " after the child ended" : "");
    EXPECT_FALSE(std::filesystem::exists(folder / "late")) << "a process wrote after Terminate returned";
  }
}

// What a run leaves behind is ended when its wait returns: after the child ended, and after a
// time-out, when the child is ended with it (and reported as killed).
TEST(ChildProcess, WaitForRunReturnsOnceEverythingTheChildStartedIsGone) {
  for (const bool childEnds : {true, false}) {
    Testing::TempFolder folder;
    const std::string pids = "'" + (folder / "pids").string() + "'";
    // The child ends once its three leftovers have written their ids, or waits for them.
    auto child = Shell(ScriptLeavingProcesses(folder.Path()) + "while [ \"$(wc -l < " + pids +
                       " 2>/dev/null)\" != 3 ]; do sleep 0.01; done; " + (childEnds ? "exit 5" : "wait"));
    ASSERT_TRUE(child);
    const std::vector<pid_t> left = WaitForPids(folder / "pids", 3);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(child->WaitForRun(childEnds ? kInfinite : 0), childEnds ? WaitResult::Exited : WaitResult::Timeout);
    EXPECT_EQ(child->ExitCode(), childEnds ? 5 : 128 + SIGKILL);
    EXPECT_EQ(child->TerminatingSignal(), childEnds ? std::nullopt : std::optional<int>(SIGKILL));
    for (pid_t pid : left) EXPECT_TRUE(Testing::ProcessGone(pid)) << pid << (childEnds ? " after the child ended" : "");
  }
}

// A supervising process killed on its own: the child dies with it, and what the child started
// comes to this process, which ends it before a wait reports the child's end. A second child and
// a direct child, this process's own, run on.
TEST(ChildProcess, WhatAKilledSupervisorGuardedIsGoneWhenTheWaitReturns) {
  for (const bool runWait : {true, false}) {
    Testing::TempFolder folder;
    auto other = Shell("exec sleep 60");
    SpawnOptions direct;
    direct.lifetime = ChildLifetime::DirectChild;
    auto directChild = Shell("exec sleep 60", direct);
    ASSERT_TRUE(other && directChild);
    auto child = Shell(ScriptLeavingProcesses(folder.Path()) + "wait");
    ASSERT_TRUE(child);
    const std::vector<pid_t> left = WaitForPids(folder / "pids", 3);
    ASSERT_EQ(left.size(), 3u);
    const pid_t supervisor = Testing::ParentOf(child->Id());
    ASSERT_NE(supervisor, ::getpid());
    ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
    EXPECT_EQ(runWait ? child->WaitForRun(kInfinite) : child->Wait(kInfinite), WaitResult::Exited);
    EXPECT_EQ(child->TerminatingSignal(), SIGKILL);
    for (pid_t pid : left) EXPECT_TRUE(Testing::ProcessGone(pid)) << pid << (runWait ? " (run)" : " (wait)");
    EXPECT_TRUE(Testing::ProcessGone(child->Id()));
    EXPECT_TRUE(Testing::ProcessGone(supervisor));
    EXPECT_FALSE(other->HasExited());
    EXPECT_FALSE(directChild->HasExited());
    other->Terminate(1);
    directChild->Terminate(1);
    EXPECT_EQ(directChild->Wait(kInfinite), WaitResult::Exited);
  }
}

// What a child left running after it ended ends as soon as its supervising process is killed,
// with no further call here.
TEST(ChildProcess, WhatAChildLeftRunningEndsWhenItsSupervisorIsKilled) {
  Testing::TempFolder folder;
  auto child = Shell(ScriptLeavingProcesses(folder.Path()) + "exit 0");
  ASSERT_TRUE(child);
  const std::vector<pid_t> left = WaitForPids(folder / "pids", 3);
  ASSERT_EQ(left.size(), 3u);
  ASSERT_EQ(child->Wait(kInfinite), WaitResult::Exited);
  // The first one stayed in the child's group: its parent is now the supervising process.
  const pid_t supervisor = Testing::ParentOf(left[0]);
  ASSERT_NE(supervisor, ::getpid());
  child.reset();
  ASSERT_EQ(::kill(supervisor, SIGKILL), 0);
  for (pid_t pid : left) {
    EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(pid); }, std::chrono::minutes(2))) << pid;
  }
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(supervisor); }, std::chrono::minutes(2)));
}

// The children of this process that have ended and wait to be reaped.
std::vector<pid_t> ZombieChildren() {
  std::vector<pid_t> zombies = Testing::ChildrenOfThisProcess();
  std::erase_if(zombies, [](pid_t pid) { return !Testing::ProcessEnded(pid); });
  return zombies;
}

// This process -> supervising process -> child, as a process tree shows them; once the child has
// ended, the supervising process is reaped here, also when this process's own first process
// would never reap an orphan, and no other child's status is taken.
TEST(ChildProcess, TheSupervisingProcessIsThisProcesssChildAndIsReapedHere) {
  for (const bool firstProcessReaps : {true, false}) {
    Testing::TempFolder folder;
    const std::filesystem::path failure = folder / "failure";
    const pid_t runner = ::fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
      const auto fail = [&](const std::string& text) {
        std::ofstream(failure) << text;
        ::_exit(1);
      };
      // Orphans of its descendants come to a subreaper, which here reaps none: a first process
      // that does not reap.
      if (!firstProcessReaps) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
      const pid_t own = ::fork();
      if (own == 0) ::_exit(42);
      SpawnOptions options;
      options.arguments = {"/bin/cat"};
      StandardPipes pipes;
      int error = 0;
      auto child = ChildProcess::Spawn(options, error, pipes);
      if (!child) fail("spawn failed");
      const pid_t supervisor = Testing::ParentOf(child->Id());
      if (supervisor == ::getpid() || Testing::ParentOf(supervisor) != ::getpid()) {
        fail("the child's parent " + std::to_string(supervisor) + " has the parent " +
             std::to_string(Testing::ParentOf(supervisor)) + ", not this process");
      }
      pipes.input.Close();
      if (child->Wait(kInfinite) != WaitResult::Exited || child->ExitCode() != 0) fail("cat did not end");
      child.reset();
      std::vector<pid_t> zombies = ZombieChildren();
      std::erase(zombies, own);
      if (!zombies.empty()) fail("a zombie child is left: " + std::to_string(zombies.front()));
      int status = 0;
      if (::waitpid(own, &status, 0) != own || !WIFEXITED(status) || WEXITSTATUS(status) != 42) {
        fail("the status of this process's own child was taken");
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(runner, &status, 0), runner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (firstProcessReaps ? "" : "(no reaping first process) ") << ReadFile(failure);
  }
}

// This process's stand-in: forked, it starts the child and is then killed; only the kernel and
// the supervising process can end what it left.
TEST(ChildProcess, ChildrenAndAllTheyStartedEndWithAKilledParent) {
  struct Case {
    ChildLifetime lifetime;
    bool leavesProcesses;  // a direct child's descendants are not reached
  } cases[] = {{ChildLifetime::Supervised, true}, {ChildLifetime::DirectChild, false}};
  for (const Case& c : cases) {
    Testing::TempFolder folder;
    const std::string pids = "'" + (folder / "pids").string() + "'";
    pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      SpawnOptions options;
      options.lifetime = c.lifetime;
      options.arguments = {"/bin/sh", "-c",
                           (c.leavesProcesses ? ScriptLeavingProcesses(folder.Path()) : std::string()) + "echo $$ >> " +
                               pids + "; exec sleep 60"};
      int error = 0;
      auto child = ChildProcess::Spawn(options, error);
      if (!child) ::_exit(1);
      if (WaitForPids(folder / "pids", c.leavesProcesses ? 4 : 1).empty()) ::_exit(2);
      std::ofstream(folder / "supervisor") << Testing::ParentOf(child->Id());
      ::raise(SIGKILL);  // no clean-up of any kind
    }
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    const std::vector<pid_t> left = WaitForPids(folder / "pids", c.leavesProcesses ? 4 : 1);
    ASSERT_FALSE(left.empty());
    if (c.leavesProcesses) {
      // The supervising process ends once it has ended everything it guarded: nothing of the run
      // writes after that.
      const pid_t supervisor = static_cast<pid_t>(std::stoi(Testing::FileText(folder / "supervisor")));
      EXPECT_TRUE(EventuallyEnded(supervisor));
      std::ofstream(folder / "go").close();
    }
    for (pid_t pid : left) EXPECT_TRUE(EventuallyEnded(pid)) << pid;
    EXPECT_FALSE(std::filesystem::exists(folder / "late")) << "a process wrote after its supervising process ended";
  }
}

// True when `pid` is `ancestor` or one of its descendants.
bool IsWithin(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = Testing::ParentOf(pid)) {
    if (pid == ancestor) return true;
  }
  return false;
}

// This process's stand-in starts a child that leaves processes behind, then everything named as
// this program is killed at once, as killall kills a stuck program by its name: the supervising
// process, under a name of its own, is passed by and ends what it guarded.
TEST(ChildProcess, AKillOfEverythingNamedAsThisProgramEndsWhatItsChildrenStarted) {
  Testing::TempFolder folder;
  const pid_t parent = Testing::ForkEndingWithThisProcess();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    auto child = Shell(ScriptLeavingProcesses(folder.Path()) + "wait");
    if (!child || WaitForPids(folder / "pids", 3).empty()) ::_exit(2);
    std::ofstream(folder / "supervisor") << Testing::ParentOf(child->Id());
    while (true) ::pause();
  }
  const std::vector<pid_t> left = WaitForPids(folder / "pids", 3);
  ASSERT_EQ(left.size(), 3u);
  ASSERT_TRUE(Testing::WaitFor([&] { return !Testing::FileText(folder / "supervisor").empty(); }));
  const pid_t supervisor = static_cast<pid_t>(std::stoi(Testing::FileText(folder / "supervisor")));
  EXPECT_EQ(Testing::FileText("/proc/" + std::to_string(supervisor) + "/comm"), std::string(kSupervisorName) + "\n");

  std::string name = Testing::FileText("/proc/self/comm");
  name.pop_back();
  const std::vector<pid_t> killed = Testing::KillAllNamed(name, [&](pid_t pid) { return IsWithin(pid, parent); });
  EXPECT_EQ(killed, std::vector<pid_t>{parent});
  ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
  // The supervising process ends once it has ended everything it guarded: nothing of the run
  // writes after that.
  EXPECT_TRUE(EventuallyEnded(supervisor));
  std::ofstream(folder / "go").close();
  for (pid_t pid : left) EXPECT_TRUE(EventuallyEnded(pid)) << pid;
  EXPECT_FALSE(std::filesystem::exists(folder / "late")) << "a process wrote after its supervising process ended";
}

// A process forked without exec in a session of its own: it carries no mark of this program's
// runs, and is in no group of this program's.
pid_t ForkSleeperOfItsOwn(const std::filesystem::path& pids) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setsid();
  // Left behind by a failed test, it must not hold the test's output open.
  const int nothing = ::open("/dev/null", O_WRONLY);
  ::dup2(nothing, 1);
  ::dup2(nothing, 2);
  std::ofstream(pids, std::ios::app) << ::getpid() << "\n";
  ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
  ::_exit(127);
}

// When a supervising process is killed, what is this process's and not of its runs stays: a child
// that code loaded into it forked (in its own process group) keeps its exit status for its
// forker, also when it had ended before; any other child, here one in a session of its own, is
// left alone and reaped when it ends.
TEST(ChildProcess, ChildrenThatAreNotOfItsRunsAreLeftToTheirForkerOrReapedWhenTheyEnd) {
  Testing::TempFolder folder;
  const pid_t runner = Testing::ForkEndingWithThisProcess();
  ASSERT_GE(runner, 0);
  if (runner == 0) {
    auto child = Shell(ScriptLeavingProcesses(folder.Path()) + "wait");
    if (!child || WaitForPids(folder / "pids", 3).empty()) ::_exit(2);
    const pid_t forked = ::fork();
    if (forked == 0) ::_exit(42);
    ForkSleeperOfItsOwn(folder / "foreign");
    if (WaitForPids(folder / "foreign", 1).empty()) ::_exit(3);
    if (!Testing::WaitFor([&] { return Testing::ProcessEnded(forked); })) ::_exit(4);
    ::kill(Testing::ParentOf(child->Id()), SIGKILL);
    child->Wait(kInfinite);
    int status = 0;
    const pid_t reaped = ::waitpid(forked, &status, WNOHANG);
    std::ofstream(folder / "forker") << (reaped == forked && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::ofstream(folder / "waited").close();
    while (!std::filesystem::exists(folder / "end")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(0);
  }
  ASSERT_TRUE(Testing::WaitFor([&] { return std::filesystem::exists(folder / "waited"); }, std::chrono::minutes(2)));
  for (pid_t pid : WaitForPids(folder / "pids", 3)) EXPECT_TRUE(Testing::ProcessEnded(pid)) << pid << " of the run was not ended";
  EXPECT_EQ(Testing::FileText(folder / "forker"), "42") << "the forker did not get its child's status";
  const std::vector<pid_t> foreign = WaitForPids(folder / "foreign", 1);
  ASSERT_EQ(foreign.size(), 1u);
  EXPECT_FALSE(Testing::ProcessEnded(foreign[0])) << "it was ended";
  EXPECT_EQ(Testing::ParentOf(foreign[0]), runner);
  ::kill(foreign[0], SIGKILL);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(foreign[0]); }, std::chrono::minutes(2)))
      << "it was not reaped";
  std::ofstream(folder / "end").close();
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A program started with exec by a shell that had started others: those children are its own
// from its start, and are reaped when they end.
TEST(ChildProcess, ChildrenAProgramHadWhenItStartedAreReapedWhenTheyEnd) {
  SpawnOptions options;
  options.arguments = {"/bin/sh", "-c", "sleep 0.1 & exec " + std::string(KV_PROCESS_PROBE) + " reap-inherited"};
  int error = 0;
  auto child = ChildProcess::Spawn(options, error);
  ASSERT_TRUE(child) << error;
  ASSERT_EQ(child->Wait(kInfinite), WaitResult::Exited);
  EXPECT_EQ(child->ExitCode(), 0) << "the child it was started with was not reaped";
}

// A process that comes back and cannot be ended (here: root's, come back to a runner that runs
// as another user, as the child of a sudo would) is reported, holds no wait, and is reaped once
// it ends by itself; what comes back when it ends is looked at then.
TEST(ChildProcess, AProcessThatCameBackAndCannotBeEndedIsReportedAndHoldsNoWait) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to start a process that its runner cannot end";
  Testing::TempFolder folder;
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
  const std::filesystem::path report = folder / "report";
  const std::filesystem::path release = folder / "release";
  ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
  const pid_t runner = Testing::ForkEndingWithThisProcess();
  ASSERT_GE(runner, 0);
  if (runner == 0) {
    SpawnOptions quiet;
    quiet.standardOutput = quiet.standardError = "/dev/null";
    // A shell that outlives the supervising process's end, holding a child until it is released.
    auto child = Shell("sh -c 'sleep 300 & echo $! > \"" + (folder / "sleeper").string() + "\"; echo $$ > \"" +
                           (folder / "holder").string() + "\"; read line < \"" + release.string() + "\"' & wait",
                       quiet);
    if (!child || WaitForPids(folder / "sleeper", 1).empty() || WaitForPids(folder / "holder", 1).empty()) ::_exit(2);
    constexpr uid_t kNobody = 65534;
    // A change of user drops the signal that ends this stand-in with the test: it is asked again.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      ::_exit(3);
    }
    SetUnendedProcessReporter([&](const std::wstring& text) { std::ofstream(report, std::ios::app) << ToUtf8(text) << "\n"; });
    std::ofstream(folder / "dropped").close();
    child->Wait(kInfinite);
    std::ofstream(folder / "waited").close();
    while (!std::filesystem::exists(folder / "end")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(0);
  }
  ASSERT_TRUE(Testing::WaitFor([&] { return std::filesystem::exists(folder / "dropped"); }, std::chrono::minutes(2)));
  const pid_t sleeper = WaitForPids(folder / "sleeper", 1).at(0);
  const pid_t holder = WaitForPids(folder / "holder", 1).at(0);
  // What comes back is reported with its command line, which is the sleeper's own only once it
  // is past its exec: its id was written as it was forked.
  ASSERT_TRUE(Testing::WaitFor([&] {
    return Testing::FileText("/proc/" + std::to_string(sleeper) + "/cmdline") == std::string("sleep\0" "300\0", 10);
  }));
  pid_t supervisor = holder;
  while (supervisor > 1 && Testing::ParentOf(supervisor) != runner) supervisor = Testing::ParentOf(supervisor);
  ASSERT_GT(supervisor, 1);
  ::kill(supervisor, SIGKILL);

  const bool waited = Testing::WaitFor([&] { return std::filesystem::exists(folder / "waited"); });
  EXPECT_TRUE(waited) << "the wait is held by a process that cannot be ended";
  // The shell comes back once the script that started it has died of its supervising process's
  // end (the script itself may come back first, and be reported, when it has not died yet).
  const auto reported = [&](pid_t pid) {
    return Testing::WaitFor(
        [&] { return Testing::FileText(report).find("Process " + std::to_string(pid) + " ") != std::string::npos; },
        std::chrono::minutes(2));
  };
  EXPECT_TRUE(reported(holder)) << Testing::FileText(report);
  EXPECT_THAT(Testing::FileText(report),
              ::testing::ContainsRegex("Process " + std::to_string(holder) +
                                       " came back to this program when the process that (supervised it was killed|started "
                                       "it ended), and could not be ended: Permission denied\\. It is left running: sh -c "));
  EXPECT_THAT(Testing::FileText(report), ::testing::Not(::testing::HasSubstr("sleep 300\n")));
  // Once the shell ends, its child comes back in turn.
  std::ofstream(release) << "go\n";
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(holder); }, std::chrono::minutes(2)))
      << "the shell was not reaped";
  EXPECT_TRUE(reported(sleeper)) << Testing::FileText(report);
  EXPECT_THAT(Testing::FileText(report),
              ::testing::HasSubstr("Process " + std::to_string(sleeper) +
                                   " came back to this program when the process that started it ended, and could not be "
                                   "ended: Permission denied. It is left running: sleep 300\n"));
  EXPECT_FALSE(Testing::ProcessEnded(sleeper));
  ::kill(sleeper, SIGKILL);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(sleeper); }, std::chrono::minutes(2)));
  std::ofstream(folder / "end").close();
  ASSERT_EQ(::waitpid(runner, nullptr, 0), runner);
}

// Takes `capability` from this process and every program it starts.
bool DropCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const std::uint32_t bit = 1u << (capability % 32);
  data[capability / 32].effective &= ~bit;
  data[capability / 32].permitted &= ~bit;
  data[capability / 32].inheritable &= ~bit;
  return ::syscall(SYS_capset, &header, data) == 0 && ::prctl(PR_CAPBSET_DROP, capability) == 0;
}

// A supervising process that cannot end all it guarded (here: a process of another user, for a
// runner that may not signal other users' processes) says so as it ends: this process then looks
// at what came back to it, reports what it cannot end either, and reaps it once it ends.
TEST(ChildProcess, WhatItsSupervisingProcessCouldNotEndIsLookedAtHere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to start a process of another user";
  Testing::TempFolder folder;
  const std::filesystem::path report = folder / "report";
  const pid_t runner = Testing::ForkEndingWithThisProcess();
  ASSERT_GE(runner, 0);
  if (runner == 0) {
    if (!DropCapability(CAP_KILL)) ::_exit(2);
    SetUnendedProcessReporter([&](const std::wstring& text) { std::ofstream(report, std::ios::app) << ToUtf8(text) << "\n"; });
    SpawnOptions quiet;
    quiet.standardOutput = quiet.standardError = "/dev/null";
    auto child = Shell("setpriv --reuid=65534 --regid=65534 --clear-groups sleep 300 & echo $! > '" +
                           (folder / "pids").string() + "'; wait",
                       quiet);
    if (!child || WaitForPids(folder / "pids", 1).empty()) ::_exit(3);
    const std::string sleeper = "/proc/" + std::to_string(WaitForPids(folder / "pids", 1)[0]);
    if (!Testing::WaitFor([&] { return Testing::FileText(sleeper + "/comm") == "sleep\n"; })) ::_exit(4);
    child->Terminate(1);
    std::ofstream(folder / "terminated").close();
    while (!std::filesystem::exists(folder / "end")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::_exit(0);
  }
  ASSERT_TRUE(Testing::WaitFor([&] { return std::filesystem::exists(folder / "terminated"); }, std::chrono::minutes(2)));
  const pid_t sleeper = WaitForPids(folder / "pids", 1).at(0);
  EXPECT_THAT(Testing::FileText(report),
              ::testing::HasSubstr("Process " + std::to_string(sleeper) +
                                   " could not be ended when a program's run ended: Operation not permitted. It is left "
                                   "running: sleep 300\n"));
  EXPECT_FALSE(Testing::ProcessEnded(sleeper));
  EXPECT_EQ(Testing::ParentOf(sleeper), runner);
  ::kill(sleeper, SIGKILL);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(sleeper); }, std::chrono::minutes(2)));
  std::ofstream(folder / "end").close();
  ASSERT_EQ(::waitpid(runner, nullptr, 0), runner);
}

// A program whose first thread has ended while another runs on is ended with the rest: nothing
// waits for it without end.
TEST(ChildProcess, AnEndingEndsAProgramWhoseFirstThreadHasEnded) {
  Testing::TempFolder folder;
  auto child = Shell(std::string(KV_PROCESS_PROBE) + " first-thread-ends & echo $! > '" + (folder / "pids").string() + "'");
  ASSERT_TRUE(child);
  const std::vector<pid_t> probe = WaitForPids(folder / "pids", 1);
  ASSERT_EQ(probe.size(), 1u);
  ASSERT_TRUE(Testing::WaitFor([&] { return Testing::FileText("/proc/" + std::to_string(probe[0]) + "/stat").find(") Z ") != std::string::npos; }));
  std::atomic<bool> returned = false;
  std::thread run([&] {
    child->WaitForRun(kInfinite);
    returned = true;
  });
  const bool ended = Testing::WaitFor([&] { return returned.load(); }, std::chrono::minutes(2));
  if (!ended) ::kill(probe[0], SIGKILL);
  run.join();
  EXPECT_TRUE(ended) << "the run's end waited for the program without end";
  EXPECT_TRUE(Testing::ProcessEnded(probe[0]));
}

TEST(ChildProcess, AChildLeftRunningByItsObjectStillEndsWithItsParent) {
  Testing::TempFolder folder;
  pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    {
      auto child = Shell("echo $$ > '" + (folder / "pids").string() + "'; exec sleep 60");
      if (!child || WaitForPids(folder / "pids", 1).empty()) ::_exit(2);
    }
    ::raise(SIGKILL);
  }
  ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
  const std::vector<pid_t> left = WaitForPids(folder / "pids", 1);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(EventuallyEnded(left[0]));
}

TEST(ChildProcess, InheritedDescriptorsReachOnlyTheChildTheyAreGivenTo) {
  Testing::TempFolder folder;
  const int secret = CreateInMemoryFile("secret", "KVL_PWD = 'x'\n");
  ASSERT_GE(secret, 3);
  const std::string path = InMemoryFilePath(secret);
  for (const bool given : {true, false}) {
    SpawnOptions options;
    options.standardOutput = folder / "out";
    options.standardError = "/dev/null";
    if (given) options.inheritedDescriptors = {secret};
    auto child = Shell("cat " + path + " || echo unreadable", options);
    ASSERT_TRUE(child);
    child->Wait(kInfinite);
    EXPECT_EQ(ReadFile(folder / "out"), given ? "KVL_PWD = 'x'\n" : "unreadable\n");
  }
  ::close(secret);
}

TEST(ChildProcess, OverlayVariablesReachTheChildOnly) {
  Testing::TempFolder folder;
  SetChildEnvironmentVariable(L"KV_PROCESS_TEST", L"from overlay");
  SpawnOptions options;
  options.standardOutput = folder / "out";
  auto child = Shell("printf '%s' \"$KV_PROCESS_TEST\"", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "from overlay");
  EXPECT_EQ(std::getenv("KV_PROCESS_TEST"), nullptr);
  ResetChildEnvironmentVariable(L"KV_PROCESS_TEST");
}

TEST(ChildProcess, StreamsRedirectToFilesAndWorkingDirectoryApplies) {
  Testing::TempFolder folder;
  std::ofstream(folder / "in") << "line one\n";
  SpawnOptions options;
  options.standardInput = folder / "in";
  options.standardOutput = folder / "out";
  options.standardError = folder / "err";
  options.workingDirectory = folder.Path();
  auto child = Shell("cat; pwd; echo oops >&2", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "line one\n" + folder.Path().string() + "\n");
  EXPECT_EQ(ReadFile(folder / "err"), "oops\n");

  options.appendOutput = true;
  options.errorToOutput = true;
  child = Shell("echo again; echo err >&2", options);
  ASSERT_TRUE(child);
  child->Wait(kInfinite);
  EXPECT_EQ(ReadFile(folder / "out"), "line one\n" + folder.Path().string() + "\nagain\nerr\n");
}

TEST(ChildProcess, SpawnFailuresReportErrno) {
  int error = 0;
  SpawnOptions options;
  options.arguments = {"kv-no-such-program"};
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, ENOENT);

  options.arguments = {"/bin/sh", "-c", "true"};
  options.workingDirectory = "/no/such/folder";
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, ENOENT);

  options.arguments = {};
  EXPECT_EQ(ChildProcess::Spawn(options, error), nullptr);
  EXPECT_EQ(error, EINVAL);
}

// A program is looked for on the path as a shell looks: a folder that holds it without the right to
// run it, or a name there that cannot be looked at (a link that leads to itself), is passed over
// for a later folder that holds one to run, and named when none does, never taken for a program
// that is not there; a start then fails with EACCES and says why.
TEST(ChildProcess, AProgramIsLookedForOnThePathAsAShellLooks) {
  Testing::TempFolder folder;
  for (const char* name : {"plain", "looped", "later"}) std::filesystem::create_directory(folder / name);
  std::ofstream(folder / "plain" / "kv-tool") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "plain" / "kv-tool", std::filesystem::perms::owner_read);
  std::filesystem::create_symlink("kv-tool", folder / "looped" / "kv-tool");
  std::ofstream(folder / "later" / "kv-tool") << "#!/bin/sh\n";
  std::filesystem::permissions(folder / "later" / "kv-tool", std::filesystem::perms::owner_all);
  const std::string plain = (folder / "plain").string(), looped = (folder / "looped").string();

  const auto found = FindExecutable("kv-tool", plain + ":" + looped + ":" + (folder / "later").string());
  ASSERT_TRUE(found.IsFound());
  EXPECT_EQ(found.Value(), folder / "later" / "kv-tool");
  EXPECT_TRUE(FindExecutable("kv-tool", (folder / "later" / "none").string()).IsAbsent());
  const auto unrunnable = FindExecutable("kv-tool", plain + ":" + looped);
  ASSERT_TRUE(unrunnable.IsFailed());
  EXPECT_EQ(unrunnable.Failure(), FromUtf8(plain) + L"/kv-tool: Permission denied");
  EXPECT_EQ(FindExecutable("kv-tool", looped).Failure(), FromUtf8(looped) + L"/kv-tool: Too many levels of symbolic links");

  SpawnOptions options;
  options.arguments = {"kv-tool"};
  options.environment = {"PATH=" + looped};
  int error = 0;
  std::wstring refusal;
  EXPECT_EQ(ChildProcess::Spawn(options, error, &refusal), nullptr);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(refusal, L"The program kv-tool could not be looked for on the PATH (" + FromUtf8(looped) +
                         L"/kv-tool: Too many levels of symbolic links).");
}

// exec and open would take a NUL for a text's end: the child would run with what stands before it.
// Such a start is refused before anything runs, naming the text; a variable's value is never shown.
TEST(ChildProcess, AStartThatWouldCarryANulIsRefusedNamingTheText) {
  Testing::TempFolder folder;
  const std::string nul(1, '\0');
  const auto refusal = [&](const SpawnOptions& options) {
    int error = 0;
    std::wstring why;
    EXPECT_EQ(ChildProcess::Spawn(options, error, &why), nullptr);
    EXPECT_EQ(error, EINVAL);
    // A caller that judges its start before it starts it is told the same.
    EXPECT_EQ(ChildProcess::StartRefusal(options), why);
    return why;
  };
  const std::string marker = (folder / "ran").string();
  SpawnOptions options;
  options.arguments = {"/bin/sh", "-c", "touch " + marker + nul + "; echo more"};
  EXPECT_EQ(refusal(options), L"The argument 2 of the program \"/bin/sh\" holds a NUL (U+0000) at character " +
                                  std::to_wstring(marker.size() + 7) +
                                  L", which would cut it short: the program was not started.");
  // The program itself: exec would run the one the part before the NUL names.
  options.arguments = {"/bin/sh" + nul + "x", "-c", "touch " + marker};
  EXPECT_EQ(refusal(options), L"The program \"/bin/sh\\x00x\" holds a NUL (U+0000) at character 8, which would cut it "
                              L"short: the program was not started.");
  options.arguments = {"/bin/sh", "-c", "touch " + marker};
  options.extraEnvironment = {"KV_SECRET=sec" + nul + "ret"};
  EXPECT_EQ(refusal(options), L"The variable \"KV_SECRET\" of the environment of the program \"/bin/sh\" holds a NUL "
                              L"(U+0000), which would cut it short: the program was not started.");
  options.extraEnvironment = {};
  options.standardOutput = folder / ("out" + nul + "x");
  EXPECT_THAT(refusal(options), ::testing::StartsWith(L"The standard output's file \""));
  options.standardOutput.clear();
  options.workingDirectory = folder / ("w" + nul);
  EXPECT_EQ(refusal(options), L"The working folder \"" + FromUtf8((folder / "w").string()) +
                                  L"\\x00\" holds a NUL (U+0000) at character " +
                                  std::to_wstring((folder / "w").string().size() + 1) +
                                  L", which would cut it short: the program \"/bin/sh\" was not started.");
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

// A report names a process by its command line as a log line, an audit row or a terminal may show
// it: with its control characters written out, each whole where the line is cut.
TEST(ProcessReports, ACommandLineIsShownWithItsControlCharactersWrittenOutAndWholeWhereItIsCut) {
  const std::string cut(299, 's');
  const std::pair<std::string, std::wstring> cases[] = {
      {"sleep\x1B[31mRED\x07", L"sleep\\x1B[31mRED\\x07 300"},
      {"sleep\r\n\t\xC2\x9B\xE2\x80\xA8", L"sleep\\r\\n\\t\\x9BU+2028 300"},
      {cut + "\x1B", FromUtf8(cut) + L"\\x1B..."},
  };
  for (const auto& [name, shown] : cases) {
    const pid_t pid = Testing::ProcessWithEntry("KV_TEST=1", name);
    EXPECT_EQ(CommandLineOf(pid), shown) << ToUtf8(shown);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A report names a process by its command line, by its name while it shows none (here one that
// has ended and is not reaped yet), and by nothing once it is gone; where what names it cannot be
// read (too many open files), it says so, never showing the name alone, nor nothing.
TEST(ProcessReports, ACommandLineThatCannotBeReadIsSaidToBe) {
  const pid_t running = Testing::ProcessWithEntry("KV_TEST=1");
  const pid_t ended = Testing::ProcessWithEntry("KV_TEST=1");
  const pid_t gone = Testing::ProcessWithEntry("KV_TEST=1");
  ::kill(ended, SIGKILL);
  ::kill(gone, SIGKILL);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  ASSERT_TRUE(Testing::WaitFor([&] { return Testing::StateAndParentOf(ended).first == 'Z'; }));
  const auto file = [](pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; };
  const std::wstring unread = L"(its command line could not be read: Too many open files)";
  const struct Case {
    const char* what;
    pid_t pid;
    std::vector<std::string> failing;  // the files whose opens fail
    std::wstring shown;
  } cases[] = {
      {"running", running, {}, L"sleep 300"},
      {"running, its arguments unread", running, {file(running, "cmdline")}, unread},
      {"running, neither its arguments nor its name read", running, {file(running, "cmdline"), file(running, "comm")}, unread},
      {"ended", ended, {}, L"[sleep]"},
      {"ended, its name unread", ended, {file(ended, "comm")}, unread},
      {"gone", gone, {}, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring shown = L"not read";
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered({SYS_openat}, Testing::FailingOnPaths(c.failing, EMFILE), [&] {
      shown = CommandLineOf(c.pid);
    })) << "a thread's system calls cannot be handed to the test (seccomp)";
    EXPECT_EQ(ToUtf8(shown), ToUtf8(c.shown));
  }
  ::kill(running, SIGKILL);
  for (const pid_t pid : {running, ended}) ::waitpid(pid, nullptr, 0);
}

// A program whose first thread has ended shows its memory only through its other threads: a file
// of it is read through them, and where its state, their listing or another thread's file cannot
// be read (too many open files, an I/O error), the file is unread with that error, never taken for
// one of a process that is gone.
TEST(ProcessReports, AFileOfAProgramWhoseFirstThreadHasEndedIsReadThroughAnotherThreadOrIsUnread) {
  SpawnOptions options;
  options.extraEnvironment = {"KV_SHOWN=1"};
  auto child = Shell("exec '" + std::string(KV_PROCESS_PROBE) + "' first-thread-ends", options);
  ASSERT_TRUE(child);
  const std::string proc = "/proc/" + std::to_string(child->Id());
  ASSERT_TRUE(Testing::WaitFor([&] { return Testing::FileText(proc + "/stat").find(") Z ") != std::string::npos; }));
  // Fails with too many open files each open of a file that `named` takes.
  const auto failingOpen = [](std::function<bool(std::string_view path)> named) -> Testing::SystemCallAnswer {
    return [named](const seccomp_data& call) { return named(reinterpret_cast<const char*>(call.args[1])) ? EMFILE : 0; };
  };
  const std::string state = std::to_string(child->Id()) + "/stat";
  const std::string threads = proc + "/task/";
  const struct Case {
    const char* what;
    std::vector<long> calls;
    Testing::SystemCallAnswer answer;
    bool shown;
    int error;
    std::string unread;  // a pattern of the file named as the one that could not be read
  } cases[] = {
      {"the control", {}, [](const seccomp_data&) { return 0; }, true, 0, ".*"},
      {"its state cannot be read", {SYS_openat}, failingOpen([&](std::string_view path) { return path == state; }),
       false, EMFILE, proc + "/stat"},
      {"its threads cannot be listed", {SYS_getdents64}, Testing::FailingAfter(0, EIO), false, EIO, proc + "/task"},
      {"another thread's file cannot be read", {SYS_openat},
       failingOpen([&](std::string_view path) { return path.starts_with(threads) && path.ends_with("/environ"); }),
       false, EMFILE, threads + "[0-9]+/environ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string environment = "not read";
    int error = -1;
    std::string unread;
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(c.calls, c.answer, [&] {
      environment = ReadProcessFile(child->Id(), "environ", 1 << 20, error, &unread);
    })) << "a thread's system calls cannot be handed to the test (seccomp)";
    EXPECT_EQ(environment.find("KV_SHOWN=1") != std::string::npos, c.shown);
    EXPECT_EQ(environment.empty(), !c.shown);
    EXPECT_EQ(error, c.error);
    EXPECT_THAT(unread, ::testing::MatchesRegex(c.unread));
  }
  child->Terminate(1);
}

}  // namespace
}  // namespace Kelvarin::Platform
