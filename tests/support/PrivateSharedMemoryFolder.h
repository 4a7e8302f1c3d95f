#pragma once
// A shared-memory folder of this process's own, and of the processes it starts from then on, that
// no other process on the machine sees: the runners and tests of other builds, which sweep the
// machine's folder (older ones judging a channel by the process id in its name), cannot take what
// a test made there. Making one takes the privilege to make a mount namespace (root).

#include <sched.h>
#include <sys/mount.h>

namespace Kelvarin::Testing {

// Call while this process has one thread. False when it could not be made.
inline bool EnterPrivateSharedMemoryFolder() {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("kvtest-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace Kelvarin::Testing
