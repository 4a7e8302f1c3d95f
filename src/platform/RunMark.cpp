#include "platform/RunMark.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/Files.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/Text.h"

extern char** environ;

namespace Kelvarin::Platform {
namespace {

// An environment is read up to this size: far beyond what a program is given.
constexpr std::size_t kLongestEnvironment = 16u << 20;
// How long one reader looks again at processes between two programs, all of them together.
constexpr long long kExecLooksMilliseconds = 1000;

struct RunName {
  std::mutex mutex;
  std::string text;
};

RunName& TheRunName() {
  static auto* name = new RunName;  // outlives every static destructor
  return *name;
}

// What could not be looked at while looking for leftovers: the first "<what>: <the system's
// text>", so that a look that could not judge every process is never taken for a whole one.
class Unlooked {
 public:
  void Tell(const std::string& what, int error) {
    if (text_.empty()) text_ = FromUtf8(what) + L": " + ErrorText(error);
  }
  const std::wstring& Text() const { return text_; }

 private:
  std::wstring text_;
};

// Read anew each time: a forked process is another runner. Without its start time or its
// namespace (no /proc of its own namespace, or one that could not be read: `unread`, when asked
// for, then names the file and the system's text), a runner names neither.
RunMark ThisRunner(std::string* unread = nullptr) {
  RunMark mark;
  mark.runner = ::getpid();
  const auto tell = [&](const std::string& file, int error) {
    if (unread != nullptr && error != 0) *unread = file + ": " + ToUtf8(ErrorText(error));
  };
  int error = 0;
  const int proc = OpenOwnProc(&error);
  if (proc < 0) {
    // Error 0: a /proc of another PID namespace, whose processes judge none of this one's.
    if (unread != nullptr) *unread = error == 0 ? "/proc: it shows another PID namespace's processes" : "";
    tell("/proc", error);
    return mark;
  }
  ProcessStatus status;
  error = ReadProcessStatusOf(proc, mark.runner, status);
  ::close(proc);
  if (error != 0) {
    tell("/proc/" + std::to_string(mark.runner) + "/stat", error);
    return mark;
  }
  struct stat space {};
  if (::stat("/proc/self/ns/pid", &space) != 0) {
    tell("/proc/self/ns/pid", errno);
    return mark;
  }
  mark.runnerStart = status.startTime;
  mark.pidNamespace = space.st_ino;
  return mark;
}

// What tells one program of a process from the next (ProcessStatus::codeEnd); absent once it is
// gone, ending or ended, or for a kernel thread: no program will show there. A status that could
// not be read fails the look: the process may be between two programs.
ProgramLookup ProgramOf(pid_t pid) {
  ProcessStatus status;
  const int read = ReadProcessStatusOf(pid, status);
  if (read != 0 && read != ESRCH) return ProgramLookup::Failed(read);
  if (read == ESRCH || status.kernelThread || IsEndingOrEnded(status)) return ProgramLookup::Absent();
  return ProgramLookup::Found(status.codeEnd);
}

// Digits at the front of `text`, taken off it.
bool TakeNumber(std::string_view& text, unsigned long long& result) {
  std::size_t digits = 0;
  result = 0;
  while (digits < text.size() && digits < 20 && text[digits] >= '0' && text[digits] <= '9') {
    result = result * 10 + static_cast<unsigned long long>(text[digits++] - '0');
  }
  text.remove_prefix(digits);
  return digits > 0;
}

bool TakeWord(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

bool ParseMark(std::string_view value, RunMark& mark) {
  unsigned long long runner = 0;
  if (!TakeWord(value, "runner=") || !TakeNumber(value, runner)) return false;
  mark.runner = static_cast<pid_t>(runner);
  mark.runnerStart.reset();
  mark.pidNamespace.reset();
  if (TakeWord(value, ".")) {
    unsigned long long start = 0, space = 0;
    if (!TakeNumber(value, start)) return false;
    mark.runnerStart = start;
    // Without a namespace: the earlier build's mark.
    if (TakeWord(value, " pidns=")) {
      if (!TakeNumber(value, space)) return false;
      mark.pidNamespace = space;
    }
  }
  if (!value.empty() && !TakeWord(value, " ")) return false;
  mark.run = std::string(value);
  return true;
}

// The system's word that a process is gone, from a look at its files below /proc.
bool SaysGone(int error) { return error == ENOENT || error == ESRCH; }

// The entry `path` below the open /proc folder `proc` (a process's folder or a file of it), as
// fstatat shows it: absent once its process is gone; failed with the errno otherwise, which tells
// nothing of the process.
Lookup<struct stat, int> ProcessEntry(int proc, const std::string& path) {
  struct stat entry {};
  if (::fstatat(proc, path.c_str(), &entry, 0) == 0) return Lookup<struct stat, int>::Found(entry);
  const int error = errno;
  return SaysGone(error) ? Lookup<struct stat, int>::Absent() : Lookup<struct stat, int>::Failed(error);
}

// A runner of `self`'s namespace that is gone there. A mark that does not say when its runner
// started never names one, nor does one of another namespace. The earlier build's mark names no
// namespace: that build judged its runner in its reader's own, and so it is judged here, for a
// process of this namespace alone (a runner's programs live in its namespace); one whose
// namespace cannot be read is judged in none, and told. A runner whose state cannot be read is
// none: what it left may be of a runner that runs.
bool NamesGoneRunner(int proc, pid_t pid, const RunMark& mark, const RunMark& self, Unlooked& unlooked) {
  if (!mark.runnerStart) return false;
  bool ofThisNamespace = mark.pidNamespace == self.pidNamespace;
  if (IsEarlierBuildsMark(mark)) {
    const std::string path = std::to_string(pid) + "/ns/pid";
    const Lookup<struct stat, int> space = ProcessEntry(proc, path);
    if (space.IsFailed()) unlooked.Tell("/proc/" + path, space.Failure());
    ofThisNamespace = space.IsFound() && space.Value().st_ino == self.pidNamespace;
  }
  if (!ofThisNamespace) return false;
  int error = 0;
  switch (ProcessLiveness(mark.runner, *mark.runnerStart, error)) {
    case Liveness::Gone: return true;
    case Liveness::Runs: return false;
    case Liveness::Unknown: break;
  }
  unlooked.Tell("/proc/" + std::to_string(mark.runner) + "/stat", error != 0 ? error : ESRCH);
  return false;
}

// Whether the process runs the runner's program: its file, also one deleted since (a runner of
// the build before an upgrade). Absent once the process is gone; failed with the errno of a link
// that could not be read (another user's process, to a process that may not look into it), which
// tells nothing of what it runs.
Lookup<bool, int> RunsRunnerProgram(int proc, pid_t pid) {
  char target[4096];
  const std::string link = std::to_string(pid) + "/exe";
  const ssize_t length = ::readlinkat(proc, link.c_str(), target, sizeof target);
  if (length < 0) {
    const int error = errno;
    return SaysGone(error) ? Lookup<bool, int>::Absent() : Lookup<bool, int>::Failed(error);
  }
  if (static_cast<std::size_t>(length) == sizeof target) return Lookup<bool, int>::Failed(ENAMETOOLONG);
  std::string_view path(target, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
  return Lookup<bool, int>::Found(path.substr(path.rfind('/') + 1) == kRunnerProgram);
}

// Adds `pid` and the processes it was started from, up to the first, by `parents`.
void AddLineOf(pid_t pid, const std::unordered_map<pid_t, pid_t>& parents, std::unordered_set<pid_t>& line) {
  for (std::size_t steps = 0; pid > 0 && steps < 4096 && line.insert(pid).second; ++steps) {
    const auto parent = parents.find(pid);
    if (parent == parents.end()) break;
    pid = parent->second;
  }
}

// A process left by a gone runner, reached through a descriptor opened before its mark was read,
// or why none could be opened (no descriptor left: it is reported with the reason).
struct Leftover {
  pid_t pid;
  unsigned long long startTime;
  FileDescriptor process;
  RunMark mark;
  int openError;
};

// One look at every process of this namespace for what FindWhatGoneRunnersLeft finds; what could
// not be looked at is told to `unlooked`.
std::vector<Leftover> LookForLeftovers(const RunFilter& isOfJob, const RunMark& self, RunMarkReader& reader,
                                       Unlooked& unlooked) {
  std::unordered_map<pid_t, pid_t> parents;
  std::vector<pid_t> runners{::getpid()};  // this one, and the runners that forgot an inherited mark
  // The processes that may be runners whose program could not be read, and why.
  std::vector<std::pair<pid_t, int>> unjudged;
  std::vector<Leftover> found;
  const int listing = ForEachProcess([&](int proc, pid_t pid) {
    ProcessStatus status;
    const int read = ReadProcessStatusOf(proc, pid, status);
    if (read != 0 && read != ESRCH) unlooked.Tell("/proc/" + std::to_string(pid) + "/stat", read);
    if (read != 0 || status.kernelThread) return;
    parents.emplace(pid, status.parent);
    if (pid == ::getpid()) return;
    FileDescriptor process(OpenProcessDescriptor(pid));
    const int openError = process.IsOpen() ? 0 : errno;
    if (openError == ESRCH) return;
    RunMark mark;
    int error = 0;
    std::string unread;
    const MarkReading reading = reader.Read(pid, mark, error, &unread);
    // Another user's process keeps its environment to itself, and is none of this runner's job's;
    // any other process whose mark could not be read may be.
    if (reading == MarkReading::Unreadable && error != EACCES && error != EPERM) unlooked.Tell(unread, error);
    // A runner forgets the mark it inherited: a process whose mark reads empty, or cannot be read,
    // is one when it runs the runner's program, and may be one when that cannot be read.
    if (reading == MarkReading::Forgotten || reading == MarkReading::Unreadable) {
      const Lookup<bool, int> runner = RunsRunnerProgram(proc, pid);
      if (runner.IsFailed()) unjudged.emplace_back(pid, runner.Failure());
      if (runner.IsFound() && runner.Value()) runners.push_back(pid);
    }
    if (reading != MarkReading::Found) return;
    // The user it runs as (the owner of its folder) may decide which job its mark names: one that
    // cannot be read leaves it unjudged.
    const std::string folder = std::to_string(pid);
    const Lookup<struct stat, int> owner = ProcessEntry(proc, folder);
    if (owner.IsFailed()) unlooked.Tell("/proc/" + folder, owner.Failure());
    if (!owner.IsFound() || !isOfJob(mark, owner.Value().st_uid) || !NamesGoneRunner(proc, pid, mark, self, unlooked)) {
      return;
    }
    // What was read is of the descriptor's process while that one has not ended: until it is
    // reaped, no other process takes its id.
    if (process.IsOpen() && HasProcessEnded(process.Get())) return;
    found.push_back({pid, status.startTime, std::move(process), std::move(mark), openError});
  });
  if (listing != 0) unlooked.Tell("/proc", listing);
  // Ending what a runner that runs was started from would end what waits for it.
  std::unordered_set<pid_t> spared;
  for (const pid_t runner : runners) AddLineOf(runner, parents, spared);
  std::erase_if(found, [&](const Leftover& left) { return spared.contains(left.pid); });
  // So may ending what a process whose program could not be read was started from: it is spared
  // too, and told where that spares one found (elsewhere the look missed nothing: the processes of
  // other users, whose programs a runner that is not root cannot read, are many).
  for (const auto& [pid, error] : unjudged) {
    std::unordered_set<pid_t> line;
    AddLineOf(pid, parents, line);
    if (std::erase_if(found, [&](const Leftover& left) { return line.contains(left.pid); }) != 0) {
      unlooked.Tell("/proc/" + std::to_string(pid) + "/exe", error);
    }
  }
  return found;
}

}  // namespace

std::string MarkValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string value;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        std::strchr("_-.,:/+#$~", c) != nullptr) {
      if (byte != 0) {
        value += c;
        continue;
      }
    }
    value += '%';
    value += kHex[byte >> 4];
    value += kHex[byte & 0xF];
  }
  return value;
}

