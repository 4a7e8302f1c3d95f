#pragma once
// What a test sees of a process by its id: whether it has ended, is gone or stopped, and its parent.

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Kelvarin::Testing {

// Ended and reaped: its /proc entry is gone (a zombie still has one).
inline bool ProcessGone(pid_t pid) {
  std::error_code error;
  return !std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

// Gone, or ended and waiting for its parent to reap it (a zombie). A process whose first thread
// ended while others run on has not ended, whatever its state says.
inline bool ProcessEnded(pid_t pid) {
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return errno == ESRCH;
  pollfd ended{process, POLLIN, 0};
  const bool hasEnded = ::poll(&ended, 1, 0) == 1;
  ::close(process);
  return hasEnded;
}

// The state letter and the parent process id in /proc/<pid>/stat; {0, -1} once the process is gone.
inline std::pair<char, pid_t> StateAndParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) state ppid ...": the name may hold anything, so the last ")" ends it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return {0, -1};
  std::istringstream fields(line.substr(close + 2));
  char state = 0;
  pid_t parent = -1;
  fields >> state >> parent;
  return {state, parent};
}

// The parent process id in /proc/<pid>/stat, or -1 once the process is gone.
inline pid_t ParentOf(pid_t pid) { return StateAndParentOf(pid).second; }

// Stopped by a signal (SIGSTOP) until a SIGCONT lets it go on.
inline bool ProcessStopped(pid_t pid) { return StateAndParentOf(pid).first == 'T'; }

// The processes of this PID namespace that `picked(pid)` says, ended ones (zombies) among them.
inline std::vector<pid_t> ProcessesWhere(const std::function<bool(pid_t)>& picked) {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = item.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stoi(name));
    if (picked(pid)) pids.push_back(pid);
  }
  return pids;
}

// The children of this process, ended ones (zombies) among them.
inline std::vector<pid_t> ChildrenOfThisProcess() {
  return ProcessesWhere([](pid_t pid) { return ParentOf(pid) == ::getpid(); });
}

// SIGKILL to each process, all stopped first (SIGSTOP), so that none of them sees another die
// before its own end: processes killed one after the other are otherwise killed at different times
// on a busy machine. Each is killed after its children among them: the end of a parent would wake
// a stopped child that is alone in a process group of its own (the kernel continues a stopped
// process group that is left without a parent outside it).
inline void KillTogether(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) ::kill(pid, SIGSTOP);
  std::vector<pid_t> left = pids;
  while (!left.empty()) {
    const auto parentOfNone = std::find_if(left.begin(), left.end(), [&](pid_t pid) {
      return std::none_of(left.begin(), left.end(), [&](pid_t other) { return ParentOf(other) == pid; });
    });
    const auto victim = parentOfNone != left.end() ? parentOfNone : left.begin();
    ::kill(*victim, SIGKILL);
    left.erase(victim);
  }
}

// Forks a stand-in process (of a runner, say) that is killed when this one ends, also when a
// failed assertion ends a test before it could end the stand-in itself.
inline pid_t ForkEndingWithThisProcess() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0 && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) ::_exit(1);
  return pid;
}

// Processes a test started that must not outlive it, however it ends: each is killed when the
// guard goes, through a descriptor taken when it was added (by then its id may be another's).
class EndedWithTheTest {
 public:
  EndedWithTheTest() = default;
  EndedWithTheTest(const EndedWithTheTest&) = delete;
  EndedWithTheTest& operator=(const EndedWithTheTest&) = delete;
  ~EndedWithTheTest() {
    for (const int process : processes_) {
      ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
      ::close(process);
    }
  }

  void Add(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
      const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      if (process >= 0) processes_.push_back(process);
    }
  }

 private:
  std::vector<int> processes_;
};

}  // namespace Kelvarin::Testing
