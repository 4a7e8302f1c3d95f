#include "platform/RunMark.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Process.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"

namespace Kelvarin::Platform {
namespace {

// An environment is read up to this size: far beyond what a program is given.
constexpr std::size_t kLongestEnvironment = 16u << 20;
constexpr std::chrono::seconds kEndingLimit{60};

struct RunName {
  std::mutex mutex;
  std::string text;
};

RunName& TheRunName() {
  static auto* name = new RunName;  // outlives every static destructor
  return *name;
}

// Read anew each time: a forked process is another runner.
RunMark ThisRunner() {
  RunMark mark;
  mark.runner = ::getpid();
  ProcessStatus status;
  if (ReadProcessStatus(mark.runner, status)) mark.runnerStart = status.startTime;
  return mark;
}

constexpr int kLooksDuringExec = 1000;

// Neither environment nor arguments, while it runs: the process is between its old program and
// its new one.
bool IsInExec(pid_t pid) {
  int error = 0;
  ProcessStatus status;
  return ReadProcessFile(pid, "cmdline", 1, error).empty() && error == 0 && ReadProcessStatus(pid, status) &&
         !IsEndingOrEnded(status);
}

bool ParseMark(std::string_view value, RunMark& mark) {
  constexpr std::string_view kRunner = "runner=";
  if (!value.starts_with(kRunner)) return false;
  value.remove_prefix(kRunner.size());
  const auto number = [&](unsigned long long& result) {
    std::size_t digits = 0;
    result = 0;
    while (digits < value.size() && digits < 20 && value[digits] >= '0' && value[digits] <= '9') {
      result = result * 10 + static_cast<unsigned long long>(value[digits++] - '0');
    }
    value.remove_prefix(digits);
    return digits > 0;
  };
  unsigned long long runner = 0;
  if (!number(runner) || !value.starts_with('.')) return false;
  value.remove_prefix(1);
  if (!number(mark.runnerStart)) return false;
  mark.runner = static_cast<pid_t>(runner);
  if (!value.empty() && !value.starts_with(' ')) return false;
  mark.run = std::string(value.substr(value.empty() ? 0 : 1));
  return true;
}

bool IsOfJob(const RunMark& mark, std::string_view job) {
  return mark.run == job ||
         (mark.run.size() > job.size() && mark.run.ends_with(job) && mark.run[mark.run.size() - job.size() - 1] == ' ');
}

// Waits until each process is gone, or the limit has passed.
void WaitUntilEnded(const std::vector<FileDescriptor>& processes) {
  const auto end = std::chrono::steady_clock::now() + kEndingLimit;
  for (const FileDescriptor& process : processes) {
    pollfd ended{process.Get(), POLLIN, 0};
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&ended, 1, static_cast<int>(left.count())) >= 0 || errno != EINTR) break;
    }
  }
}

}  // namespace

void SetRunName(std::string_view run) {
  auto& name = TheRunName();
  std::lock_guard lock(name.mutex);
  name.text = std::string(run.substr(0, run.find('\0')));
}

std::string RunMarkEntry() {
  const RunMark runner = ThisRunner();
  std::string entry = std::string(kRunMarkVariable) + "=runner=" + std::to_string(runner.runner) + "." +
                      std::to_string(runner.runnerStart);
  auto& name = TheRunName();
  std::lock_guard lock(name.mutex);
  if (!name.text.empty()) entry += " " + name.text;
  return entry;
}

MarkReading ReadRunMark(pid_t pid, RunMark& mark, int& error) {
  std::string environment = ReadProcessFile(pid, "environ", kLongestEnvironment, error);
  // In the middle of exec a process shows neither its environment nor its arguments for a moment.
  for (int look = 0; error == 0 && environment.empty() && look < kLooksDuringExec && IsInExec(pid); ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    environment = ReadProcessFile(pid, "environ", kLongestEnvironment, error);
  }
  if (error != 0) return error == ENOENT || error == ESRCH ? MarkReading::Missing : MarkReading::Unreadable;
  const std::string name = std::string(kRunMarkVariable) + "=";
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    const std::string_view entry(environment.data() + at, end - at);
    if (entry.starts_with(name)) return ParseMark(entry.substr(name.size()), mark) ? MarkReading::Found : MarkReading::Missing;
    at = end + 1;
  }
  return MarkReading::Missing;
}

bool IsThisProcess(const RunMark& mark) {
  const RunMark self = ThisRunner();
  return mark.runner == self.runner && mark.runnerStart == self.runnerStart;
}

std::vector<LeftProcess> EndWhatGoneRunnersLeft(std::string_view job) {
  std::vector<LeftProcess> found;
  for (bool killedSome = true; killedSome;) {
    killedSome = false;
    std::vector<FileDescriptor> ending;
    ForEachProcess([&](int, pid_t pid) {
      RunMark mark;
      int error = 0;
      if (ReadRunMark(pid, mark, error) != MarkReading::Found || !IsOfJob(mark, job)) return;
      if (ProcessRuns(mark.runner, mark.runnerStart)) return;
      FileDescriptor process(OpenProcessDescriptor(pid));
      if (!process.IsOpen()) return;
      // The id may have passed to another process since it was read: the descriptor's process is
      // the one whose mark is read now.
      RunMark again;
      if (ReadRunMark(pid, again, error) != MarkReading::Found || again != mark) return;
      LeftProcess left{pid, CommandLineOf(pid), mark, 0};
      if (SignalProcess(process.Get(), SIGKILL) == 0) {
        killedSome = true;
        ending.push_back(std::move(process));
      } else if (errno == ESRCH) {
        return;
      } else {
        left.error = errno;
      }
      const bool known = std::any_of(found.begin(), found.end(), [&](const LeftProcess& other) {
        return other.pid == pid && other.mark == mark;
      });
      if (!known) found.push_back(std::move(left));
    });
    WaitUntilEnded(ending);
  }
  return found;
}

}  // namespace Kelvarin::Platform
