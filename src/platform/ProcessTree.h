#pragma once
// What /proc tells of processes, and the ending of a process's children round by round. Only
// plain system calls are made here, no allocation and no lock, so that a forked process of a
// program with threads that never calls exec (the supervising process) may use all of it.
//
// A process is reached through a process descriptor (pidfd), opened before what /proc says of it
// is trusted: a process id may be taken by another process the moment its process is reaped, a
// descriptor never changes its process. A process id means something only in the PID namespace
// it was read in: /proc is looked at only while it shows this process's own namespace (a /proc
// mounted for another one names other processes by the same numbers).

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/MappedArray.h"

namespace Kelvarin::Platform {

struct ProcessStatus {
  char state = 0;  // 'R', 'S', 'D', 'Z' (ended, not yet reaped), ...
  pid_t parent = -1;
  pid_t group = -1;  // its process group
  // Ending: what it holds (its environment, its command line) may be gone already, and its
  // children come to its subreaper once it has ended. A thread group's first thread that ended
  // before the others shows this too, while the others run on.
  bool exiting = false;
  bool kernelThread = false;
  // Clock ticks after boot: with the process id, it names one process for good.
  unsigned long long startTime = 0;
  // Where its program's code ends in its memory (shown to the process's own user and root): 0
  // while a new program is being loaded, and another address for each program it runs.
  unsigned long long codeEnd = 0;
};

// A zombie, or a process on its way to become one (or a first thread that ended before others).
inline bool IsEndingOrEnded(const ProcessStatus& status) { return status.state == 'Z' || status.exiting; }

// /proc, open (close-on-exec), when it shows this process's own PID namespace; else -1, with
// `error` (when asked for) 0 for a /proc of another namespace, or the errno of the open or of the
// look at it that failed.
int OpenOwnProc(int* error = nullptr);

// Reads /proc/<pid>/stat below the open /proc folder `proc`: 0 once read; ESRCH once the process is
// gone (nothing of it there, or nothing left to read of it); else the errno of the open or the read
// that failed, which tells nothing of whether the process is there.
int ReadProcessStatusOf(int proc, pid_t pid, ProcessStatus& status);
// As above, true when read.
inline bool ReadProcessStatus(int proc, pid_t pid, ProcessStatus& status) {
  return ReadProcessStatusOf(proc, pid, status) == 0;
}

// As above, opening /proc itself: also the errno of that open, or EREMOTE when /proc shows another
// PID namespace's processes (where `pid` names another process, or none).
int ReadProcessStatusOf(pid_t pid, ProcessStatus& status);
inline bool ReadProcessStatus(pid_t pid, ProcessStatus& status) { return ReadProcessStatusOf(pid, status) == 0; }

// Whether the process `pid` started at `startTime` runs: Runs; Gone once it has ended (a zombie
// has) or its id names another process; Unknown when /proc could not tell, `error` then saying why
// (0: /proc is not of this process's namespace; else an errno).
enum class Liveness { Runs, Gone, Unknown };
Liveness ProcessLiveness(pid_t pid, unsigned long long startTime, int& error);

// Milliseconds of the monotonic clock.
long long MonotonicMilliseconds();

// A descriptor of the process (close-on-exec), or -1 once it is gone or reaped.
inline int OpenProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

inline int SignalProcess(int processDescriptor, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, processDescriptor, signal, nullptr, 0));
}

// True once the whole process (every thread of it) has ended, reaped or not.
inline bool HasProcessEnded(int processDescriptor) {
  pollfd ended{processDescriptor, POLLIN, 0};
  return ::poll(&ended, 1, 0) == 1;
}

// Waits until the process has ended, or the monotonic clock reaches `until` (milliseconds); true
// once it has ended.
bool WaitForEnd(int processDescriptor, long long until);

