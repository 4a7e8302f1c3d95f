#include "platform/RunMark.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/ProcessTree.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "tests/support/AnsweredSystemCalls.h"
#include "tests/support/FrozenCgroup.h"
#include "tests/support/EndingLimit.h"
#include "tests/support/FileText.h"
#include "tests/support/GoneRunner.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ProcessesWithEnvironmentEntry.h"
#include "tests/support/RunOfJob.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Platform {
namespace {

using ::testing::HasSubstr;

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

std::string JobOf(const Testing::TempFolder& folder) {
  return "job=" + folder.Path().filename().string() + " repository=KVREPO@KVREPO";
}

// The 22nd field of /proc/self/stat, read here on its own: the process's start time.
unsigned long long OwnStartTime() {
  const std::string stat = Testing::FileText("/proc/self/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int number = 3; number < 22; ++number) fields >> field;
  unsigned long long start = 0;
  fields >> start;
  return start;
}

// A child of this process running `arguments`; none, the test failing, when it cannot start.
std::unique_ptr<ChildProcess> StartedChild(std::vector<std::string> arguments) {
  SpawnOptions options;
  options.arguments = std::move(arguments);
  int error = 0;
  auto child = ChildProcess::Spawn(options, error);
  EXPECT_TRUE(child) << error;
  return child;
}

// True when a reader that tells programs apart by the system's word reads `reading` of `pid`.
bool ReadsAs(pid_t pid, MarkReading reading) {
  RunMark mark;
  int error = 0;
  return RunMarkReader().Read(pid, mark, error) == reading;
}

// Every child carries the mark, also one given its whole environment, and the mark names this
// process (its start time and PID namespace as the system tells them) and the run.
TEST(RunMark, EveryChildCarriesTheMarkOfThisProcessAndItsRun) {
  Testing::TempFolder folder;
  SetRunName("sequence=1 thread=0 job=MARKED");
  struct stat space {};
  ASSERT_EQ(::stat("/proc/self/ns/pid", &space), 0);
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
    ASSERT_EQ(RunMarkReader().Read(child->Id(), mark, error), MarkReading::Found);
    EXPECT_TRUE(IsThisProcess(mark));
    EXPECT_EQ(mark.runner, ::getpid());
    EXPECT_EQ(mark.runnerStart, OwnStartTime());
    EXPECT_EQ(mark.pidNamespace, space.st_ino);
    EXPECT_EQ(mark.run, "sequence=1 thread=0 job=MARKED");
    EXPECT_EQ(Testing::FileText(folder / "out"), "runner=" + std::to_string(::getpid()) + "." +
                                                     std::to_string(OwnStartTime()) + " pidns=" +
                                                     std::to_string(space.st_ino) + " sequence=1 thread=0 job=MARKED");
    child->Terminate(1);
  }
  SetRunName("");
}

// A process that shows no environment has no mark only where one program ran from before the read
// until after it. One still between two programs when the reader's looks are spent could not be
// read: it may carry a mark (a gone runner's leftover starting a program), and taken for one without
// any it was passed by, the look saying nothing of it. Such a process is made here by a reader told
// that each look finds another program, or none loaded yet on either look (a new program's memory
// before its code is mapped, where the system shows no end of code); a process with an empty
// environment of its own, read by the system's word, is one without a mark whatever the limit, and a
// marked one is read at once. Only the looks spend the limit: a reader that has served longer than
// its limit (a slow look at every process on a busy machine, an ending that waited between its
// looks) still looks again at a process that has no program loaded yet, until it has one.
TEST(RunMark, AProcessStillBetweenTwoProgramsWhenTheLooksAreSpentIsUnreadNeverUnmarked) {
  const auto empty = StartedChild({"/usr/bin/env", "-i", "/bin/sleep", "60"});
  const auto marked = StartedChild({"/bin/sleep", "60"});
  ASSERT_TRUE(empty && marked);
  // Each past its last exec, sleep loaded with its environment, as the system's word tells.
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(empty->Id(), MarkReading::Missing); }));
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(marked->Id(), MarkReading::Found); }));
  unsigned long long looks = 0;
  const ProgramReader another = [&](pid_t) { return ProgramLookup::Found(++looks); };
  const ProgramReader noneLoaded = [](pid_t) { return ProgramLookup::Found(0); };
  struct Case {
    const char* name;
    pid_t pid;
    long long limit;
    ProgramReader programOf;  // none: the system's word
    MarkReading reading;
    int error;
  } cases[] = {
      {"between programs, the looks spent", empty->Id(), 0, another, MarkReading::Unreadable, EAGAIN},
      {"no program loaded on either look, the looks spent", empty->Id(), 0, noneLoaded, MarkReading::Unreadable,
       EAGAIN},
      {"its own empty environment, the looks spent", empty->Id(), 0, {}, MarkReading::Missing, 0},
      {"its own empty environment", empty->Id(), 60000, {}, MarkReading::Missing, 0},
      {"marked, the looks spent", marked->Id(), 0, another, MarkReading::Found, 0},
  };
  for (const Case& c : cases) {
    RunMarkReader reader(c.limit, c.programOf);
    RunMark mark;
    int readError = 0;
    EXPECT_EQ(reader.Read(c.pid, mark, readError), c.reading) << c.name;
    EXPECT_EQ(readError, c.error) << c.name;
  }
  int loadLooks = 0;
  const ProgramReader loadedOnTheThirdLook = [&](pid_t) { return ProgramLookup::Found(++loadLooks > 2 ? 7 : 0); };
  constexpr long long kLimit = 1000;
  const long long made = MonotonicMilliseconds();
  RunMarkReader longInUse(kLimit, loadedOnTheThirdLook);
  ASSERT_TRUE(Testing::WaitFor([&] { return MonotonicMilliseconds() - made > kLimit; }));
  RunMark mark;
  int readError = 0;
  EXPECT_EQ(longInUse.Read(empty->Id(), mark, readError), MarkReading::Missing);
  EXPECT_EQ(readError, 0);
  EXPECT_EQ(loadLooks, 4) << "looked again until a program was loaded on two looks in a row";
  empty->Terminate(1);
  marked->Terminate(1);
}

