#include "platform/OwnChildren.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

#include "platform/LeftRunning.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"

namespace Kelvarin::Platform {
namespace {

void ForgetChild(pid_t pid) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  if (auto at = std::find(own.pids.begin(), own.pids.end(), pid); at != own.pids.end()) own.pids.erase(at);
}

// True for a process of this process's runs, and for one that has ended or is ending: its mark
// may have gone with its memory, and what it started comes here once it has ended.
bool IsOfThisProcesssRunsOrEnding(pid_t pid, const ProcessStatus& status) {
  if (IsEndingOrEnded(status)) return true;
  RunMark mark;
  int error = 0;
  if (ReadRunMark(pid, mark, error) == MarkReading::Found) return IsThisProcess(mark);
  // It may have begun to end since its status was read.
  ProcessStatus now;
  return ReadProcessStatus(pid, now) && IsEndingOrEnded(now);
}

// Ends every child of this process that came back to it and carries the mark of its runs, round
// by round as their own children come here in turn when they die. The others stay, reaped when
// they end; one that could not be looked at or ended is reported.
void EndReturnedProcesses() {
  // One thread at a time: two never wait for one process.
  static std::mutex ending;
  std::lock_guard lock(ending);
  std::vector<pid_t> reported;
  const auto report = [&](pid_t pid, int error) {
    if (std::find(reported.begin(), reported.end(), pid) != reported.end()) return;
    reported.push_back(pid);
    ReportUnendedProcess(pid, error);
  };
  EndChildrenRoundByRound(
      [](pid_t pid, const ProcessStatus& status) { return !IsOwnChild(pid) && IsOfThisProcesssRunsOrEnding(pid, status); },
      [](pid_t, const siginfo_t&) {}, report);
  ForEachChildOf(::getpid(), [&](int, pid_t pid) {
    if (IsOwnChild(pid)) return;
    RunMark mark;
    int error = 0;
    if (ReadRunMark(pid, mark, error) == MarkReading::Unreadable) report(pid, error);
    ReapWhenEnded(pid);
  });
}

}  // namespace

OwnChildren& TheOwnChildren() {
  static auto* own = new OwnChildren;  // outlives every static destructor
  return *own;
}

bool IsOwnChild(pid_t pid) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  return std::find(own.pids.begin(), own.pids.end(), pid) != own.pids.end();
}

void ReapSupervisor(pid_t supervisor) {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(supervisor, &status, 0)) < 0 && errno == EINTR) {
  }
  ForgetChild(supervisor);
  if (reaped == supervisor && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) EndReturnedProcesses();
}

void ReapDirectChild(pid_t child, int options) {
  if (::waitpid(child, nullptr, options) == child) ForgetChild(child);
}

}  // namespace Kelvarin::Platform