// Waits until one of `count` processes ends, or the wait for each has passed: `descriptor(i)` is
// the descriptor of the i-th (-1: one not waited for), `until(i)` the monotonic milliseconds its
// wait ends at. True once one of them has ended.
template <typename Descriptor, typename Until>
bool WaitForAnEnd(std::size_t count, Descriptor descriptor, Until until) {
  MappedArray<pollfd> watched;
  while (true) {
    const long long now = MonotonicMilliseconds();
    long long soonest = -1;
    watched.Clear();
    for (std::size_t i = 0; i < count; ++i) {
      const int process = descriptor(i);
      if (process < 0) continue;
      if (HasProcessEnded(process)) return true;
      if (until(i) <= now) continue;
      // Without room for all of them, this one is waited for alone.
      if (!watched.Add({process, POLLIN, 0})) return WaitForEnd(process, until(i));
      soonest = soonest < 0 || until(i) < soonest ? until(i) : soonest;
    }
    if (soonest < 0) return false;
    const long long wait = soonest - now < 60'000 ? soonest - now : 60'000;
    if (::poll(watched.begin(), watched.Size(), static_cast<int>(wait)) < 0 && errno != EINTR) {
      return WaitForEnd(watched[0].fd, soonest);
    }
  }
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

// False once the kernel's wait says that the process behind the descriptor is no child of this
// process, or has been reaped: what it knows of this process's children needs no /proc.
inline bool MayBeChild(int processDescriptor) {
  siginfo_t info{};
  return WaitForProcess(processDescriptor, info, WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// Calls `visit(proc, pid)` for every process, `proc` being the open /proc folder; for none when
// /proc is not of this process's namespace. 0 when every process was visited (or none, so); else
// the errno of the open or of the listing that failed, also part-way, after the processes before it.
template <typename Visit>
int ForEachProcess(Visit visit) {
  int error = 0;
  const int proc = OpenOwnProc(&error);
  if (proc < 0) return error;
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
  error = n < 0 ? errno : 0;
  ::close(proc);
  return error;
}

// A child of this process as ForEachChild shows it.
struct ChildLook {
  pid_t pid;
  int process;    // a descriptor of it, the visitor's to close; -1 when none could be had,
  int openError;  // then why (an errno), else 0
  // 0 once `status` is read: after the descriptor was opened, so of the descriptor's process (a
  // child's id goes to no other process before it is reaped), or, where none could be had, as
  // read before. Else the errno of the read: the child cannot be judged.
  int statusError;
  ProcessStatus status;
};

// Calls `visit(child)` for every child of this process (a ChildLook). Only its status names a
// process's parent: one whose status cannot be read is asked of the kernel's wait through a
// descriptor of it, and visited with the read's failure unless the kernel knows it for no child.
// 0 once every process was looked at; else the errno of the first look that failed: /proc's open
// or listing (also one that broke off, after the processes before it), or a process that could not
// be told from a child (neither its status nor a descriptor of it could be had).
template <typename Visit>
int ForEachChild(Visit visit) {
  const pid_t self = ::getpid();
  int unseen = 0;
  const int listing = ForEachProcess([&](int proc, pid_t pid) {
    ChildLook child{pid, -1, 0, 0, {}};
    const int read = ReadProcessStatusOf(proc, pid, child.status);
    if (read == ESRCH || (read == 0 && child.status.parent != self)) return;
    child.process = OpenProcessDescriptor(pid);
    child.openError = child.process < 0 ? errno : 0;
    if (child.openError == ESRCH) return;  // gone, or reaped meanwhile
    if (child.process < 0) {
      if (read == 0) visit(child);
      if (read != 0 && unseen == 0) unseen = read;
      return;
    }
    child.statusError = ReadProcessStatusOf(proc, pid, child.status);
    // Not when it was reaped meanwhile (its id may be another process's now).
    const bool isChild = child.statusError == 0 ? child.status.parent == self
                                                : child.statusError != ESRCH && MayBeChild(child.process);
    if (!isChild) {
      ::close(child.process);
      return;
    }
    visit(child);
  });
  return listing != 0 ? listing : unseen;
}

// How long an ending (of a run's processes, of what this process left at its end, of what a
// killed supervising process left) may take, whoever waits for it, before the processes still
// there are given up: the deadline is fixed when the ending begins, and every wait of the ending
// runs to it, in the supervising process and in this one alike.
inline constexpr int kEndingLimitMilliseconds = 60'000;
// A process an ending first signals after its deadline (one that came back only then) is given
// this long to die, at most the limit itself: a killed process is gone within milliseconds, or a
// few hundred once it has much memory to free, and an ending overruns its limit by no more.
inline constexpr int kEndingGraceMilliseconds = 1'000;
// The reason given for a process still there at that limit.
inline constexpr int kStillRunning = ETIMEDOUT;

// For tests: the limit of every ending that this process, and the supervising processes it forks
// from now on, begin (milliseconds).
void SetEndingLimit(int milliseconds);
int EndingLimitMilliseconds();
// Set only by tests, for a program: the variable KVL_TEST_ENDING_LIMIT_MS, a number of
// milliseconds from 1 to below the limit at the front of its value, is the limit of every ending
// (so that a process that cannot be ended is given up in moments). It can only shorten the limit.
void ShortenEndingLimitForTests();
// The deadline of an ending that begins now (monotonic milliseconds).
long long EndingDeadline();
// Until when an ending whose deadline is `deadline` waits for a process it first signalled at
// `signalledAt`: its deadline, or a grace after the signal when that comes later.
long long WaitDeadline(long long deadline, long long signalledAt);

// Kills, round by round, the processes that `look` finds, until a round ends none: such a process
// may have started another before it was killed, or its end may bring others to light. In each
// round `look(waitedFor, end)` calls `end(pid, startTime, descriptor, openError)` for each process
// to end now (the id with the start time names it in every round; the descriptor, -1 when none
// could be had and `openError` says why, is the ending's from then on), and may pass by one for
// which `waitedFor(pid, startTime)` is true: signalled already, it is waited for. Each one is
// signalled, whatever its state says (a first thread that ended waits for the others), and waited
// for until `deadline` (monotonic milliseconds), or a grace after its first signal (WaitDeadline).
// A round ends as soon as one of them has ended, so that what its end brought is signalled at
// once, not once a process that cannot be ended is given up. `ended(pid, startTime, descriptor)`
// hears of each one seen to end. Once no round ends more, `unended(pid, startTime, error)` hears
// once of each one that could not be ended: its descriptor could not be had or it could not be
// signalled (an errno), or it was still there when its wait ended (kStillRunning). However many
// there are, each is signalled and either seen to end or heard of, but one whose signal was refused
// as it ended by itself.
template <typename Look, typename Ended, typename Unended>
void EndRoundByRound(Look look, Ended ended, Unended unended, long long deadline) {
  struct Signalled {
    pid_t pid;
    unsigned long long startTime;
    long long signalledAt;  // monotonic milliseconds; 0 until it is signalled
    int process;            // its descriptor while it is waited for, else -1
    int error;              // why it has not ended yet
    bool ended;
  };
  MappedArray<Signalled> processes;
  const auto known = [&](pid_t pid, unsigned long long startTime) -> Signalled* {
    for (Signalled& other : processes) {
      if (other.pid == pid && other.startTime == startTime) return &other;
    }
    return nullptr;
  };
  const auto waitedFor = [&](pid_t pid, unsigned long long startTime) {
    const Signalled* signalled = known(pid, startTime);
    return signalled != nullptr && signalled->process >= 0;
  };
  const auto end = [&](pid_t pid, unsigned long long startTime, int process, int openError) {
    Signalled* signalled = known(pid, startTime);
    if (signalled != nullptr && signalled->process >= 0) {
      if (process >= 0) ::close(process);
      return;
    }
    if (signalled == nullptr) {
      if (!processes.Add({pid, startTime, 0, -1, 0, false})) {
        unended(pid, startTime, ENOMEM);
        if (process >= 0) ::close(process);
        return;
      }
      signalled = &processes[processes.Size() - 1];
    }
    if (process < 0) {
      signalled->error = openError;
      return;
    }
    if (SignalProcess(process, SIGKILL) != 0) {
      const int error = errno;
      // A signal to one that has ended may be refused: it is only seen to end.
      if (!HasProcessEnded(process)) {
        if (error != ESRCH) signalled->error = error;
        ::close(process);
        return;
      }
    }
    if (signalled->signalledAt == 0) signalled->signalledAt = MonotonicMilliseconds();
    signalled->error = kStillRunning;  // until it is seen to end
    signalled->process = process;
  };
  for (bool endedSome = true; endedSome;) {
    endedSome = false;
    look(waitedFor, end);
    WaitForAnEnd(
        processes.Size(), [&](std::size_t i) { return processes[i].process; },
        [&](std::size_t i) { return WaitDeadline(deadline, processes[i].signalledAt); });
    for (Signalled& signalled : processes) {
      if (signalled.process < 0 || !HasProcessEnded(signalled.process)) continue;
      ended(signalled.pid, signalled.startTime, signalled.process);
      signalled.ended = true;
      endedSome = true;
      ::close(signalled.process);
      signalled.process = -1;
    }
  }
  for (Signalled& signalled : processes) {
    if (signalled.process >= 0) ::close(signalled.process);
    if (!signalled.ended && signalled.error != 0) unended(signalled.pid, signalled.startTime, signalled.error);
  }
}

// Kills and reaps every child of this process that `picked(pid, status)` says and, round by
// round, those that come here as they die (this process being their subreaper), as
// EndRoundByRound ends them. `reaped(pid, info)` hears of each one reaped, `unended(pid, error)`
// of each one that could not be ended: those are left, not reaped. A child whose status cannot be
// read cannot be picked: unless the last round's look read it, `unended` hears of it with the
// errno of that read. 0 once that look saw every child; else why it could not (ForEachChild): a
// child it could not see may be left.
template <typename Picked, typename Reaped, typename Unended>
int EndChildrenRoundByRound(Picked picked, Reaped reaped, Unended unended, long long deadline) {
  // The children whose status the last look could not read, and why; 0 once heard of otherwise.
  struct Unread {
    pid_t pid;
    int error;
  };
  MappedArray<Unread> unread;
  int unseen = 0;
  EndRoundByRound(
      [&](const auto& waitedFor, const auto& end) {
        unread.Clear();
        unseen = ForEachChild([&](const ChildLook& child) {
          const bool judged = child.statusError == 0;
          if (!judged || waitedFor(child.pid, child.status.startTime) || !picked(child.pid, child.status)) {
            if (child.process >= 0) ::close(child.process);
            if (!judged && !unread.Add({child.pid, child.statusError})) unended(child.pid, child.statusError);
            return;
          }
          end(child.pid, child.status.startTime, child.process, child.openError);
        });
      },
      [&](pid_t pid, unsigned long long, int process) {
        siginfo_t info{};
        if (WaitForProcess(process, info, WNOHANG) == 0 && info.si_pid != 0) reaped(pid, info);
      },
      [&](pid_t pid, unsigned long long, int error) {
        for (Unread& one : unread) {
          if (one.pid == pid) one.error = 0;
        }
        unended(pid, error);
      },
      deadline);
  for (Unread& one : unread) {
    if (one.error != 0) unended(one.pid, one.error);
  }
  return unseen;
}

}  // namespace Kelvarin::Platform
