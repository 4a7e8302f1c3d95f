#pragma once
// The processes that carry a mark in their environment: a mark given to one child is inherited by
// every process it starts, wherever that process has moved in the process tree since.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/ProcessState.h"

namespace Kelvarin::Testing {

// The processes whose environment holds `entry` ("NAME=value"); ended ones (zombies included)
// have no environment left and are not listed.
inline std::vector<pid_t> ProcessesWithEnvironmentEntry(const std::string& entry) {
  return ProcessesWhere([&](pid_t pid) {
    const std::string environment = FileText("/proc/" + std::to_string(pid) + "/environ");
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t end = std::min(environment.find('\0', at), environment.size());
      if (environment.compare(at, end - at, entry) == 0) return true;
      at = end + 1;
    }
    return false;
  });
}

// True once no such process is left, false when some still run after `milliseconds`.
inline bool NoProcessLeftWith(const std::string& entry, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!ProcessesWithEnvironmentEntry(entry).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace Kelvarin::Testing
