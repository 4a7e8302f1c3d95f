#pragma once
// What a test sees of a process by its id: whether it has ended or is gone, and its parent.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace Kelvarin::Testing {

// Ended and reaped: its /proc entry is gone (a zombie still has one).
inline bool ProcessGone(pid_t pid) {
  std::error_code error;
  return !std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

// Gone, or ended and waiting for its parent to reap it (a zombie).
inline bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The parent process id in /proc/<pid>/stat, or -1 once the process is gone.
inline pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) state ppid ...": the name may hold anything, so the last ")" ends it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  char state = 0;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// Forks a stand-in process (of a runner, say) that is killed when this one ends, also when a
// failed assertion ends a test before it could end the stand-in itself.
inline pid_t ForkEndingWithThisProcess() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0 && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) ::_exit(1);
  return pid;
}

}  // namespace Kelvarin::Testing
