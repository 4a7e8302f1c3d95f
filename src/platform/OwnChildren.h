#pragma once
// The children this process forked itself: supervising processes and direct children. Any other
// child of this process came back to it, as their subreaper, from a supervising process that died
// before it could end them: those of this process's runs (by their mark) are ended, the others
// left alone and reaped when they end. Forks happen under the list's lock, so that a child just
// forked is never taken for one that came back.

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

// Waits for a supervising process of this process that is ending or has ended; only its own
// process id is waited for, never another child's. One that did not end by its own exit with 0
// (killed) left what it guarded to this process, which ends it here.
void ReapSupervisor(pid_t supervisor);

// A direct child that has ended: reaped, and no longer counted among this process's children.
void ReapDirectChild(pid_t child, int options);

}  // namespace Kelvarin::Platform