// Only the system's "no such process" says that a process showing no environment has ended: a look
// at its state that fails otherwise (too many open files), the first one or one after its
// environment was read empty, leaves it unread with that error, as it may be between two programs
// and carry a mark; never one without a mark.
TEST(RunMark, AnEmptyEnvironmentWhoseStateCannotBeReadIsUnreadNeverUnmarked) {
  const auto empty = StartedChild({"/usr/bin/env", "-i", "/bin/sleep", "60"});
  ASSERT_TRUE(empty);
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(empty->Id(), MarkReading::Missing); }));
  const std::string stat = std::to_string(empty->Id()) + "/stat";
  const struct Case {
    int passing;    // opens of its state that run
    int openError;  // of every later one
    MarkReading reading;
    int error;
  } cases[] = {
      {0, EMFILE, MarkReading::Unreadable, EMFILE},
      {1, EMFILE, MarkReading::Unreadable, EMFILE},
      {0, ENOENT, MarkReading::Missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.passing << " passing, then " << c.openError);
    MarkReading reading = MarkReading::Found;
    int error = -1;
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(
        {SYS_openat},
        [&, opens = 0](const seccomp_data& call) mutable {
          return reinterpret_cast<const char*>(call.args[1]) == stat && ++opens > c.passing ? c.openError : 0;
        },
        [&] {
          RunMark mark;
          reading = RunMarkReader().Read(empty->Id(), mark, error);
        }))
        << "a thread's system calls cannot be handed to the test (seccomp)";
    EXPECT_EQ(reading, c.reading);
    EXPECT_EQ(error, c.error);
  }
  empty->Terminate(1);
}

// What a process shows at one look at its program, and what it does just before: nothing, goes on
// from where it was held before its exec (its new program's environment shows from then on), or
// keeps the look waiting until the reader's limit has passed.
enum class BeforeTheLook { Nothing, Execs, OutlastsTheLimit };
struct ProgramLook {
  ProgramLookup program;  // absent: the process is ending
  BeforeTheLook before = BeforeTheLook::Nothing;
};

// A look that finds the program `codeEnd` (0: none loaded yet).
ProgramLookup Program(unsigned long long codeEnd) { return ProgramLookup::Found(codeEnd); }

