#include "platform/ReturnedProcesses.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/LeftRunning.h"
#include "platform/Lookup.h"
#include "platform/OwnChildren.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"

namespace Kelvarin::Platform {
namespace {

// A child that came back to this process, or that it inherited: not one it forked, nor one that
// code loaded into it forked.
bool IsReturned(pid_t pid, const ProcessStatus& status) { return status.group != ::getpgrp() && !IsOwnChild(pid); }

// A process of this process's runs, or one that has ended or is ending with no mark left to read
// (it went with its memory): what it started comes here once it is reaped. Failed with the errno
// where its mark, or whether it is ending now, cannot be read: it cannot be judged.
Lookup<bool, int> IsToEnd(pid_t pid, const ProcessStatus& status, RunMarkReader& reader) {
  RunMark mark;
  int error = 0;
  switch (reader.Read(pid, mark, error)) {
    case MarkReading::Found: return Lookup<bool, int>::Found(IsThisProcess(mark));
    case MarkReading::Unreadable: return Lookup<bool, int>::Failed(error);
    case MarkReading::Missing:
    case MarkReading::Forgotten: break;
  }
  if (IsEndingOrEnded(status)) return Lookup<bool, int>::Found(true);
  // Its mark may have gone with its memory since its status was read.
  ProcessStatus now;
  const int read = ReadProcessStatusOf(pid, now);
  if (read != 0 && read != ESRCH) return Lookup<bool, int>::Failed(read);
  return Lookup<bool, int>::Found(read == ESRCH || IsEndingOrEnded(now));
}

void LookOnAThreadOfItsOwn(EndingOccasion occasion);

// Reaped when it ends, then what came back then is looked at; true when it was not watched yet.
bool ReapWhenEnded(FileDescriptor process, pid_t pid) {
  return WatchChild(std::move(process), pid, [](pid_t) { LookOnAThreadOfItsOwn(EndingOccasion::ReturnedProcessEnded); });
}

// Ends every child that came back to this process and carries the mark of its runs, round by
// round as their own children come here in turn when they die, by `deadline`. The others stay,
// reaped when they end; one that could not be looked at or ended is reported, once, and is not
// looked at again, unless it could not be watched either (its status or a descriptor of it could
// not be had): such a one is reported at every look. A look that could not see every child says so.
void LookAtReturnedProcesses(long long deadline, EndingOccasion occasion) {
  RunMarkReader reader;
  // Why a process was not ended: its ending failed, or the last look could not judge it.
  std::unordered_map<pid_t, int> notEnded;
  const int unseen = EndChildrenRoundByRound(
      [&](pid_t pid, const ProcessStatus& status) {
        if (!IsReturned(pid, status) || IsWatchedChild(pid)) return false;
        const Lookup<bool, int> toEnd = IsToEnd(pid, status, reader);
        if (toEnd.IsFailed()) {
          notEnded[pid] = toEnd.Failure();
        } else {
          notEnded.erase(pid);
        }
        return toEnd.IsFound() && toEnd.Value();
      },
      [](pid_t, const siginfo_t&) {}, [&](pid_t pid, int error) { notEnded[pid] = error; }, deadline);
  const int unseenAfter = ForEachChild([&](const ChildLook& child) {
    FileDescriptor process(child.process);
    if (IsOwnChild(child.pid) || IsWatchedChild(child.pid) ||
        (child.statusError == 0 && !IsReturned(child.pid, child.status))) {
      return;
    }
    const auto failed = notEnded.find(child.pid);
    int error = failed != notEnded.end() ? failed->second : 0;
    // Whether one whose status cannot be read came back or was forked by code loaded here cannot
    // be told, and one without a descriptor cannot be watched: each is left, and said to be.
    if (child.statusError != 0 || !process.IsOpen()) {
      ReportUnendedProcess(child.pid, error != 0 ? error : child.statusError != 0 ? child.statusError : child.openError,
                           occasion);
      return;
    }
    if (!ReapWhenEnded(std::move(process), child.pid)) return;
    RunMark mark;
    int readError = 0;
    if (error == 0 && reader.Read(child.pid, mark, readError) == MarkReading::Unreadable) error = readError;
    if (error != 0) ReportUnendedProcess(child.pid, error, occasion);
  });
  if (unseen != 0 || unseenAfter != 0) ReportUnlookedProcesses(unseen != 0 ? unseen : unseenAfter, occasion);
}

// The looks that run on threads of their own.
struct Looks {
  std::mutex mutex;
  std::condition_variable ended;
  int running = 0;
  // A look asked for, by its occasion, that has not begun yet: it sees all that came back before
  // it begins, so that a look asked for meanwhile is that one.
  bool waiting[2] = {false, false};
};

Looks& TheLooks() {
  static auto* looks = new Looks;  // outlives every static destructor
  return *looks;
}

// Looks at what came back on a thread of its own, so that the caller (the watcher of processes
// left running) goes on reaping what ends while the look waits for its processes to end.
void LookOnAThreadOfItsOwn(EndingOccasion occasion) {
  auto& looks = TheLooks();
  const std::size_t slot = occasion == EndingOccasion::SupervisorKilled ? 0 : 1;  // the only two asked for here
  {
    std::lock_guard lock(looks.mutex);
    if (looks.waiting[slot]) return;
    looks.waiting[slot] = true;
    ++looks.running;
  }
  // The ending begins when what came back is known of.
  const long long deadline = EndingDeadline();
  const auto look = [&looks, slot, occasion, deadline] {
    {
      std::lock_guard lock(looks.mutex);
      looks.waiting[slot] = false;
    }
    LookAtReturnedProcesses(deadline, occasion);
    {
      std::lock_guard lock(looks.mutex);
      --looks.running;
    }
    looks.ended.notify_all();
  };
  try {
    std::thread([look] {
      ::pthread_setname_np(::pthread_self(), "kvl-look");
      look();
    }).detach();
  } catch (const std::system_error&) {
    look();  // late rather than never
  }
}

// Reaps the supervising process. One that did not end by its own exit with 0 left what it
// guarded to this process: the occasion of the look that ends it then, `occasion` or, for one
// that was killed, its kill.
std::optional<EndingOccasion> Reap(pid_t supervisor, EndingOccasion occasion) {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(supervisor, &status, 0)) < 0 && errno == EINTR) {
  }
  ForgetOwnChild(supervisor);
  if (reaped != supervisor || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return std::nullopt;
  return WIFSIGNALED(status) ? EndingOccasion::SupervisorKilled : occasion;
}

}  // namespace

