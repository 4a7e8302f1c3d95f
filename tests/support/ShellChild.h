#pragma once
// Child processes of the process tests: a shell running a script, and the process ids that
// scripts write into a file, one a line.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/FileText.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {

inline std::unique_ptr<Platform::ChildProcess> Shell(const std::string& script, Platform::SpawnOptions options = {}) {
  options.arguments = {"/bin/sh", "-c", script};
  int error = 0;
  auto child = Platform::ChildProcess::Spawn(options, error);
  EXPECT_NE(child, nullptr) << "spawn failed: " << error;
  return child;
}

// The ids written into the file, once `count` of them are there; none when they never are.
inline std::vector<pid_t> WaitForPids(const std::filesystem::path& path, std::size_t count) {
  std::vector<pid_t> pids;
  const bool written = WaitFor([&] {
    pids.clear();
    std::istringstream lines(FileText(path));
    for (std::string line; std::getline(lines, line);) pids.push_back(static_cast<pid_t>(std::stoi(line)));
    return pids.size() >= count;
  }, std::chrono::minutes(2));
  return written ? pids : std::vector<pid_t>{};
}

}  // namespace Kelvarin::Testing