// A process between two programs is looked at again until a program of its own is loaded, and no
// longer: the look that shows its new program (the same on both sides of a read, or its
// environment shown) is its last one, for the first such process a reader meets and for each one
// after it; a process that is not between programs gets no second look. The looks alone spend the
// reader's limit, one limit for all its processes: once one has outlasted it, the next is looked at
// once and is unread. A look that fails leaves an empty environment unread, with its error, also
// where it follows a read that showed none; an environment shown is read whatever the look after
// it says. The moments of each process are played from a script, one answer a look at
// its program, by real processes: one marked, one with an empty environment of its own, and ones
// held stopped before the exec into a marked program that the script lets them make. Past its
// script a process reads as ending, so that a look too many shows, and ends the looking.
TEST(RunMark, AProcessBetweenTwoProgramsIsLookedAtAgainUntilItsProgramIsLoadedAndNoLonger) {
  const std::string execsMarked = "kill -STOP $$; " + std::string(kRunMarkVariable) + "=\"$1\" exec /bin/sleep 60";
  const std::string markValue = RunMarkEntry().substr(std::strlen(kRunMarkVariable) + 1);
  std::vector<std::unique_ptr<ChildProcess>> children;
  const auto end = MakeScopeExitThatSwallowsExceptions([&] {
    for (const auto& child : children) child->Terminate(1);
  });
  const auto started = [&](std::vector<std::string> arguments) {
    auto child = StartedChild(std::move(arguments));
    const pid_t pid = child ? child->Id() : 0;
    if (child) children.push_back(std::move(child));
    return pid;
  };
  const pid_t marked = started({"/bin/sleep", "60"});
  const pid_t empty = started({"/usr/bin/env", "-i", "/bin/sleep", "60"});
  // Each held stopped, with an empty environment, before its exec into a marked program.
  std::vector<pid_t> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(started({"/usr/bin/env", "-i", "/bin/sh", "-c", execsMarked, "sh", markValue}));
  }
  ASSERT_EQ(children.size(), 6u);
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(marked, MarkReading::Found); }));
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(empty, MarkReading::Missing); }));
  for (const pid_t pid : held) {
    ASSERT_TRUE(Testing::WaitFor([&] { return Testing::ProcessStopped(pid); }));
    ASSERT_TRUE(ReadsAs(pid, MarkReading::Missing)) << "held with an environment";
  }

  struct Case {
    const char* name;
    RunMarkReader& reader;
    pid_t pid;
    std::vector<ProgramLook> script;
    MarkReading reading;
    int error;
  };
  const Case* current = nullptr;
  std::size_t looks = 0;
  constexpr long long kTightLimit = 50;
  const ProgramReader scripted = [&](pid_t pid) {
    EXPECT_EQ(pid, current->pid) << current->name;
    if (looks >= current->script.size()) {
      ++looks;
      return ProgramLookup::Absent();
    }
    const ProgramLook& look = current->script[looks++];
    if (look.before == BeforeTheLook::Execs) {
      ::kill(pid, SIGCONT);
      EXPECT_TRUE(Testing::WaitFor([&] { return ReadsAs(pid, MarkReading::Found); })) << current->name;
    }
    if (look.before == BeforeTheLook::OutlastsTheLimit) {
      const long long began = MonotonicMilliseconds();
      EXPECT_TRUE(Testing::WaitFor([&] { return MonotonicMilliseconds() - began > kTightLimit; }));
    }
    return look.program;
  };
  // Far beyond what the looks here take, also the waits for the real processes' execs.
  RunMarkReader roomy(600'000, scripted);
  RunMarkReader tight(kTightLimit, scripted);
  const Case cases[] = {
      {"marked", roomy, marked, {}, MarkReading::Found, 0},
      {"its own empty environment, one program on both sides of the read", roomy, empty,
       {{Program(5)}, {Program(5)}}, MarkReading::Missing, 0},
      {"ending", roomy, empty, {{ProgramLookup::Absent()}}, MarkReading::Missing, 0},
      {"its program cannot be read", roomy, empty, {{ProgramLookup::Failed(EMFILE)}}, MarkReading::Unreadable,
       EMFILE},
      {"its program cannot be read after the read", roomy, empty, {{Program(5)}, {ProgramLookup::Failed(EIO)}},
       MarkReading::Unreadable, EIO},
      {"between two programs, the new one's environment shown before its code's end", roomy, held[0],
       {{Program(0)}, {Program(0), BeforeTheLook::Execs}}, MarkReading::Found, 0},
      {"a second between two programs, the new one loaded on two looks in a row", roomy, held[1],
       {{Program(0)}, {Program(0)}, {Program(9), BeforeTheLook::Execs}, {Program(9)}}, MarkReading::Found, 0},
      {"a third, whose new program's environment is shown and whose program then cannot be read", roomy, held[3],
       {{Program(0)}, {Program(9), BeforeTheLook::Execs}, {ProgramLookup::Failed(EMFILE)}}, MarkReading::Found, 0},
      {"a fourth, whose new program has an empty environment", roomy, empty,
       {{Program(0)}, {Program(7)}, {Program(7)}}, MarkReading::Missing, 0},
      {"its program changed across a read", roomy, empty, {{Program(5)}, {Program(6)}, {Program(6)}, {Program(6)}},
       MarkReading::Missing, 0},
      {"between two programs past the limit", tight, empty, {{Program(0), BeforeTheLook::OutlastsTheLimit}},
       MarkReading::Unreadable, EAGAIN},
      {"between two programs once the limit is spent", tight, empty, {{Program(0)}}, MarkReading::Unreadable, EAGAIN},
      {"between two programs once the limit is spent, the new one's environment shown at its one look", tight, held[2],
       {{Program(0), BeforeTheLook::Execs}}, MarkReading::Found, 0},
      {"its own empty environment once the limit is spent", tight, empty, {{Program(5)}, {Program(5)}},
       MarkReading::Missing, 0},
  };
  for (const Case& c : cases) {
    current = &c;
    looks = 0;
    RunMark mark;
    int error = 0;
    EXPECT_EQ(c.reader.Read(c.pid, mark, error), c.reading) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(looks, c.script.size()) << c.name << ": looks at its program";
    EXPECT_EQ(IsThisProcess(mark), c.reading == MarkReading::Found) << c.name;
  }
}

// A value stands in the mark as one word, and two values never as the same word.
TEST(RunMark, AValueIsOneWordThatNoOtherValueGives) {
  const std::pair<std::string, std::string> cases[] = {
      {"PLAIN_NAME-1.2", "PLAIN_NAME-1.2"},
      {"/srv/odbc/odbc.ini", "/srv/odbc/odbc.ini"},
      {"LOAD 01", "LOAD%2001"},
      {"LOAD\u2001", "LOAD%E2%80%81"},  // a blank above U+00FF
      {"NIGHT'S JOB=1 100%\tQ", "NIGHT%27S%20JOB%3D1%20100%25%09Q"},
      {"A@B", "A%40B"},
      {"\u00C9T\u00C9", "%C3%89T%C3%89"},
      {std::string("NUL\0IN", 6), "NUL%00IN"},
      {"LINE\nBREAK", "LINE%0ABREAK"},
  };
  for (const auto& [value, word] : cases) EXPECT_EQ(MarkValue(value), word) << value;
  // The database and the data source of a repository, apart: "A@B" on "C" is not "A" on "B@C".
  EXPECT_NE(MarkValue("A@B") + "@" + MarkValue("C"), MarkValue("A") + "@" + MarkValue("B@C"));
}