std::string MarkText(std::string_view value) {
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  std::string text;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '%' && at + 2 < value.size() && digit(value[at + 1]) >= 0 && digit(value[at + 2]) >= 0) {
      text += static_cast<char>(digit(value[at + 1]) * 16 + digit(value[at + 2]));
      at += 2;
    } else {
      text += value[at];
    }
  }
  return text;
}

void SetRunName(std::string_view run) {
  auto& name = TheRunName();
  std::lock_guard lock(name.mutex);
  name.text = std::string(run.substr(0, run.find('\0')));
}

std::string RunMarkEntry() {
  const RunMark runner = ThisRunner();
  std::string entry = std::string(kRunMarkVariable) + "=runner=" + std::to_string(runner.runner);
  if (runner.runnerStart) {
    entry += "." + std::to_string(*runner.runnerStart) + " pidns=" + std::to_string(*runner.pidNamespace);
  }
  auto& name = TheRunName();
  std::lock_guard lock(name.mutex);
  if (!name.text.empty()) entry += " " + name.text;
  return entry;
}

void ForgetInheritedRunMark() {
  // The environment strings this process was started with are what others read of it: the
  // mark's value is wiped where it stands.
  const std::size_t nameLength = std::strlen(kRunMarkVariable);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kRunMarkVariable, nameLength) == 0 && (*entry)[nameLength] == '=') {
      char* value = *entry + nameLength + 1;
      std::memset(value, 0, std::strlen(value));
    }
  }
}