void ReapInheritedChildrenWhenTheyEnd() {
  // Only a descriptor is needed to reap a child, also one whose status cannot be read. One that
  // this look cannot watch (no descriptor, or not seen: the look's failure is passed by) is ended
  // or left by none of it: the next look at what came back watches it, and it waits until then.
  ForEachChild([](const ChildLook& child) {
    if (child.process >= 0) ReapWhenEnded(FileDescriptor(child.process), child.pid);
  });
}

void ReapSupervisor(pid_t supervisor, long long deadline, EndingOccasion occasion) {
  if (const auto look = Reap(supervisor, occasion)) LookAtReturnedProcesses(deadline, *look);
}

void ReapEndedSupervisor(pid_t supervisor) {
  // Its lifeline is open: it ended by its own exit, or was killed.
  if (const auto look = Reap(supervisor, EndingOccasion::SupervisorKilled)) LookOnAThreadOfItsOwn(*look);
}

void EndLeftRunning() {
  const long long deadline = EndingDeadline();
  bool look = false;
  for (const pid_t supervisor : CloseWatchedLifelines(deadline)) look = Reap(supervisor, EndingOccasion::ProgramEnd) || look;
  // One look for all of them: what one of them could not end is reported once, after one grace.
  if (look) LookAtReturnedProcesses(deadline, EndingOccasion::ProgramEnd);
  // A look begun before this ending has a deadline no later than this one's; what it first
  // signals late has a grace after that.
  const long long lastEnd = WaitDeadline(deadline, deadline);
  auto& looks = TheLooks();
  std::unique_lock lock(looks.mutex);
  looks.ended.wait_for(lock, std::chrono::milliseconds(std::max(0LL, lastEnd - MonotonicMilliseconds())),
                       [&] { return looks.running == 0; });
}

}  // namespace Kelvarin::Platform