// A runner stand-in: forked, it names its run and starts a child, writing the ids of the child's
// supervising process and of the child into `supervisorFile`; it then waits to be killed.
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
  std::ofstream(supervisorFile) << Testing::ParentOf(child->Id()) << "\n" << child->Id() << "\n";
  while (true) ::pause();
}

// Kills a runner stand-in together with the supervising process of its child, as a kill of both
// by their ids does, and reaps it; true once the child has died of its supervising process's end
// too (it is killed as that process ends, and may run on for a while on a busy machine), so that
// what the child left runs on and nothing else of the run.
bool KillWithItsSupervisor(pid_t runner, const std::filesystem::path& supervisorFile) {
  const std::vector<pid_t> supervised = Pids(supervisorFile, 2);  // the supervising process, the child
  if (supervised.size() != 2) return false;
  const FileDescriptor child(OpenProcessDescriptor(supervised[1]));
  Testing::KillTogether({runner, supervised[0]});
  ::waitpid(runner, nullptr, 0);
  return child.IsOpen() && Testing::WaitFor([&] { return HasProcessEnded(child.Get()); });
}

// A script that leaves `count` processes in sessions of their own, each writing its id into
// `file` and then running `program`.
std::string Leaves(const std::filesystem::path& file, int count, const std::string& program = "sleep 300") {
  std::string script;
  for (int i = 0; i < count; ++i) {
    script += "setsid sh -c 'echo $$ >> \"" + file.string() + "\"; exec " + program + "' & ";
  }
  return script;
}

// A runner killed together with its supervising process leaves what its child started running:
// the processes of the job's runners that are gone are found by their mark and ended, those of a
// runner that runs and those of another job are not. A program whose first thread has ended
// while another runs shows its mark only through that other, and is found by it.
TEST(RunMark, WhatGoneRunnersOfTheJobLeftIsEndedAndNothingElse) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const std::string firstThreadEnds = std::string(KV_PROCESS_PROBE) + " first-thread-ends";
  const pid_t gone = StartRunner("sequence=1 thread=0 " + job,
                                 Leaves(folder / "gone", 2) + Leaves(folder / "gone", 1, firstThreadEnds) + "wait",
                                 folder / "gone.supervisor");
  const pid_t running =
      StartRunner("sequence=1 thread=1 " + job, Leaves(folder / "running", 1) + "wait", folder / "running.supervisor");
  const pid_t otherJob =
      StartRunner("sequence=1 thread=0 " + job + "X", Leaves(folder / "other", 1) + "wait", folder / "other.supervisor");
  const std::vector<pid_t> goneLeft = Pids(folder / "gone", 3);
  const std::vector<pid_t> runningLeft = Pids(folder / "running", 1);
  const std::vector<pid_t> otherLeft = Pids(folder / "other", 1);
  Testing::EndedWithTheTest leftovers;
  for (const auto* pids : {&goneLeft, &runningLeft, &otherLeft}) leftovers.Add(*pids);
  ASSERT_EQ(goneLeft.size() + runningLeft.size() + otherLeft.size(), 5u);
  ASSERT_TRUE(KillWithItsSupervisor(gone, folder / "gone.supervisor"));
  ASSERT_TRUE(KillWithItsSupervisor(otherJob, folder / "other.supervisor"));
  for (pid_t pid : goneLeft) ASSERT_FALSE(Testing::ProcessEnded(pid)) << "nothing should have ended " << pid << " yet";

  const std::vector<LeftProcess> ended = EndWhatGoneRunnersLeft(Testing::RunOfJob(job));
  std::vector<pid_t> endedIds;
  for (const LeftProcess& left : ended) {
    endedIds.push_back(left.pid);
    EXPECT_EQ(left.error, 0);
    EXPECT_EQ(left.mark.runner, gone);
    EXPECT_EQ(left.mark.run, "sequence=1 thread=0 " + job);
  }
  EXPECT_THAT(endedIds, ::testing::UnorderedElementsAreArray(goneLeft));
  for (pid_t pid : goneLeft) EXPECT_TRUE(Testing::ProcessEnded(pid)) << pid;
  for (pid_t pid : runningLeft) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid << " of a runner that runs";
  for (pid_t pid : otherLeft) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid << " of another job";

  ::kill(running, SIGKILL);
  ASSERT_EQ(::waitpid(running, nullptr, 0), running);
  EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessEnded(runningLeft.front()); }, std::chrono::minutes(2)));
}

// A look for what gone runners of a job left, made while the calls `calls` are answered by
// `answer`: what it says it could not look at, and what it finds (by their ids, in order).
struct LookCase {
  const char* what;
  std::vector<long> calls;
  Testing::SystemCallAnswer answer;
  std::wstring unlooked;
  std::vector<pid_t> found;
};

void ExpectLooks(const std::string& job, const std::vector<LookCase>& cases) {
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring unlooked = L"not looked";
    std::vector<pid_t> found;
    ASSERT_TRUE(Testing::RunWithSystemCallsAnswered(c.calls, c.answer, [&] {
      for (const LeftProcess& left : FindWhatGoneRunnersLeft(Testing::RunOfJob(job), &unlooked)) {
        found.push_back(left.pid);
      }
    })) << "a thread's system calls cannot be handed to the test (seccomp)";
    std::sort(found.begin(), found.end());
    EXPECT_EQ(ToUtf8(unlooked), ToUtf8(c.unlooked));
    EXPECT_EQ(found, c.found);
  }
}

