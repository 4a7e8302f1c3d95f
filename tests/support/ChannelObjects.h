#pragma once
// The shared-memory channel objects a process created that still exist: what a run left behind.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Kelvarin::Testing {

inline std::vector<std::string> ChannelObjectsOf(pid_t process) {
  std::vector<std::string> found;
  const std::string id = "_" + std::to_string(process) + "_";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("sem.")) name.erase(0, 4);
    for (const std::string prefix : {"ThreadManagementChannel", "KvOdbcShmThreadEvent"}) {
      if (name.starts_with(prefix + id)) found.push_back(entry.path().filename().string());
    }
  }
  return found;
}

}  // namespace Kelvarin::Testing
