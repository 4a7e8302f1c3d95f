#pragma once
// A shared-memory folder of this process's own, and of the processes it starts from then on, that
// no other process on the machine sees: the runners and tests of other builds, which sweep the
// machine's folder (older ones judging a channel by the process id in its name), cannot take what
// a test made there. Given a size ("16k"), it holds no more, as a container's small /dev/shm. Any
// other folder can be made so too, as a small disk that a test fills. Making one takes the
// privilege to make a mount namespace (root).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/FileDescriptor.h"

namespace Kelvarin::Testing {

// An empty file system in memory at `folder`, seen by this process and the processes it starts
// from then on alone, holding no more than `size` when one is given. Call while this process has
// one thread; a later call puts a new one in place of the last. False when it could not be made.
inline bool MountPrivateFolder(const std::string& folder, const std::string& size = {}) {
  const std::string options = "mode=1777" + (size.empty() ? std::string() : ",size=" + size);
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("kvtest-private", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

inline bool EnterPrivateSharedMemoryFolder(const std::string& size = {}) { return MountPrivateFolder("/dev/shm", size); }

// Takes what room the file system of `file` has left, writing `file`; false when it cannot be made.
inline bool FillFileSystem(const std::string& file) {
  const Platform::FileDescriptor fill(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  if (!fill.IsOpen()) return false;
  const std::vector<char> block(65536, 'f');
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fill.Get(), block.data(), size) > 0) {
    }
  }
  return true;
}

}  // namespace Kelvarin::Testing
