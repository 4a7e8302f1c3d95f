// The endings of processes: each has one limit, whoever waits, gives a process it reaches late a
// grace, signals and reports every process however many, and says in its report what the ending
// was. What came back to this process is looked at beside the watcher, which reaps what ends at
// once; a child just forked is never taken for one that came back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/LeftRunning.h"
#include "platform/Process.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/ReturnedProcesses.h"
#include "platform/RunMark.h"
#include "platform/Text.h"
#include "tests/support/AnsweredSystemCalls.h"
#include "tests/support/EndingLimit.h"
#include "tests/support/FileText.h"
#include "tests/support/FrozenCgroup.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ShellChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Platform {
namespace {

using ::testing::HasSubstr;
using Testing::Shell;
using Testing::WaitForPids;

// What this process reports of the processes it could not end, while the object lives.
class Reports {
 public:
  Reports() {
    SetUnendedProcessReporter([this](const std::wstring& text) {
      std::lock_guard lock(mutex_);
      text_ += ToUtf8(text) + "\n";
    });
  }
  ~Reports() { SetUnendedProcessReporter(nullptr); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // How many reports name the process.
  std::size_t Of(pid_t pid) const {
    const std::string text = Text(), name = "Process " + std::to_string(pid) + " ";
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += name.size()) ++count;
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

SpawnOptions Quiet() {
  SpawnOptions options;
  options.standardOutput = options.standardError = "/dev/null";
  return options;
}

// A script that leaves `count` processes (sleep 300) in sessions of their own, each writing its id
// into `pids`, then ends.
std::string Leaving(const std::filesystem::path& pids, int count) {
  return "for i in $(seq " + std::to_string(count) + "); do setsid sleep 300 & echo $! >> \"" + pids.string() +
         "\"; done";
}

// The processes the script of `Leaving` left, frozen once they run sleep.
std::vector<pid_t> FreezeLeft(const Testing::FrozenCgroup& frozen, const std::filesystem::path& pids, std::size_t count) {
  std::vector<pid_t> left = WaitForPids(pids, count);
  for (const pid_t pid : left) {
    EXPECT_TRUE(Testing::WaitFor([&] { return Testing::FileText("/proc/" + std::to_string(pid) + "/comm") == "sleep\n"; }));
    EXPECT_TRUE(frozen.Freeze(pid)) << pid;
  }
  EXPECT_TRUE(Testing::WaitFor([&] { return frozen.HoldsFrozen(count); })) << "not frozen";
  return left;
}

// An ending waits for what it kills up to its limit and no longer (the product's limit is far
// beyond the test's wait): a process still there then is left, reported once in the words of the
// ending, and reaped once it ends. A round that counted as progress while nothing ended would go
// on for as long as the process cannot be ended. (The limit leaves a killed shell, which a busy
// machine may not end within a millisecond, time to die.)
TEST(Ending, AnEndingGivesUpAtItsLimitAndSaysWhatIsStillThere) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  const Testing::EndingLimit limit(1000);
  const Reports reports;
  auto child = Shell(Leaving(folder / "pids", 1) + "; wait", Quiet());
  ASSERT_TRUE(child);
  const pid_t stuck = FreezeLeft(frozen, folder / "pids", 1).at(0);
  EXPECT_TRUE(frozen.EndsWithin([&] { EXPECT_EQ(child->WaitForRun(0), WaitResult::Timeout); }, std::chrono::seconds(30)))
      << "the ending waited beyond its limit";
  EXPECT_THAT(reports.Text(), HasSubstr("Process " + std::to_string(stuck) +
                                        " could not be ended when a program's run ended: still running after 1 s. It "
                                        "is left running: sleep 300\n"));
  EXPECT_EQ(reports.Of(stuck), 1u) << reports.Text();
  frozen.Thaw();
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(stuck); }, std::chrono::minutes(2)))
      << "it was not reaped once it ended";
}