// A look for what gone runners left that could not look at everything says what it could not, and
// never takes a runner whose state it could not read for gone: what a runner that runs left is not
// found when the runner's state cannot be read (too many open files); a process whose mark cannot
// be read, and a listing of /proc that fails, are told as such, never taken for processes of no
// job. Beside them the control, which finds what the gone runner left and nothing of the runner
// that runs.
TEST(RunMark, WhatCouldNotBeLookedAtIsToldAndNoRunnerItCouldNotJudgeIsTakenForGone) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const pid_t gone = StartRunner("sequence=1 thread=0 " + job, Leaves(folder / "gone", 1) + "wait",
                                 folder / "gone.supervisor");
  const pid_t running = StartRunner("sequence=1 thread=1 " + job, Leaves(folder / "running", 1) + "wait",
                                    folder / "running.supervisor");
  const std::vector<pid_t> goneLeft = Pids(folder / "gone", 1);
  const std::vector<pid_t> runningLeft = Pids(folder / "running", 1);
  Testing::EndedWithTheTest leftovers;
  for (const auto* pids : {&goneLeft, &runningLeft}) leftovers.Add(*pids);
  ASSERT_EQ(goneLeft.size() + runningLeft.size(), 2u);
  ASSERT_TRUE(KillWithItsSupervisor(gone, folder / "gone.supervisor"));
  const auto reap = MakeScopeExitThatSwallowsExceptions([&] {
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
  });

  const std::string runnerState = std::to_string(running) + "/stat";
  const std::string leftoverMark = "/proc/" + std::to_string(goneLeft.front()) + "/environ";
  // Fails the open of the file `path` names with too many open files.
  const auto failingOpen = [](const std::string& path) {
    return [path](const seccomp_data& call) { return reinterpret_cast<const char*>(call.args[1]) == path ? EMFILE : 0; };
  };
  ExpectLooks(job, {
      {"the runner's state cannot be read", {SYS_openat}, failingOpen(runnerState),
       L"/proc/" + std::to_wstring(running) + L"/stat: Too many open files", goneLeft},
      {"a leftover's mark cannot be read", {SYS_openat}, failingOpen(leftoverMark),
       FromUtf8(leftoverMark) + L": Too many open files", {}},
      {"the listing of /proc fails", {SYS_getdents64}, Testing::FailingAfter(0, EIO), L"/proc: Input/output error", {}},
      {"the control", {}, [](const seccomp_data&) { return 0; }, L"", goneLeft},
  });
  for (pid_t pid : runningLeft) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid;
}

// A process whose mark names a gone runner of the job is judged by the user it runs as (whose
// own configuration a mark may stand for) and, for a mark of the earlier build, by its PID
// namespace. Where either cannot be read (an I/O error) it is neither found nor passed by unsaid:
// it is told as not looked at. Only the system's word that it is gone passes it by.
TEST(RunMark, AProcessWhoseOwnerOrNamespaceCannotBeReadIsToldNeverFoundNorPassedBy) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const pid_t left = Testing::ProcessWithEntry(std::string(kRunMarkVariable) + "=" + Testing::GoneRunner() +
                                               " sequence=1 thread=0 " + job);
  const auto reap = MakeScopeExitThatSwallowsExceptions([&] {
    ::kill(left, SIGKILL);
    ::waitpid(left, nullptr, 0);
  });
  const std::string owner = std::to_string(left), space = owner + "/ns/pid";
  ExpectLooks(job, {
      {"the control", {}, [](const seccomp_data&) { return 0; }, L"", {left}},
      {"its namespace cannot be read", {SYS_newfstatat}, Testing::FailingOnPath(space, EIO),
       L"/proc/" + FromUtf8(space) + L": Input/output error", {}},
      {"its owner cannot be read", {SYS_newfstatat}, Testing::FailingOnPath(owner, EIO),
       L"/proc/" + FromUtf8(owner) + L": Input/output error", {}},
      {"the system says it is gone", {SYS_newfstatat}, Testing::FailingOnPath(owner, ENOENT), L"", {}},
  });
}

// A mark that could not be read is told by the file whose read failed: a process that shows no
// environment is looked at in its state too (whether its first thread has ended, and its program
// while it may be between two programs), and where that look fails the state is named, never the
// environment it read.
TEST(RunMark, AMarkThatCannotBeReadIsToldByTheFileThatCouldNotBeRead) {
  const auto empty = StartedChild({"/usr/bin/env", "-i", "/bin/sleep", "60"});
  ASSERT_TRUE(empty);
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(empty->Id(), MarkReading::Missing); }));
  const std::string proc = "/proc/" + std::to_string(empty->Id());
  // Its state is read by the look at every process first, then by the read of its environment,
  // then by the look at its program.
  const std::string state = std::to_string(empty->Id()) + "/stat";
  ExpectLooks("job=NONE", {
      {"its environment cannot be read", {SYS_openat}, Testing::FailingOnPath(proc + "/environ", EMFILE),
       FromUtf8(proc) + L"/environ: Too many open files", {}},
      {"its state cannot be read to tell whether its first thread has ended", {SYS_openat},
       Testing::FailingOnPath(state, EMFILE, {2}), FromUtf8(proc) + L"/stat: Too many open files", {}},
      {"its program cannot be looked at", {SYS_openat}, Testing::FailingOnPath(state, EMFILE, {3}),
       FromUtf8(proc) + L"/stat: Too many open files", {}},
  });
  empty->Terminate(1);
}