RunMarkReader::RunMarkReader() : RunMarkReader(kExecLooksMilliseconds, {}) {}

RunMarkReader::RunMarkReader(long long execLooksMilliseconds, ProgramReader programOf)
    : execLooksLeft_(execLooksMilliseconds),
      programOf_(programOf ? std::move(programOf) : ProgramReader(ProgramOf)) {}

MarkReading RunMarkReader::Read(pid_t pid, RunMark& mark, int& error, std::string* unread) {
  std::string failed;  // the file whose read failed
  const auto fails = [&](int why, const char* file) {
    error = why;
    failed = "/proc/" + std::to_string(pid) + "/" + file;
  };
  std::string environment = ReadProcessFile(pid, "environ", kLongestEnvironment, error, &failed);
  // A process that starts a new program shows no environment from the moment its old memory goes
  // until the new program has been given one. An empty one is the program's own only when one
  // program, loaded, ran from before the read until after it. One still between two programs once
  // the looks are spent could not be read: taken for one without a mark, a gone runner's leftover
  // starting a program would be passed by unsaid. Only the looks are spent from the limit: time
  // spent elsewhere (the rest of a slow scan, an ending's wait) is no look at this process. A look
  // at its program that fails leaves an empty environment unread.
  if (error == 0 && environment.empty()) {
    const long long looksBegan = MonotonicMilliseconds();
    while (error == 0 && environment.empty()) {
      // A look at its program is one at its state.
      const ProgramLookup before = programOf_(pid);
      if (before.IsFailed()) fails(before.Failure(), "stat");
      if (!before.IsFound()) break;
      environment = ReadProcessFile(pid, "environ", kLongestEnvironment, error, &failed);
      if (before.Value() != 0) {
        const ProgramLookup after = programOf_(pid);
        if (after.IsFound() && after.Value() == before.Value()) break;
        if (after.IsFailed() && error == 0 && environment.empty()) fails(after.Failure(), "stat");
      }
      if (!environment.empty() || error != 0) break;
      if (MonotonicMilliseconds() - looksBegan >= execLooksLeft_) {
        fails(EAGAIN, "environ");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    execLooksLeft_ -= std::min(execLooksLeft_, MonotonicMilliseconds() - looksBegan);
  }
  if (error != 0) {
    if (unread != nullptr) *unread = failed;
    return SaysGone(error) ? MarkReading::Missing : MarkReading::Unreadable;
  }
  const std::string name = std::string(kRunMarkVariable) + "=";
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    const std::string_view entry(environment.data() + at, end - at);
    if (entry.starts_with(name)) {
      if (entry.size() == name.size()) return MarkReading::Forgotten;
      return ParseMark(entry.substr(name.size()), mark) ? MarkReading::Found : MarkReading::Missing;
    }
    at = end + 1;
  }
  return MarkReading::Missing;
}

bool IsThisProcess(const RunMark& mark) {
  const RunMark self = ThisRunner();
  return mark.runner == self.runner && mark.runnerStart == self.runnerStart && mark.pidNamespace == self.pidNamespace;
}

namespace {

// This runner's mark, by which others are judged; none, with why in `unlooked` when asked for, when
// there is no /proc of its own namespace to judge others by, or it could not be read.
std::optional<RunMark> JudgingRunner(std::wstring* unlooked) {
  std::string unread;
  RunMark self = ThisRunner(&unread);
  if (self.runnerStart) return self;
  if (unlooked != nullptr) *unlooked = FromUtf8(unread);
  return std::nullopt;
}

}  // namespace

std::vector<LeftProcess> FindWhatGoneRunnersLeft(const RunFilter& isOfJob, std::wstring* unlooked) {
  const std::optional<RunMark> judging = JudgingRunner(unlooked);
  if (!judging) return {};
  const RunMark& self = *judging;
  Unlooked notLooked;
  RunMarkReader reader;
  std::vector<LeftProcess> found;
  for (Leftover& left : LookForLeftovers(isOfJob, self, reader, notLooked)) {
    found.push_back({left.pid, CommandLineOf(left.pid), std::move(left.mark), 0});
  }
  if (unlooked != nullptr) *unlooked = notLooked.Text();
  return found;
}

std::vector<LeftProcess> EndWhatGoneRunnersLeft(const RunFilter& isOfJob, std::wstring* unlooked) {
  const std::optional<RunMark> judging = JudgingRunner(unlooked);
  if (!judging) return {};
  const RunMark& self = *judging;
  Unlooked notLooked;
  // What was found, in the order found; told once it was seen to end (error 0) or given up.
  struct Found {
    LeftProcess left;
    unsigned long long startTime;
    bool told;
  };
  std::vector<Found> found;
  const auto entry = [&](pid_t pid, unsigned long long startTime) {
    return std::find_if(found.begin(), found.end(),
                        [&](const Found& one) { return one.left.pid == pid && one.startTime == startTime; });
  };
  const auto tell = [&](pid_t pid, unsigned long long startTime, int error) {
    const auto one = entry(pid, startTime);
    one->left.error = error;
    one->told = true;
  };
  RunMarkReader reader;
  EndRoundByRound(
      [&](const auto& waitedFor, const auto& end) {
        for (Leftover& left : LookForLeftovers(isOfJob, self, reader, notLooked)) {
          if (waitedFor(left.pid, left.startTime)) continue;
          // Its command line while it runs.
          if (entry(left.pid, left.startTime) == found.end()) {
            found.push_back({{left.pid, CommandLineOf(left.pid), std::move(left.mark), 0}, left.startTime, false});
          }
          end(left.pid, left.startTime, left.process.Release(), left.openError);
        }
      },
      [&](pid_t pid, unsigned long long startTime, int) { tell(pid, startTime, 0); },
      [&](pid_t pid, unsigned long long startTime, int error) { tell(pid, startTime, error); }, EndingDeadline());
  if (unlooked != nullptr) *unlooked = notLooked.Text();
  // Every one is told but one whose signal was refused as it ended by itself.
  std::vector<LeftProcess> told;
  for (Found& one : found) {
    if (one.told) told.push_back(std::move(one.left));
  }
  return told;
}

}  // namespace Kelvarin::Platform