// A round of an ending ends as soon as one of its processes has ended, so that what came back
// with that end is ended at once: here the child of a killed process, which writes on, is ended
// while a process that cannot be ended is still waited for, long before that one's limit. A round
// that waited for all its processes would leave the writer running until then.
TEST(Ending, WhatComesBackIsEndedAtOnceWhileAProcessThatCannotBeEndedIsWaitedFor) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  const Testing::EndingLimit limit(10 * 60 * 1000);  // far beyond the test's wait for the writer
  const std::string f = folder.Path().string();
  std::ofstream(folder / "writer.sh") << "while :; do echo tick >> '" << f << "/ticks'; sleep 0.01; done\n";
  std::ofstream(folder / "killable.sh") << "echo $$ >> '" << f << "/killable'; sh '" << f << "/writer.sh' & echo $! >> '"
                                        << f << "/writer'; wait\n";
  auto child = Shell(Leaving(folder / "stuck", 1) + "; setsid sh '" + f + "/killable.sh' & while [ ! -e '" + f +
                         "/release' ]; do sleep 0.01; done",
                     Quiet());
  ASSERT_TRUE(child);
  const pid_t stuck = FreezeLeft(frozen, folder / "stuck", 1).at(0);
  const std::vector<pid_t> killable = WaitForPids(folder / "killable", 1), writer = WaitForPids(folder / "writer", 1);
  ASSERT_EQ(killable.size() + writer.size(), 2u);
  ASSERT_TRUE(Testing::WaitFor([&] { return !Testing::FileText(folder / "ticks").empty(); }));

  std::atomic<bool> returned = false;
  std::thread ending([&] {
    child->WaitForRun(kInfinite);
    returned = true;
  });
  std::ofstream(folder / "release").close();
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessEnded(writer[0]); }, std::chrono::minutes(2)))
      << "the round waited for the process that cannot be ended before it ended what came back";
  EXPECT_TRUE(Testing::ProcessEnded(killable[0]));
  EXPECT_FALSE(returned) << "the ending gave up the process that cannot be ended";
  EXPECT_FALSE(Testing::ProcessEnded(stuck));
  frozen.Thaw();
  ending.join();
  EXPECT_TRUE(Testing::ProcessEnded(stuck));
}

// One limit for an ending, whoever waits: the supervising process gives up a process that cannot
// be ended at the deadline of the run's end, and this process, to which it comes back then, gives
// it no more than a grace. Two limits would have passed had each of them waited one of its own.
TEST(Ending, AnEndingHasOneLimitWhoeverWaits) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  constexpr int kLimit = 4000;
  const Testing::EndingLimit limit(kLimit);
  const Reports reports;
  auto child = Shell(Leaving(folder / "pids", 1), Quiet());
  ASSERT_TRUE(child);
  const pid_t stuck = FreezeLeft(frozen, folder / "pids", 1).at(0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(child->WaitForRun(kInfinite), WaitResult::Exited);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * kLimit));
  EXPECT_THAT(reports.Text(), HasSubstr("Process " + std::to_string(stuck) +
                                        " could not be ended when a program's run ended: still running after 4 s. It "
                                        "is left running: sleep 300\n"));
  EXPECT_EQ(reports.Of(stuck), 1u) << reports.Text();
}

// A process that an ending first signals after its deadline (one that came back only then) is
// given a grace to die (here: one slow to die, which is still there when its kill has just been
// sent), and is not reported when it dies within it.
TEST(Ending, AProcessFirstSignalledAfterTheDeadlineIsGivenAGraceToDie) {
  Testing::TempFolder folder;
  const pid_t late = ::fork();
  ASSERT_GE(late, 0);
  if (late == 0) {
    ::execl(KV_PROCESS_PROBE, KV_PROCESS_PROBE, "slow-to-die", "64", (folder / "late").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_EQ(WaitForPids(folder / "late", 1), std::vector<pid_t>{late});
  std::vector<pid_t> reaped, unended;
  EndChildrenRoundByRound([&](pid_t pid, const ProcessStatus&) { return pid == late; },
                          [&](pid_t pid, const siginfo_t&) { reaped.push_back(pid); },
                          [&](pid_t pid, int) { unended.push_back(pid); }, MonotonicMilliseconds() - 1);
  EXPECT_EQ(reaped, std::vector<pid_t>{late});
  EXPECT_EQ(unended, std::vector<pid_t>{});
}

// However many processes cannot be ended, each is signalled, waited for and reported once.
TEST(Ending, EveryProcessThatCannotBeEndedIsReportedHoweverMany) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  constexpr std::size_t kStuck = 70;
  const Testing::EndingLimit limit(300);
  const Reports reports;
  auto child = Shell(Leaving(folder / "pids", kStuck), Quiet());
  ASSERT_TRUE(child);
  const std::vector<pid_t> stuck = FreezeLeft(frozen, folder / "pids", kStuck);
  EXPECT_EQ(child->WaitForRun(kInfinite), WaitResult::Exited);
  for (const pid_t pid : stuck) EXPECT_EQ(reports.Of(pid), 1u) << pid;
}

// A supervising process that is killed is reaped, and what it guarded ended, at once, also while a
// look at what another killed one left waits for a process that cannot be ended.
TEST(Ending, AKilledSupervisingProcessIsReapedAtOnceWhateverALookIsDoing) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  const Reports reports;
  auto holding = Shell(Leaving(folder / "stuck", 1) + "; wait", Quiet());
  auto other = Shell(Leaving(folder / "sleeper", 1) + "; wait", Quiet());
  ASSERT_TRUE(holding && other);
  const pid_t stuck = FreezeLeft(frozen, folder / "stuck", 1).at(0);
  const std::vector<pid_t> sleeper = WaitForPids(folder / "sleeper", 1);
  ASSERT_EQ(sleeper.size(), 1u);
  const pid_t first = Testing::ParentOf(holding->Id()), second = Testing::ParentOf(other->Id());
  // Left running: their supervising processes are watched.
  holding.reset();
  other.reset();
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(first); }));
  ASSERT_EQ(::kill(second, SIGKILL), 0);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(second); })) << "it was not reaped";
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessEnded(sleeper[0]); })) << "what it guarded was not ended";
  EXPECT_EQ(reports.Of(stuck), 0u) << "the look waits for it until its limit: " << reports.Text();
  frozen.Thaw();
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(stuck); }, std::chrono::minutes(2)));
}

