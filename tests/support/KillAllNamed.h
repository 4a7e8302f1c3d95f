#pragma once
// A kill of every process named as a program, as killall and pkill -x do it, kept to the
// processes of one test: tests run side by side, each with runners of the same name.

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/ProcessState.h"

namespace Kelvarin::Testing {

// The kernel keeps the first 15 characters of a program's name; for a longer name, the first word
// of the command line must name it too (killall's rule). A process that renamed itself is passed
// by, as killall passes it by.
inline bool IsNamed(pid_t pid, const std::string& name) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::string comm = FileText(folder + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  if (comm != name.substr(0, 15)) return false;
  if (name.size() < 15) return true;
  const std::string arguments = FileText(folder + "/cmdline");
  const std::string first = arguments.substr(0, arguments.find('\0'));
  return std::filesystem::path(first).filename() == name;
}

// SIGKILL to every process named `name` among those `among` picks, all found first and then
// killed, as killall does, together (KillTogether); the ids of those killed.
inline std::vector<pid_t> KillAllNamed(const std::string& name, const std::function<bool(pid_t)>& among) {
  const std::vector<pid_t> named = ProcessesWhere([&](pid_t pid) { return IsNamed(pid, name) && among(pid); });
  KillTogether(named);
  return named;
}

}  // namespace Kelvarin::Testing