// A start says that it ended what a gone runner left only once it is seen to end: one that cannot
// be ended is reported as still running at the limit, and the start gives it up then.
TEST(RunMark, WhatAGoneRunnerLeftIsSaidToBeEndedOnlyOnceItHasEnded) {
  const Testing::FrozenCgroup frozen;
  if (!frozen.Available()) GTEST_SKIP() << "needs root and the cgroup freezer, to hold a process that cannot be ended";
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const pid_t gone = StartRunner("sequence=1 thread=0 " + job, Leaves(folder / "left", 1) + "wait", folder / "supervisor");
  const std::vector<pid_t> left = Pids(folder / "left", 1);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(frozen.Freeze(left[0]));
  ASSERT_TRUE(Testing::WaitFor([&] { return frozen.HoldsFrozen(1); }));
  ASSERT_TRUE(KillWithItsSupervisor(gone, folder / "supervisor"));
  const Testing::EndingLimit limit(1);
  std::vector<LeftProcess> ended;
  EXPECT_TRUE(frozen.EndsWithin([&] { ended = EndWhatGoneRunnersLeft(Testing::RunOfJob(job)); }, std::chrono::seconds(30)))
      << "the start waited beyond its limit";
  const auto stuck = std::find_if(ended.begin(), ended.end(), [&](const LeftProcess& one) { return one.pid == left[0]; });
  ASSERT_NE(stuck, ended.end());
  EXPECT_EQ(stuck->error, kStillRunning);
}

// The probe as the runner's program, in `folder`: a runner that forgot its mark runs it.
std::string RunnerProgramIn(const Testing::TempFolder& folder) {
  const std::string program = (folder / kRunnerProgram).string();
  std::filesystem::copy_file(KV_PROCESS_PROBE, program);
  return program;
}

// A script that leaves a shell in a session of its own holding a runner that runs `program`; the
// shell writes its id into the file "holder" in `folder`, and the runner's into "runner".
std::string HoldsARunner(const std::string& folder, const std::string& program) {
  return "setsid sh -c 'echo $$ >> \"" + folder + "/holder\"; \"" + program + "\" runner & echo $! >> \"" + folder +
         "/runner\"; wait' & ";
}

// A runner started by a program of a run whose runner is gone (a host script's, say) carries that
// run's mark from its start: its start ends what the gone runner left, but never itself, the
// processes it was started from, another runner started so that runs, nor what that runner was
// started from (it waits for the runner). A program that empties the mark is no runner: what it
// was started from is ended all the same.
TEST(RunMark, AStartEndsNeitherItselfNorWhatItWasStartedFromNorARunnerThatRunsNorWhatThatWasStartedFrom) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const std::string f = folder.Path().string();
  const std::string probe = RunnerProgramIn(folder);
  const std::string starter = "setsid sh -c 'echo $$ >> \"" + f + "/starter\"; while [ ! -e \"" + f +
                              "/go\" ]; do sleep 0.01; done; \"" + probe + "\" end-gone-runners \"" + job +
                              "\" > \"" + f + "/found\"; echo $? > \"" + f + "/status\"; exec sleep 300' & ";
  const std::string holder = HoldsARunner(f, probe);
  const std::string emptier = "setsid sh -c 'echo $$ >> \"" + f + "/emptier\"; KVL_RUN_MARK= sleep 300 & echo $! >> \"" +
                              f + "/emptied\"; wait' & ";
  const pid_t runner = StartRunner("sequence=1 thread=0 " + job,
                                   Leaves(folder / "left", 1) + holder + Leaves(folder / "live", 1, probe + " runner") +
                                       emptier + starter + "wait",
                                   folder / "supervisor");
  Testing::EndedWithTheTest probes;
  const auto started = [&](const char* name) {
    const std::vector<pid_t> pids = Pids(folder / name, 1);
    probes.Add(pids);
    return pids;
  };
  const std::vector<pid_t> left = started("left");
  const std::vector<pid_t> holding = started("holder");
  const std::vector<pid_t> heldRunner = started("runner");
  const std::vector<pid_t> live = started("live");
  const std::vector<pid_t> starting = started("starter");
  const std::vector<pid_t> emptying = started("emptier");
  const std::vector<pid_t> emptied = started("emptied");
  ASSERT_EQ(left.size() + holding.size() + heldRunner.size() + live.size() + starting.size() + emptying.size() +
                emptied.size(),
            7u);
  // The runners that run have forgotten the mark they were started with, and the emptier's child
  // runs with it emptied: it reads empty.
  for (const pid_t pid : {heldRunner[0], live[0], emptied[0]}) {
    ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(pid, MarkReading::Forgotten); })) << pid;
  }
  ASSERT_TRUE(KillWithItsSupervisor(runner, folder / "supervisor"));

  std::ofstream(folder / "go").close();
  ASSERT_TRUE(Testing::WaitFor([&] { return !Testing::FileText(folder / "status").empty(); }, std::chrono::minutes(2)))
      << "the start or the process it was started from was ended (the process it was started from "
      << (Testing::ProcessEnded(starting[0]) ? "has ended" : "runs") << "; the start found: \""
      << Testing::FileText(folder / "found") << "\")";
  EXPECT_EQ(Testing::FileText(folder / "status"), "0\n");
  std::vector<std::string> found;
  std::istringstream lines(Testing::FileText(folder / "found"));
  for (std::string line; std::getline(lines, line);) found.push_back(line);
  EXPECT_THAT(found, ::testing::UnorderedElementsAre(std::to_string(left[0]) + " 0", std::to_string(emptying[0]) + " 0"));
  EXPECT_TRUE(Testing::ProcessEnded(left[0]));
  EXPECT_TRUE(Testing::ProcessEnded(emptying[0])) << "a program that empties the mark spared what it was started from";
  for (const pid_t pid : {starting[0], holding[0], heldRunner[0], live[0]}) EXPECT_FALSE(Testing::ProcessEnded(pid)) << pid;
}