// A child of this process in a session of its own, as one that came back to it is, running sleep
// with `entry` ("NAME=value") alone in its environment; it ends with this process.
pid_t ComeBackStandIn(const std::string& entry) {
  const pid_t pid = Testing::ForkEndingWithThisProcess();
  if (pid == 0) {
    ::setsid();
    char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("300"), nullptr};
    char* const environment[] = {const_cast<char*>(entry.c_str()), nullptr};
    ::execve("/bin/sleep", arguments, environment);
    ::_exit(127);
  }
  Testing::WaitFor([&] { return Testing::FileText("/proc/" + std::to_string(pid) + "/cmdline") == std::string("sleep\0" "300\0", 10); });
  return pid;
}

// A look at what came back (here on a supervising process's end that left it) judges each child by
// its status, read once a descriptor of it is open, and by its mark: one of this process's runs is
// ended, another left and watched. Where its status, whether it is ending, or the listing of /proc
// cannot be read, the child is neither ended on a status read before nor passed by unsaid: it is
// reported with the reason, and a look that could not list every process says so. A status that
// could not be read before the descriptor was open, but can after, judges it. The controls come
// first: the watcher of what is left running starts on the thread of the first case that leaves
// one, and keeps what that thread's calls are answered by.
TEST(Ending, WhatCameBackAndCannotBeJudgedIsReportedNeverEndedOnAnOldStatusNorPassedBy) {
  const std::string unlooked =
      "Not every process could be looked at when a program's run ended: Input/output error. One that could not be may "
      "be left running\n";
  const struct Case {
    const char* what;
    bool ofItsRuns;
    // The opens of its state that fail with too many open files, by their number (none: each one);
    // in the order a look makes them: the ending's, before and after its descriptor is open, then
    // whether one without a mark is ending, then the look's that watches what is left.
    std::optional<std::vector<int>> failing;
    bool listingFails;
    bool ended;
    bool reported;
  } cases[] = {
      {"of its runs", true, std::nullopt, false, true, false},
      {"of none", false, std::nullopt, false, false, false},
      {"of its runs, its status unread before its descriptor is open", true, std::vector<int>{1}, false, true, false},
      {"of its runs, its status never read", true, std::vector<int>{}, false, false, true},
      {"of its runs, its status unread once its descriptor is open", true, std::vector<int>{2}, false, false, true},
      {"of none, whether it is ending unread", false, std::vector<int>{3}, false, false, true},
      {"of none, its status unread when it is to be watched", false, std::vector<int>{5}, false, false, true},
      {"of its runs, /proc cannot be listed", true, std::nullopt, true, false, false},
  };
  Testing::EndedWithTheTest watched;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t standIn = ComeBackStandIn(c.ofItsRuns ? RunMarkEntry() : "KV_CAME_BACK=1");
    // A supervising process that ended without its exit 0 has left what it guarded here.
    const pid_t supervisor = ::fork();
    if (supervisor == 0) ::_exit(1);
    ASSERT_GT(supervisor, 0);
    std::vector<long> calls;
    Testing::SystemCallAnswer answer = [](const seccomp_data&) { return 0; };
    if (c.failing) {
      calls = {SYS_openat};
      answer = Testing::FailingOnPath(std::to_string(standIn) + "/stat", EMFILE, *c.failing);
    }
    if (c.listingFails) {
      calls = {SYS_getdents64};
      answer = Testing::FailingAfter(0, EIO);
    }
    const Reports reports;
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(calls, answer, [&] {
      ReapSupervisor(supervisor, EndingDeadline(), EndingOccasion::RunEnd);
    })) << "a thread's system calls cannot be handed to the test (seccomp)";
    EXPECT_EQ(Testing::ProcessEnded(standIn), c.ended);
    EXPECT_EQ(reports.Text(), c.reported ? "Process " + std::to_string(standIn) +
                                               " could not be ended when a program's run ended: Too many open files. It "
                                               "is left running: sleep 300\n"
                              : c.listingFails ? unlooked
                                               : "");
    // One left unwatched is this test's to reap; a watched one is reaped by the watcher.
    if (IsWatchedChild(standIn)) {
      watched.Add({standIn});
    } else if (!c.ended) {
      ::kill(standIn, SIGKILL);
      ::waitpid(standIn, nullptr, 0);
    }
  }
}

