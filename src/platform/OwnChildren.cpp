/*
 * Keeps the mutex-guarded list of forked children: ForkOwnChild adds a pid, and reaping takes it
 * out.
 */
#include "platform/OwnChildren.h"

#include <sys/wait.h>

#include <algorithm>

namespace Kelvarin::Platform {

OwnChildren& TheOwnChildren() {
  static auto* own = new OwnChildren;  // outlives every static destructor
  return *own;
}

bool IsOwnChild(pid_t pid) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  return std::find(own.pids.begin(), own.pids.end(), pid) != own.pids.end();
}

void ForgetOwnChild(pid_t pid) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  // Erases one entry alone, so a pid already forked again stays listed for the new child.
  if (auto at = std::find(own.pids.begin(), own.pids.end(), pid); at != own.pids.end()) own.pids.erase(at);
}

void ReapDirectChild(pid_t child, int options) {
  // Waits without the lock, so forks go on; under WNOHANG a running child gives 0 and stays
  // listed.
  if (::waitpid(child, nullptr, options) == child) ForgetOwnChild(child);
}

}  // namespace Kelvarin::Platform
