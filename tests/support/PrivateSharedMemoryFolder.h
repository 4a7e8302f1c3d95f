#pragma once
// A shared-memory folder of this process's own, and of the processes it starts from then on, that
// no other process on the machine sees: the runners and tests of other builds, which sweep the
// machine's folder (older ones judging a channel by the process id in its name), cannot take what
// a test made there. Given a size ("16k"), it holds no more, as a container's small /dev/shm. Making
// one takes the privilege to make a mount namespace (root).

#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace Kelvarin::Testing {

// Call while this process has one thread; a later call puts a new folder in place of the last.
// False when it could not be made.
inline bool EnterPrivateSharedMemoryFolder(const std::string& size = {}) {
  const std::string options = "mode=1777" + (size.empty() ? std::string() : ",size=" + size);
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("kvtest-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace Kelvarin::Testing
