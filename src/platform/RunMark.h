#pragma once
// Every program this process starts carries a mark in its environment, KVL_RUN_MARK: this
// process (its id and start time, so that a later process with the same id is never taken for
// it) and the run it serves, as the program names it. The mark goes wherever the program goes in
// the process tree, and with every process it starts, unless one clears its environment: by it,
// what a run started is found after its supervising process, or this process, is gone.
//
// The mark reads "runner=<process id>.<start time> <run>".

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Platform {

inline constexpr char kRunMarkVariable[] = "KVL_RUN_MARK";

struct RunMark {
  pid_t runner = 0;
  unsigned long long runnerStart = 0;
  std::string run;
  bool operator==(const RunMark&) const = default;
};

// Names the run in the mark of every child started from now on (a NUL ends it).
void SetRunName(std::string_view run);

// "KVL_RUN_MARK=..." for a child started now.
std::string RunMarkEntry();

enum class MarkReading { Found, Missing, Unreadable };

// The mark in the environment of process `pid`; Unreadable (`error` says why) when its
// environment cannot be read (a process of another user), Missing when it has none (also a
// process that has ended).
MarkReading ReadRunMark(pid_t pid, RunMark& mark, int& error);

// True when the mark names this process as its runner.
bool IsThisProcess(const RunMark& mark);

// A process left running by a runner that is gone.
struct LeftProcess {
  pid_t pid = 0;
  std::wstring command;
  RunMark mark;
  int error = 0;  // 0: it was killed; else why it could not be (an errno)
};

// Kills every process whose mark names a run of `job` and a runner that is gone (a run's text
// ends with " " and the job's), round by round, as such a process may have started another
// before it was killed; returns once they are gone (or have had a minute to go), with what it
// found.
std::vector<LeftProcess> EndWhatGoneRunnersLeft(std::string_view job);

}  // namespace Kelvarin::Platform
