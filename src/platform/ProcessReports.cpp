#include "platform/ProcessReports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "platform/Files.h"
#include "platform/ProcessTree.h"
#include "platform/SystemMessage.h"
#include "platform/Text.h"

namespace Kelvarin::Platform {
namespace {

constexpr std::size_t kLongestCommandShown = 300;

struct Reporter {
  std::mutex mutex;
  std::function<void(const std::wstring&)> report;
};

Reporter& TheReporter() {
  static auto* reporter = new Reporter;  // outlives every static destructor
  return *reporter;
}

// To the reporter set, else to standard error.
void ReportText(const std::wstring& message) {
  auto& the = TheReporter();
  std::lock_guard lock(the.mutex);
  if (the.report) {
    the.report(message);
  } else {
    std::cerr << ToUtf8(message) << std::endl;
  }
}

std::string ReadFileUpTo(const std::string& path, std::size_t limit, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return {};
  }
  std::string content;
  char chunk[65536];
  while (content.size() < limit) {
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - content.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (error != 0) content.clear();
  return content;
}

}  // namespace

void SetUnendedProcessReporter(std::function<void(const std::wstring&)> reporter) {
  auto& the = TheReporter();
  std::lock_guard lock(the.mutex);
  the.report = std::move(reporter);
}

std::wstring EndingFailureText(int error) {
  if (error != kStillRunning) return TrimRight(FromUtf8(FormatSystemMessage(error)));
  // Whole seconds, unless a test set a limit that is not.
  const int limit = EndingLimitMilliseconds();
  return limit % 1000 == 0 ? Format(L"still running after %d s", limit / 1000) : Format(L"still running after %d ms", limit);
}

namespace {

// How a report names an ending: when it ran, and whether what it met came back to this process.
struct OccasionWords {
  const wchar_t* when;
  bool cameBack;
};

OccasionWords WordsOf(EndingOccasion occasion) {
  switch (occasion) {
    case EndingOccasion::RunEnd: return {L"when a program's run ended", false};
    case EndingOccasion::ProgramEnd: return {L"as this program ends", false};
    case EndingOccasion::SupervisorKilled: return {L"when the process that supervised it was killed", true};
    case EndingOccasion::ReturnedProcessEnded: return {L"when the process that started it ended", true};
  }
  return {L"", false};
}

}  // namespace

void ReportUnendedProcess(pid_t pid, int error, EndingOccasion occasion) {
  // The command line comes last: where a report is cut to the width of a row, only its end goes.
  const OccasionWords words = WordsOf(occasion);
  const wchar_t* what = words.cameBack ? L"Process %d came back to this program %s, and could not be ended: %s. It is "
                                         L"left running: %s"
                                       : L"Process %d could not be ended %s: %s. It is left running: %s";
  ReportText(Format(what, pid, words.when, EndingFailureText(error), CommandLineOf(pid)));
}

void ReportUnlookedProcesses(int error, EndingOccasion occasion) {
  const OccasionWords words = WordsOf(occasion);
  const wchar_t* what = words.cameBack ? L"Not every process that came back to this program %s could be looked at: %s. "
                                         L"One that could not be may be left running"
                                       : L"Not every process could be looked at %s: %s. One that could not be may be "
                                         L"left running";
  ReportText(Format(what, words.when, EndingFailureText(error)));
}

std::string ReadProcessFile(pid_t pid, const char* name, std::size_t limit, int& error, std::string* unread) {
  const std::string folder = "/proc/" + std::to_string(pid);
  const auto failed = [&](int why, const std::string& file) {
    error = why;
    if (unread != nullptr) *unread = file;
  };
  std::string content = ReadFileUpTo(folder + "/" + name, limit, error);
  if (error != 0) failed(error, folder + "/" + name);
  // The first thread's memory is gone: its file reads empty, or fails as if it had no process.
  if (!content.empty() || (error != 0 && error != ESRCH)) return content;
  // Only its state tells whether that thread has ended: one that cannot be read leaves the file
  // unread, unless the process is gone.
  ProcessStatus status;
  const int state = ReadProcessStatusOf(pid, status);
  if (state != 0 && state != ESRCH) failed(state, folder + "/stat");
  if (state != 0 || !IsEndingOrEnded(status)) return content;
  int unlooked = 0;  // why a thread could not be looked at
  std::string unlookedFile;
  std::error_code listing;
  std::filesystem::directory_iterator task(folder + "/task", listing);
  for (; !listing && task != std::filesystem::directory_iterator(); task.increment(listing)) {
    if (task->path().filename() == std::to_string(pid)) continue;
    int taskError = 0;
    std::string taskContent = ReadFileUpTo(task->path() / name, limit, taskError);
    if (!taskContent.empty()) {
      error = 0;
      return taskContent;
    }
    // A thread that has ended holds nothing; one that could not be read may hold it all.
    if (unlooked == 0 && taskError != ENOENT && taskError != ESRCH) {
      unlooked = taskError;
      unlookedFile = task->path() / name;
    }
  }
  if (listing && listing.value() != ENOENT) {
    unlooked = listing.value();
    unlookedFile = folder + "/task";
  }
  // Threads that could not all be looked at tell nothing of what the process holds.
  if (unlooked != 0) failed(unlooked, unlookedFile);
  return content;
}

std::wstring CommandLineOf(pid_t pid) {
  int error = 0;
  std::string arguments = ReadProcessFile(pid, "cmdline", kLongestCommandShown * 4 + 1, error);
  while (!arguments.empty() && arguments.back() == '\0') arguments.pop_back();
  std::replace(arguments.begin(), arguments.end(), '\0', ' ');
  if (arguments.empty() && error == 0) {
    // Between two programs, or ending, a process shows no arguments: its name stands in brackets.
    std::string name = ReadFileUpTo("/proc/" + std::to_string(pid) + "/comm", 64, error);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (!name.empty()) arguments = "[" + name + "]";
  }
  // Only a process that is gone shows nothing.
  if (error != 0 && error != ENOENT && error != ESRCH) {
    return L"(its command line could not be read: " + ErrorText(error) + L")";
  }
  // Any program may put anything into its arguments: a log line, an audit row and a terminal
  // show them the same way. Cut first, so that no written-out character is cut in two.
  const std::wstring command = FromUtf8(arguments);
  return command.size() > kLongestCommandShown
             ? EscapeControlCharacters(std::wstring_view(command).substr(0, kLongestCommandShown)) + L"..."
             : EscapeControlCharacters(command);
}

}  // namespace Kelvarin::Platform
