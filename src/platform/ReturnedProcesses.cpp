#include "platform/ReturnedProcesses.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/LeftRunning.h"
#include "platform/OwnChildren.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"

namespace Kelvarin::Platform {
namespace {

// A child that came back to this process, or that it inherited: not one it forked, nor one that
// code loaded into it forked.
bool IsReturned(pid_t pid, const ProcessStatus& status) { return status.group != ::getpgrp() && !IsOwnChild(pid); }

// A process of this process's runs, or one that has ended or is ending with no mark left to read
// (it went with its memory): what it started comes here once it is reaped.
bool IsToEnd(pid_t pid, const ProcessStatus& status, RunMarkReader& reader) {
  RunMark mark;
  int error = 0;
  switch (reader.Read(pid, mark, error)) {
    case MarkReading::Found: return IsThisProcess(mark);
    case MarkReading::Unreadable: return false;
    case MarkReading::Missing:
    case MarkReading::Forgotten: break;
  }
  ProcessStatus now;
  return IsEndingOrEnded(status) || (ReadProcessStatus(pid, now) && IsEndingOrEnded(now));
}

void LookAtReturnedProcesses(pid_t);

// Reaped when it ends, then what it left is looked at; true when it was not watched yet.
bool ReapWhenEnded(FileDescriptor process, pid_t pid) {
  return WatchChild(std::move(process), pid, LookAtReturnedProcesses);
}

// Ends every child that came back to this process and carries the mark of its runs, round by
// round as their own children come here in turn when they die. The others stay, reaped when they
// end; one that could not be looked at or ended is reported, once.
void LookAtReturnedProcesses(pid_t) {
  // One thread at a time: two never end one process.
  static std::mutex looking;
  std::lock_guard lock(looking);
  RunMarkReader reader;
  std::vector<std::pair<pid_t, int>> unended;
  EndChildrenRoundByRound(
      [&](pid_t pid, const ProcessStatus& status) { return IsReturned(pid, status) && IsToEnd(pid, status, reader); },
      [](pid_t, const siginfo_t&) {}, [&](pid_t pid, int error) { unended.emplace_back(pid, error); });
  ForEachChildOf(::getpid(), [&](int proc, pid_t pid) {
    FileDescriptor process(OpenProcessDescriptor(pid));
    ProcessStatus status;
    // What /proc says is of the descriptor's process while it has not been reaped.
    if (!process.IsOpen() || !ReadProcessStatus(proc, pid, status) || status.parent != ::getpid() ||
        !IsReturned(pid, status)) {
      return;
    }
    if (!ReapWhenEnded(std::move(process), pid)) return;
    const auto failed = std::find_if(unended.rbegin(), unended.rend(), [&](const auto& entry) { return entry.first == pid; });
    int error = failed != unended.rend() ? failed->second : 0;
    RunMark mark;
    int readError = 0;
    if (error == 0 && reader.Read(pid, mark, readError) == MarkReading::Unreadable) error = readError;
    if (error != 0) ReportUnendedProcess(pid, error);
  });
}

}  // namespace

void ReapInheritedChildrenWhenTheyEnd() {
  ForEachChildOf(::getpid(), [](int proc, pid_t pid) {
    FileDescriptor process(OpenProcessDescriptor(pid));
    ProcessStatus status;
    if (process.IsOpen() && ReadProcessStatus(proc, pid, status) && status.parent == ::getpid()) {
      ReapWhenEnded(std::move(process), pid);
    }
  });
}

void ReapSupervisor(pid_t supervisor) {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(supervisor, &status, 0)) < 0 && errno == EINTR) {
  }
  ForgetOwnChild(supervisor);
  if (reaped == supervisor && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) LookAtReturnedProcesses(supervisor);
}

}  // namespace Kelvarin::Platform
