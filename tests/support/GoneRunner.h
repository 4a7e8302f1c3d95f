#pragma once
// What a runner that is gone left, made by a test: the mark of a runner that has ended, and a
// process that carries a mark of the test's choosing.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "tests/support/FileText.h"
#include "tests/support/ProcessState.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin::Testing {

// "runner=PID.START" of a process that has ended and been reaped: a runner that is gone.
inline std::string GoneRunner() {
  const pid_t pid = ForkEndingWithThisProcess();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int number = 3; number <= 22; ++number) fields >> field;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return "runner=" + std::to_string(pid) + "." + field;
}

// A child of this process whose environment holds `entry` ("NAME=value") alone, once it runs
// `sleep` under the name `name` (its command line then reads "NAME 300"); it ends with this one,
// and stays a zombie once killed until it is waited for.
inline pid_t ProcessWithEntry(const std::string& entry, const std::string& name = "sleep") {
  const pid_t pid = ForkEndingWithThisProcess();
  if (pid == 0) {
    char* const arguments[] = {const_cast<char*>(name.c_str()), const_cast<char*>("300"), nullptr};
    char* const environment[] = {const_cast<char*>(entry.c_str()), nullptr};
    ::execve("/bin/sleep", arguments, environment);
    ::_exit(127);
  }
  WaitFor([&] { return FileText("/proc/" + std::to_string(pid) + "/cmdline").starts_with(name + '\0'); });
  return pid;
}

}  // namespace Kelvarin::Testing