// A process may be a runner that runs where its mark reads empty or cannot be read: it is one when
// it runs the runner's program, and may be one when that program cannot be read (another user's
// process, to a runner that is not root): what it was started from may wait for it and is not
// found, and the look says what it could not read. Only the system's word that the process is gone
// makes it no runner. Here a gone runner's leftover holds a runner that runs; beside it a
// leftover that holds none is found in every case.
TEST(RunMark, WhatAProcessThatMayBeARunnerWasStartedFromIsNotFoundAndToldWhereItsProgramCannotBeRead) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const pid_t gone = StartRunner("sequence=1 thread=0 " + job,
                                 Leaves(folder / "left", 1) + HoldsARunner(folder.Path().string(), RunnerProgramIn(folder)) +
                                     "wait",
                                 folder / "supervisor");
  Testing::EndedWithTheTest started;
  std::vector<pid_t> left = Pids(folder / "left", 1), holding = Pids(folder / "holder", 1),
                     runner = Pids(folder / "runner", 1);
  for (const auto* pids : {&left, &holding, &runner}) started.Add(*pids);
  ASSERT_EQ(left.size() + holding.size() + runner.size(), 3u);
  ASSERT_TRUE(Testing::WaitFor([&] { return ReadsAs(runner[0], MarkReading::Forgotten); }));
  ASSERT_TRUE(KillWithItsSupervisor(gone, folder / "supervisor"));

  const std::string proc = "/proc/" + std::to_string(runner[0]);
  const std::string program = std::to_string(runner[0]) + "/exe", environment = proc + "/environ";
  std::vector<pid_t> leftAndHolder{left[0], holding[0]};
  std::sort(leftAndHolder.begin(), leftAndHolder.end());
  ExpectLooks(job, {
      {"the control", {}, [](const seccomp_data&) { return 0; }, L"", left},
      {"its program cannot be read", {SYS_readlinkat}, Testing::FailingOnPath(program, EACCES),
       FromUtf8(proc) + L"/exe: Permission denied", left},
      {"its mark cannot be read", {SYS_openat}, Testing::FailingOnPath(environment, EMFILE),
       FromUtf8(environment) + L": Too many open files", left},
      {"neither its mark nor its program can be read, as another user's process", {SYS_openat, SYS_readlinkat},
       Testing::FailingOnPaths({environment, program}, EACCES),
       FromUtf8(proc) + L"/exe: Permission denied", left},
      {"the system says it is gone", {SYS_readlinkat}, Testing::FailingOnPath(program, ENOENT), L"", leftAndHolder},
  });
}

// Runs `inside` as the first process of a PID namespace of its own, in a process that ends with
// this one; with `ownProc`, /proc is mounted anew for it. Its exit code tells the outcome.
pid_t StartInPidNamespace(bool ownProc, const std::function<int()>& inside) {
  const pid_t outer = Testing::ForkEndingWithThisProcess();
  if (outer != 0) return outer;
  if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(100);
  const pid_t first = ::fork();
  if (first == 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(101);
    if (ownProc && (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)) {
      ::_exit(102);
    }
    ::_exit(inside());
  }
  int status = 0;
  ::waitpid(first, &status, 0);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 103);
}