// The children a program had when it started are reaped once they end: each is watched, also one
// whose status cannot be read (reaping it needs only a descriptor of it), never taken for no
// child. The control comes first, so that the watcher starts on a thread whose calls all run.
TEST(Ending, EveryChildAProgramHadWhenItStartedIsWatchedAlsoOneWhoseStatusCannotBeRead) {
  Testing::EndedWithTheTest children;
  for (const bool unread : {false, true}) {
    SCOPED_TRACE(unread ? "its status cannot be read" : "the control");
    const pid_t child = ComeBackStandIn("KV_INHERITED=1");
    children.Add({child});
    const std::vector<long> calls = unread ? std::vector<long>{SYS_openat} : std::vector<long>{};
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(calls, Testing::FailingOnPath(std::to_string(child) + "/stat", EMFILE),
                                                    [] { ReapInheritedChildrenWhenTheyEnd(); }))
        << "a thread's system calls cannot be handed to the test (seccomp)";
    EXPECT_TRUE(IsWatchedChild(child));
  }
}

// The threads of this process that look at what came back to it, and whether one waits for a lock.
struct Looks {
  bool any = false;
  bool waitsForALock = false;
};
Looks LookThreads() {
  Looks looks;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (Testing::FileText(task.path() / "comm") != "kvl-look\n") continue;
    looks.any = true;
    looks.waitsForALock = looks.waitsForALock || Testing::FileText(task.path() / "wchan").starts_with("futex");
  }
  return looks;
}

// What the fork below does in this process, inside fork() before it returns.
struct WhileForking {
  std::atomic<bool> armed = false;
  std::vector<pid_t> before;  // the children before the fork
  pid_t watched = 0;          // a child left running, watched until it ends
  pid_t forked = 0;
};
WhileForking theFork;

// The child just forked is not recorded as this process's own yet: once it runs its program it is
// in a group of its own and carries this process's mark, as a process of its runs that came back
// would. The watched child ends now, so that a look at what came back runs; it goes on until the
// look has ended the new child, taking it for one that came back, or waits for a lock (the list
// of this process's own children, held for the fork).
void AfterForkInParent() {
  if (!theFork.armed.exchange(false)) return;
  Testing::WaitFor([] {
    for (const pid_t pid : Testing::ChildrenOfThisProcess()) {
      if (std::find(theFork.before.begin(), theFork.before.end(), pid) == theFork.before.end()) theFork.forked = pid;
    }
    return theFork.forked != 0 && Testing::FileText("/proc/" + std::to_string(theFork.forked) + "/comm") == "sleep\n";
  });
  ::kill(theFork.watched, SIGKILL);
  Testing::WaitFor([] { return Testing::ProcessEnded(theFork.forked) || LookThreads().waitsForALock; });
}

TEST(Ending, AChildJustForkedIsNeverTakenForOneThatCameBack) {
  const pid_t watched = ::fork();
  ASSERT_GE(watched, 0);
  if (watched == 0) {
    ::setsid();
    ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Not this process's own, as one inherited or come back: reaped once it ends, and looked at then.
  ReapInheritedChildrenWhenTheyEnd();
  theFork.before = Testing::ChildrenOfThisProcess();
  theFork.watched = watched;
  ASSERT_EQ(::pthread_atfork(nullptr, AfterForkInParent, nullptr), 0);
  theFork.armed = true;
  SpawnOptions direct = Quiet();
  direct.lifetime = ChildLifetime::DirectChild;
  direct.arguments = {"sleep", "300"};
  int error = 0;
  auto child = ChildProcess::Spawn(direct, error);
  ASSERT_TRUE(child) << error;
  ASSERT_EQ(child->Id(), theFork.forked);
  EXPECT_TRUE(Testing::WaitFor([] { return !LookThreads().any; })) << "the look did not end";
  EXPECT_FALSE(Testing::ProcessEnded(child->Id())) << "the look ended this process's own child";
  EXPECT_TRUE(child->Terminate(1));
  // Its status is this process's, not reaped by a watcher.
  EXPECT_TRUE(Testing::WaitFor([&] { return child->HasExited(); }));
  EXPECT_EQ(child->ExitCode(), 1);
}

}  // namespace
}  // namespace Kelvarin::Platform
