#include "platform/LeftRunning.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/ProcessTree.h"
#include "platform/SupervisingProcess.h"

namespace Kelvarin::Platform {
namespace {

struct WatchedProcess {
  pid_t pid;
  // Readable once there is news: a supervising process's report pipe, or a child's descriptor.
  FileDescriptor news;
  FileDescriptor lifeline;  // supervising processes only
  bool supervisor;
  WhenEnded ended;
};

struct Left {
  std::mutex mutex;
  std::vector<WatchedProcess> processes;
  // Tells the watcher that the list changed.
  FileDescriptor changed{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

Left& TheLeft() {
  static auto* left = new Left;  // outlives every static destructor
  return *left;
}

void SignalChanged() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(TheLeft().changed.Get(), &one, sizeof one);
}

// True once the process has ended: a supervising process's reports are read to their end (they
// are of no interest), a child is reaped. Makes no call that blocks.
bool HasEnded(WatchedProcess& process) {
  if (process.supervisor) {
    char reports[256];
    ssize_t n;
    while ((n = ::read(process.news.Get(), reports, sizeof reports)) > 0) {
    }
    return n == 0;  // no writer left
  }
  siginfo_t info{};
  return WaitForProcess(process.news.Get(), info, WNOHANG) != 0 || info.si_pid != 0;
}

// Takes out of the list the processes that have ended and tells of each outside the lock.
void SweepEnded() {
  std::vector<WatchedProcess> ended;
  {
    auto& left = TheLeft();
    std::lock_guard lock(left.mutex);
    for (auto at = left.processes.begin(); at != left.processes.end();) {
      if (HasEnded(*at)) {
        ended.push_back(std::move(*at));
        at = left.processes.erase(at);
      } else {
        ++at;
      }
    }
  }
  for (const WatchedProcess& process : ended) process.ended(process.pid);
}

[[noreturn]] void Watch() {
  ::pthread_setname_np(::pthread_self(), "kvl-watch");
  auto& left = TheLeft();
  std::vector<pollfd> watched;
  while (true) {
    watched.assign(1, {left.changed.Get(), POLLIN, 0});
    {
      std::lock_guard lock(left.mutex);
      for (const WatchedProcess& process : left.processes) watched.push_back({process.news.Get(), POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;
    std::uint64_t changes;
    [[maybe_unused]] auto n = ::read(left.changed.Get(), &changes, sizeof changes);
    SweepEnded();
  }
}

// False when a child of the same id is watched already.
bool Add(WatchedProcess process) {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      std::thread(Watch).detach();
    } catch (const std::system_error&) {
      // Without a watcher, what is left running is still ended and reaped at this process's end.
    }
  });
  {
    auto& left = TheLeft();
    std::lock_guard lock(left.mutex);
    if (!process.supervisor && std::any_of(left.processes.begin(), left.processes.end(),
                                           [&](const WatchedProcess& other) { return other.pid == process.pid; })) {
      return false;
    }
    left.processes.push_back(std::move(process));
  }
  SignalChanged();
  return true;
}

}  // namespace

void WatchSupervisor(FileDescriptor lifeline, FileDescriptor report, pid_t supervisor, WhenEnded ended) {
  Add({supervisor, std::move(report), std::move(lifeline), true, ended});
}

bool WatchChild(FileDescriptor process, pid_t child, WhenEnded ended) {
  return Add({child, std::move(process), FileDescriptor(), false, ended});
}

bool IsWatchedChild(pid_t pid) {
  auto& left = TheLeft();
  std::lock_guard lock(left.mutex);
  return std::any_of(left.processes.begin(), left.processes.end(),
                     [&](const WatchedProcess& process) { return !process.supervisor && process.pid == pid; });
}

std::vector<pid_t> CloseWatchedLifelines(long long deadline) {
  std::vector<WatchedProcess> supervisors;
  {
    auto& left = TheLeft();
    std::lock_guard lock(left.mutex);
    for (auto at = left.processes.begin(); at != left.processes.end();) {
      if (at->supervisor) {
        supervisors.push_back(std::move(*at));
        at = left.processes.erase(at);
      } else {
        ++at;
      }
    }
  }
  SignalChanged();
  std::vector<pid_t> pids;
  for (WatchedProcess& supervisor : supervisors) {
    CloseLifeline(supervisor.lifeline, deadline);
    pids.push_back(supervisor.pid);
  }
  return pids;
}

}  // namespace Kelvarin::Platform
