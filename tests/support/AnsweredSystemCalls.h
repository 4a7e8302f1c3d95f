#pragma once
// Work on a thread of its own whose calls of chosen system calls the kernel stops and hands to the
// test (seccomp's user notification): each one then runs as it would, or fails with the error the
// test gives it, as a disk's read error (EIO) fails it; and the test may act while the call waits,
// such as another process appending to a file between two calls of the work. What the work calls
// is real; only the test decides which of those calls fails, and when.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileDescriptor.h"

namespace Kelvarin::Testing {

// What becomes of a call that the work made: 0 lets it run, an errno fails it with that error.
// Called on the test's thread while the call waits.
using SystemCallAnswer = std::function<int(const seccomp_data& call)>;

// Runs `work` on a thread of its own on which every call of the system calls `numbers` (SYS_read,
// SYS_getdents64, ...) is answered by `answer`; false when the system refuses such a filter (then
// `work` has not run).
inline bool RunWithSystemCallsAnswered(const std::vector<long>& numbers, const SystemCallAnswer& answer,
                                       const std::function<void()>& work) {
  std::atomic<int> listener = -1;  // -2: no filter could be set
  std::atomic<bool> done = false;
  std::thread worker([&] {
    std::vector<sock_filter> program{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      // To the notice when it is this number, else on to the next comparison.
      const auto toNotice = static_cast<unsigned char>(numbers.size() - i);
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned int>(numbers[i]), toNotice, 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // For this thread alone, which ends with the work.
    const int notices = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                            ? static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                                         SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter))
                            : -1;
    listener = notices < 0 ? -2 : notices;
    if (notices >= 0) work();
    done = true;
  });
  while (listener == -1) std::this_thread::yield();
  const bool filtered = listener >= 0;
  if (filtered) {
    const Platform::FileDescriptor notices(listener);
    while (!done) {
      pollfd ready{notices.Get(), POLLIN, 0};
      // In slices, so that the end of the work is seen.
      if (::poll(&ready, 1, 50) <= 0 || (ready.revents & POLLIN) == 0) continue;
      seccomp_notif call{};
      if (::ioctl(notices.Get(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
      seccomp_notif_resp response{};
      response.id = call.id;
      const int error = answer(call.data);
      if (error == 0) {
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      } else {
        response.error = -error;
      }
      ::ioctl(notices.Get(), SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
  }
  worker.join();
  return filtered;
}

// The answer that lets the first `passing` calls run and fails every later one with `error`.
inline SystemCallAnswer FailingAfter(int passing, int error) {
  return [passing, error, calls = 0](const seccomp_data&) mutable { return ++calls > passing ? error : 0; };
}

// The answer that fails with `error` the calls whose second argument is one of `paths` (the path
// of an openat, newfstatat or readlinkat, below the folder its first one names): the ones numbered
// in `numbers` (1 the first call on any of them), or each one when it names none; it lets the
// others run. A path is read in this process's memory: the work's calls are this process's own.
inline SystemCallAnswer FailingOnPaths(std::vector<std::string> paths, int error, std::vector<int> numbers = {}) {
  return [paths = std::move(paths), error, numbers = std::move(numbers), calls = 0](const seccomp_data& call) mutable {
    if (std::find(paths.begin(), paths.end(), reinterpret_cast<const char*>(call.args[1])) == paths.end()) return 0;
    ++calls;
    return numbers.empty() || std::find(numbers.begin(), numbers.end(), calls) != numbers.end() ? error : 0;
  };
}

inline SystemCallAnswer FailingOnPath(std::string path, int error, std::vector<int> numbers = {}) {
  return FailingOnPaths({std::move(path)}, error, std::move(numbers));
}

}  // namespace Kelvarin::Testing