int ExitCodeOf(pid_t process) {
  int status = 0;
  if (::waitpid(process, &status, 0) != process) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the next process this one forks the id `pid`, in this process's own PID namespace.
bool NextProcessIdIs(pid_t pid) {
  std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
  lastPid << pid - 1;
  lastPid.close();
  return static_cast<bool>(lastPid);
}

// A runner's process id names it only in its own PID namespace, and only with its start time:
// from another namespace what it left is never taken for a gone runner's, and in its own one it is
// once the runner is gone, also when a later process has taken the runner's id there.
TEST(RunMark, ARunnerIsJudgedOnlyInItsOwnPidNamespaceAndByItsStartTime) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a PID namespace";
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const std::string leftBy = "KV_LEFT_BY=" + folder.Path().string();
  const pid_t inside = StartInPidNamespace(true, [&] {
    const pid_t runner = StartRunner("sequence=1 thread=0 " + job,
                                     Leaves(folder / "left", 1, "env " + leftBy + " sleep 300") + "wait", folder / "supervisor");
    const std::vector<pid_t> left = Pids(folder / "left", 1);
    if (left.empty()) return 1;
    std::ofstream(folder / "started").close();
    if (!Testing::WaitFor([&] { return std::filesystem::exists(folder / "judged"); }, std::chrono::minutes(2))) return 2;
    if (!KillWithItsSupervisor(runner, folder / "supervisor")) return 7;
    if (!NextProcessIdIs(runner)) return 3;
    const pid_t successor = ::fork();
    if (successor == 0) {
      ::pause();
      ::_exit(0);
    }
    if (successor != runner) return 4;
    const std::vector<LeftProcess> ended = EndWhatGoneRunnersLeft(Testing::RunOfJob(job));
    ::kill(successor, SIGKILL);
    if (ended.size() != 1 || ended[0].pid != left[0] || ended[0].error != 0) return 5;
    return Testing::ProcessEnded(left[0]) ? 0 : 6;
  });
  ASSERT_TRUE(Testing::WaitFor([&] { return std::filesystem::exists(folder / "started"); }, std::chrono::minutes(2)));
  std::vector<pid_t> left;
  ASSERT_TRUE(Testing::WaitFor([&] { return (left = Testing::ProcessesWithEnvironmentEntry(leftBy)).size() == 1; }));
  EXPECT_TRUE(EndWhatGoneRunnersLeft(Testing::RunOfJob(job)).empty()) << "a runner of another PID namespace was judged from here";
  EXPECT_FALSE(Testing::ProcessEnded(left[0]));
  std::ofstream(folder / "judged").close();
  EXPECT_EQ(ExitCodeOf(inside), 0);
}

// The build before namespaces were named wrote "runner=PID.START sequence=...": such a mark names
// a runner of its reader's namespace, as that build judged it, so that what a gone runner of that
// build left is ended after an upgrade; never what a runner that runs left, nor a process of
// another namespace, where the process id means another process.
TEST(RunMark, AMarkOfTheEarlierBuildNamesARunnerOfTheReadersNamespace) {
  Testing::TempFolder folder;
  const std::string job = JobOf(folder);
  const std::string gone = Testing::GoneRunner();
  const std::string mark = std::string(kRunMarkVariable) + "=";
  const pid_t goneLeft = Testing::ProcessWithEntry(mark + gone + " sequence=1 thread=0 " + job);
  const pid_t runningLeft = Testing::ProcessWithEntry(mark + "runner=" + std::to_string(::getpid()) + "." +
                                                      std::to_string(OwnStartTime()) + " sequence=1 thread=1 " + job);
  RunMark read;
  int error = 0;
  ASSERT_EQ(RunMarkReader().Read(goneLeft, read, error), MarkReading::Found);
  EXPECT_TRUE(IsEarlierBuildsMark(read));
  EXPECT_EQ(read.run, "sequence=1 thread=0 " + job);

  std::vector<pid_t> otherNamespace;
  pid_t inside = 0;
  if (::geteuid() == 0) {
    const std::string entry = mark + gone + " sequence=1 thread=2 " + job;
    inside = StartInPidNamespace(true, [&] {
      char* const arguments[] = {const_cast<char*>("sleep"), const_cast<char*>("300"), nullptr};
      char* const environment[] = {const_cast<char*>(entry.c_str()), nullptr};
      ::execve("/bin/sleep", arguments, environment);
      return 127;
    });
    ASSERT_TRUE(Testing::WaitFor([&] { return (otherNamespace = Testing::ProcessesWithEnvironmentEntry(entry)).size() == 1; }));
  }

  const std::vector<LeftProcess> ended = EndWhatGoneRunnersLeft(Testing::RunOfJob(job));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].pid, goneLeft);
  EXPECT_EQ(ended[0].error, 0);
  EXPECT_TRUE(Testing::ProcessEnded(goneLeft));
  EXPECT_FALSE(Testing::ProcessEnded(runningLeft));
  for (const pid_t pid : otherNamespace) EXPECT_FALSE(Testing::ProcessEnded(pid));
  for (const pid_t pid : {goneLeft, runningLeft, inside}) {
    if (pid != 0) ::kill(pid, SIGKILL);
    if (pid != 0) ::waitpid(pid, nullptr, 0);
  }
}

// A process whose /proc shows another PID namespace than its own (a namespace made without
// mounting /proc anew) cannot tell its start time nor judge others: its children's mark says
// neither, and a start ends nothing and says that it could not look.
TEST(RunMark, AProcessWhoseProcIsOfAnotherNamespaceJudgesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make a PID namespace";
  Testing::TempFolder folder;
  const pid_t inside = StartInPidNamespace(false, [&] {
    std::ofstream(folder / "entry") << RunMarkEntry();
    int seen = 0;
    ForEachProcess([&](int, pid_t) { ++seen; });
    std::wstring unlooked;
    const bool endedNone = EndWhatGoneRunnersLeft(Testing::RunOfJob("job=ANY"), &unlooked).empty();
    return seen == 0 && endedNone && unlooked == L"/proc: it shows another PID namespace's processes" ? 0 : 1;
  });
  EXPECT_EQ(ExitCodeOf(inside), 0);
  EXPECT_EQ(Testing::FileText(folder / "entry"), "KVL_RUN_MARK=runner=1");
}

}  // namespace
}  // namespace Kelvarin::Platform
