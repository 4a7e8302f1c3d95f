#pragma once
// What /proc tells of processes, and the ending of a process's children round by round. Only
// plain system calls are made here, no allocation and no lock, so that a forked process of a
// program with threads that never calls exec (the supervising process) may use all of it.
//
// A process is reached through a process descriptor (pidfd), opened before what /proc says of it
// is trusted: a process id may be taken by another process the moment its process is reaped, a
// descriptor never changes its process.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace Kelvarin::Platform {

struct ProcessStatus {
  char state = 0;  // 'R', 'S', 'D', 'Z' (ended, not yet reaped), ...
  pid_t parent = -1;
  // Ending: what it holds (its environment, its command line) may be gone already, and its
  // children come to its subreaper once it has ended.
  bool exiting = false;
  // Clock ticks after boot: with the process id, it names one process for good.
  unsigned long long startTime = 0;
};

// A zombie, or a process on its way to become one.
inline bool IsEndingOrEnded(const ProcessStatus& status) { return status.state == 'Z' || status.exiting; }

// Reads /proc/<pid>/stat below the open /proc folder `proc`; false once the process is gone.
bool ReadProcessStatus(int proc, pid_t pid, ProcessStatus& status);

// As above, opening /proc itself.
bool ReadProcessStatus(pid_t pid, ProcessStatus& status);

// True while the process `pid` started at `startTime` runs (a zombie has ended).
bool ProcessRuns(pid_t pid, unsigned long long startTime);

// A descriptor of the process (close-on-exec), or -1 once it is gone or reaped.
inline int OpenProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

inline int SignalProcess(int processDescriptor, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, processDescriptor, signal, nullptr, 0));
}

// Reaps the child the descriptor names, waiting for its end unless WNOHANG is in `options`;
// -1 with ECHILD once it is reaped (by anyone), or is no child of this process.
inline int WaitForProcess(int processDescriptor, siginfo_t& info, int options = 0) {
  constexpr auto kByDescriptor = static_cast<idtype_t>(3);  // P_PIDFD, which the C library does not name yet
  int result;
  while ((result = ::waitid(kByDescriptor, static_cast<id_t>(processDescriptor), &info, WEXITED | options)) != 0 &&
         errno == EINTR) {
  }
  return result;
}

// Calls `visit(proc, pid)` for every process, `proc` being the open /proc folder.
template <typename Visit>
void ForEachProcess(Visit visit) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  alignas(dirent64) char entries[4096];
  ssize_t n;
  while ((n = ::getdents64(proc, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      pid_t pid = 0;
      for (; *name >= '0' && *name <= '9'; ++name) pid = pid * 10 + (*name - '0');
      if (*name == '\0' && pid > 0) visit(proc, pid);
    }
  }
  ::close(proc);
}

// Calls `visit(proc, pid)` for every child of `parent`.
template <typename Visit>
void ForEachChildOf(pid_t parent, Visit visit) {
  ForEachProcess([&](int proc, pid_t pid) {
    ProcessStatus status;
    if (ReadProcessStatus(proc, pid, status) && status.parent == parent) visit(proc, pid);
  });
}

// Kills and reaps every child of this process that `picked(pid, status)` says and, round by
// round, those that come here as they die (this process being their subreaper), until a round
// ends none. `reaped(pid, info)` hears of each one reaped; `unkillable(pid, error)` of each that
// could not be signalled, which is left alone, neither waited for nor reaped.
template <typename Picked, typename Reaped, typename Unkillable>
void EndChildrenRoundByRound(Picked picked, Reaped reaped, Unkillable unkillable) {
  const pid_t self = ::getpid();
  for (bool endedSome = true; endedSome;) {
    endedSome = false;
    ForEachChildOf(self, [&](int proc, pid_t pid) {
      const int process = OpenProcessDescriptor(pid);
      if (process < 0) return;
      // What /proc says now is of the descriptor's process, unless that one was reaped meanwhile:
      // then the signal below fails.
      ProcessStatus status;
      if (ReadProcessStatus(proc, pid, status) && status.parent == self && picked(pid, status)) {
        // One that has ended, or is ending, is only reaped: a signal to it could be refused.
        if (IsEndingOrEnded(status) || SignalProcess(process, SIGKILL) == 0) {
          siginfo_t info{};
          if (WaitForProcess(process, info) == 0) reaped(pid, info);
          endedSome = true;
        } else if (errno != ESRCH) {
          unkillable(pid, errno);
        }
      }
      ::close(process);
    });
  }
}

}  // namespace Kelvarin::Platform
