#pragma once
// What /proc tells of a process: its parent, and whether it has ended (gone, or a zombie whose
// parent has not reaped it yet).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace Kelvarin::Testing {

struct ProcessStatus {
  char state = 0;  // 0 when the process is gone
  pid_t parent = 0;
};

inline ProcessStatus ReadProcessStatus(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');  // the name may hold anything
  if (nameEnd == std::string::npos) return {};
  std::istringstream rest(line.substr(nameEnd + 1));
  ProcessStatus status;
  rest >> status.state >> status.parent;
  return status;
}

// Gone, or a zombie with none of its threads left: the leader of a process with threads turns
// zombie while its other threads may still be ending, with its files (its sockets) still open.
inline bool HasEnded(pid_t process) {
  const char state = ReadProcessStatus(process).state;
  if (state == 0) return true;
  if (state != 'Z') return false;
  std::error_code error;
  const auto threads = std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error);
  return error || std::distance(threads, std::filesystem::directory_iterator()) <= 1;
}

// True once the process has ended, false when it still runs after `milliseconds`.
inline bool EndsWithin(pid_t process, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!HasEnded(process)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace Kelvarin::Testing
