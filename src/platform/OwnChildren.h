#pragma once
// The children this process forked itself: supervising processes and direct children. Forks
// happen under the list's lock, so that a child just forked is never taken for one that came back
// to this process (ReturnedProcesses.h).

#include <sys/types.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace Kelvarin::Platform {

struct OwnChildren {
  std::mutex mutex;
  // A process id may stand twice for a moment: reaped, then forked again before it is removed.
  std::vector<pid_t> pids;
};

OwnChildren& TheOwnChildren();

// Forks a child of this process's own. In the forked process `childWork` runs and never returns,
// so that the lock's guard is left only in this process.
template <typename ChildWork>
pid_t ForkOwnChild(ChildWork childWork) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  const pid_t pid = ::fork();
  if (pid == 0) {
    childWork();
    ::_exit(127);  // not reached: the child's work ends in exec or _exit
  }
  if (pid > 0) own.pids.push_back(pid);
  return pid;
}

bool IsOwnChild(pid_t pid);

// An own child that has been reaped.
void ForgetOwnChild(pid_t pid);

// A direct child that has ended: reaped, and no longer counted among this process's children.
void ReapDirectChild(pid_t child, int options);

}  // namespace Kelvarin::Platform
