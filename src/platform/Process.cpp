#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/Environment.h"
#include "platform/Time.h"

namespace Kelvarin::Platform {
namespace {

std::string LookupValue(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

int OpenFor(const std::filesystem::path& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0644); }

// What a forked process needs to become the child, prepared before the fork: between fork and
// exec only async-signal-safe calls are made, and the supervising process (a fork of a process
// with threads that never calls exec) makes no others either.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* workingDirectory;  // empty: stay
  int streams[3];                // -1: keep this process's stream
  bool errorToOutput;
  bool pipes;                    // streams are pipes: no other descriptor is inherited
  const int* inherited;
  std::size_t inheritedCount;
  int errorPipe;                 // the reason exec failed goes here
};

[[noreturn]] void ChildExit(int errorPipe, int error) {
  while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// In the forked process: its own group, killed when `parent` goes, then the program.
[[noreturn]] void BecomeChild(const ChildSetup& setup, pid_t parent) {
  ::setpgid(0, 0);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildExit(setup.errorPipe, errno);
  if (::getppid() != parent) ChildExit(setup.errorPipe, ESRCH);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  const int* fds = setup.streams;
  if (fds[0] >= 0 && ::dup2(fds[0], 0) < 0) ChildExit(setup.errorPipe, errno);
  if (fds[1] >= 0 && ::dup2(fds[1], 1) < 0) ChildExit(setup.errorPipe, errno);
  if (setup.errorToOutput && fds[1] >= 0) {
    if (::dup2(1, 2) < 0) ChildExit(setup.errorPipe, errno);
  } else if (fds[2] >= 0 && ::dup2(fds[2], 2) < 0) {
    ChildExit(setup.errorPipe, errno);
  }
  if (setup.pipes) {
    // dup2 onto the same number keeps close-on-exec; every other descriptor closes at exec.
    for (int i = 0; i < 3; ++i) {
      if (fds[i] == i && ::fcntl(i, F_SETFD, 0) != 0) ChildExit(setup.errorPipe, errno);
    }
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  }
  for (std::size_t i = 0; i < setup.inheritedCount; ++i) {
    if (::fcntl(setup.inherited[i], F_SETFD, 0) != 0) ChildExit(setup.errorPipe, errno);
  }
  if (setup.workingDirectory[0] != '\0' && ::chdir(setup.workingDirectory) != 0) ChildExit(setup.errorPipe, errno);
  ::execve(setup.program, setup.argv, setup.envp);
  ChildExit(setup.errorPipe, errno);
}

// The supervising process's messages: the child's process id once it runs, then how it ended.
// Written at once, so that a reader never sees half a message.
struct SupervisorReport {
  std::int32_t kind;   // kChildStarted, or CLD_EXITED, CLD_KILLED, CLD_DUMPED
  std::int32_t value;  // the process id, the exit code or the signal
  // 1 when the child left nothing running: the supervising process ends right after this
  // message, so that its parent may wait for it at once.
  std::int32_t last;
};
constexpr std::int32_t kChildStarted = 0;

void SendReport(int fd, SupervisorReport report) {
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

SupervisorReport EndReport(int status) {
  if (WIFEXITED(status)) return {CLD_EXITED, WEXITSTATUS(status), 0};
  return {WCOREDUMP(status) ? CLD_DUMPED : CLD_KILLED, WTERMSIG(status), 0};
}


// True once the supervising process behind this report pipe has ended (its end is closed).
bool SupervisorGone(int reportPipe) {
  pollfd report{reportPipe, POLLIN, 0};
  return ::poll(&report, 1, 0) > 0 && (report.revents & POLLHUP) != 0;
}

// The parent process id in /proc/<name>/stat, or -1.
pid_t ParentInProc(int procFolder, const char* name) {
  char path[32];
  std::size_t length = 0;
  while (name[length] != '\0' && length < 20) {
    path[length] = name[length];
    ++length;
  }
  const char stat[] = "/stat";
  for (std::size_t i = 0; i < sizeof stat; ++i) path[length + i] = stat[i];
  const int fd = ::openat(procFolder, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  // "pid (name) state ppid ...": the name may hold anything, so the last ")" ends it.
  ssize_t at = n - 1;
  while (at >= 0 && text[at] != ')') --at;
  if (at < 0) return -1;
  at += 4;  // past ") S "
  pid_t parent = 0;
  for (; at < n && text[at] >= '0' && text[at] <= '9'; ++at) parent = parent * 10 + (text[at] - '0');
  return parent;
}

// Calls `visit` with the id of every process whose parent is `parent`; async-signal-safe as long
// as `visit` is.
template <typename Visit>
void ForEachChildOf(pid_t parent, Visit visit) {
  const int folder = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  alignas(dirent64) char entries[4096];
  ssize_t n;
  while ((n = ::getdents64(folder, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      pid_t pid = 0;
      for (; *name >= '0' && *name <= '9'; ++name) pid = pid * 10 + (*name - '0');
      if (*name == '\0' && pid > 0 && ParentInProc(folder, entry->d_name) == parent) visit(pid);
    }
  }
  ::close(folder);
}

// SIGKILL to every process whose parent is `parent`.
void KillChildrenOf(pid_t parent) {
  ForEachChildOf(parent, [](pid_t pid) { ::kill(pid, SIGKILL); });
}

// Kills the child's group and, round by round, every process left with this one as its parent
// (the child's descendants come here as their parents die), until none is left.
void EndEverything(pid_t child, bool& childEnded, int reportPipe) {
  const pid_t self = ::getpid();
  while (true) {
    // The group id cannot have been reused while its leader is not reaped.
    if (!childEnded) ::kill(-child, SIGKILL);
    KillChildrenOf(self);
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return;
    if (ended == child) {
      SendReport(reportPipe, EndReport(status));
      childEnded = true;
    }
  }
}

// Reaps what has ended; true once the child and everything it left behind are gone. The child's
// end is reported once all that had ended is reaped, so that the report can say whether it was
// the last.
bool ReapEnded(pid_t child, bool& childEnded, int reportPipe) {
  bool reportChildEnd = false;
  SupervisorReport childEnd{};
  while (true) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      if (ended == child) {
        childEnd = EndReport(status);
        reportChildEnd = true;
        childEnded = true;
      }
      continue;
    }
    const bool allGone = ended < 0 && errno == ECHILD && childEnded;
    if (reportChildEnd) {
      childEnd.last = allGone ? 1 : 0;
      SendReport(reportPipe, childEnd);
    }
    return allGone;
  }
}

// Closes every descriptor but those in `keep` (sorted, ascending).
void CloseAllBut(const int* keep, std::size_t count) {
  unsigned from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<unsigned>(keep[i]) > from) ::close_range(from, static_cast<unsigned>(keep[i]) - 1, 0);
    from = static_cast<unsigned>(keep[i]) + 1;
  }
  ::close_range(from, ~0U, 0);
}

// The supervising process: starts the child, reports on it, and ends it and all it started once
// the lifeline's far end closes.
[[noreturn]] void Supervise(const ChildSetup& setup, int lifeline, int reportPipe) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // A group of its own: a kill aimed at the runner's group must leave it to do its work.
  ::setpgid(0, 0);
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  const int signals = ::signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) ChildExit(setup.errorPipe, errno);
  const pid_t self = ::getpid();
  const pid_t child = ::_Fork();
  if (child < 0) ChildExit(setup.errorPipe, errno);
  if (child == 0) BecomeChild(setup, self);
  SendReport(reportPipe, {kChildStarted, child, 0});
  int keep[3] = {lifeline, reportPipe, signals};
  std::sort(keep, keep + 3);
  CloseAllBut(keep, 3);

  bool childEnded = false;
  while (true) {
    pollfd watched[2] = {{lifeline, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[0].revents != 0) {
      EndEverything(child, childEnded, reportPipe);
      ::_exit(0);
    }
    signalfd_siginfo info;
    while (::read(signals, &info, sizeof info) > 0) {
    }
    if (ReapEnded(child, childEnded, reportPipe)) ::_exit(0);
  }
}

// The children this process forked itself: supervising processes and direct children. Any other
// child of this process came back to it, as their subreaper, from a supervising process that died
// before it could end them. Forks happen under the mutex, so that a child just forked is never
// taken for one that came back.
struct OwnChildren {
  std::mutex mutex;
  // A process id may stand twice for a moment: reaped, then forked again before it is removed.
  std::vector<pid_t> pids;
};

OwnChildren& TheOwnChildren() {
  static auto* own = new OwnChildren;  // outlives every static destructor
  return *own;
}

void ForgetChild(pid_t pid) {
  auto& own = TheOwnChildren();
  std::lock_guard lock(own.mutex);
  if (auto at = std::find(own.pids.begin(), own.pids.end(), pid); at != own.pids.end()) own.pids.erase(at);
}

// Ends every child of this process that it did not fork itself, round by round as their own
// children come here in turn when they die, until none is left.
void EndReturnedProcesses() {
  auto& own = TheOwnChildren();
  const pid_t self = ::getpid();
  while (true) {
    std::vector<pid_t> returned;
    {
      std::lock_guard lock(own.mutex);
      ForEachChildOf(self, [&](pid_t pid) {
        if (std::find(own.pids.begin(), own.pids.end(), pid) != own.pids.end()) return;
        ::kill(pid, SIGKILL);
        returned.push_back(pid);
      });
    }
    if (returned.empty()) return;
    for (const pid_t pid : returned) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

// Waits for a supervising process of this process that is ending or has ended; only its own
// process id is waited for, never another child's. One that did not end by its own exit (killed)
// left what it guarded to this process, which ends it here.
void ReapSupervisor(pid_t supervisor) {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(supervisor, &status, 0)) < 0 && errno == EINTR) {
  }
  ForgetChild(supervisor);
  if (reaped == supervisor && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) EndReturnedProcesses();
}

// A direct child that has ended: reaped, and no longer counted among this process's children.
void ReapDirectChild(pid_t child, int options) {
  if (::waitpid(child, nullptr, options) == child) ForgetChild(child);
}

// A supervised child whose object is gone while its supervising process still runs (what a
// host script left in the background): the lifeline stays open, so that it ends with this
// process, until the supervisor has ended and is reaped here.
struct LeftSupervisor {
  FileDescriptor lifeline;
  FileDescriptor report;
  pid_t supervisor;
};

struct LeftRunning {
  std::mutex mutex;
  std::vector<LeftSupervisor> supervisors;
  // Tells the watcher that the list changed.
  FileDescriptor changed{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
};

LeftRunning& TheLeftRunning() {
  static auto* left = new LeftRunning;  // outlives every static destructor
  return *left;
}

// Reaps the supervising processes left running that have ended; their reports are of no interest.
void SweepLeftRunning() {
  auto& left = TheLeftRunning();
  std::lock_guard lock(left.mutex);
  std::erase_if(left.supervisors, [](const LeftSupervisor& entry) {
    char reports[256];
    ssize_t n;
    while ((n = ::read(entry.report.Get(), reports, sizeof reports)) > 0) {
    }
    if (n != 0) return false;  // still running: the pipe has a writer
    ReapSupervisor(entry.supervisor);
    return true;
  });
}

void SignalLeftRunningChanged() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(TheLeftRunning().changed.Get(), &one, sizeof one);
}

// A supervising process left running is reaped as soon as it ends, so that what it guarded is
// ended at once when it was killed, not at this process's end: a kill of this process in between
// would leave those processes running.
[[noreturn]] void WatchLeftRunning() {
  auto& left = TheLeftRunning();
  std::vector<pollfd> watched;
  while (true) {
    watched.assign(1, {left.changed.Get(), POLLIN, 0});
    {
      std::lock_guard lock(left.mutex);
      for (const LeftSupervisor& entry : left.supervisors) watched.push_back({entry.report.Get(), POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;
    std::uint64_t changes;
    [[maybe_unused]] auto n = ::read(left.changed.Get(), &changes, sizeof changes);
    SweepLeftRunning();
  }
}

// At this process's normal end: what its children left running ends now, and their supervising
// processes are reaped here rather than left to whoever inherits them (a first process that
// reaps nothing would keep them as zombies).
void EndLeftRunning() {
  auto& left = TheLeftRunning();
  {
    std::lock_guard lock(left.mutex);
    for (LeftSupervisor& entry : left.supervisors) entry.lifeline.Close();
    for (const LeftSupervisor& entry : left.supervisors) ReapSupervisor(entry.supervisor);
    left.supervisors.clear();
  }
  SignalLeftRunningChanged();
}

void LeaveRunning(LeftSupervisor entry) {
  static std::once_flag started;
  std::call_once(started, [] {
    std::atexit(EndLeftRunning);
    try {
      std::thread(WatchLeftRunning).detach();
    } catch (const std::system_error&) {
      // Without a watcher, what is left running is still ended and reaped at this process's end.
    }
  });
  auto& left = TheLeftRunning();
  {
    std::lock_guard lock(left.mutex);
    left.supervisors.push_back(std::move(entry));
  }
  SignalLeftRunningChanged();
}

}  // namespace

CancelEvent::CancelEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::runtime_error("Unable to create an event");
}

CancelEvent::~CancelEvent() { ::close(fd_); }

void CancelEvent::Signal() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
}

void CancelEvent::Reset() {
  std::uint64_t value;
  while (::read(fd_, &value, sizeof value) > 0) {
  }
}

bool CancelEvent::IsSignalled() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

std::filesystem::path FindExecutable(const std::string& name, const std::string& searchPath) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void FileDescriptor::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const SpawnOptions& options, int& error) {
  return SpawnWith(options, error, nullptr);
}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const SpawnOptions& options, int& error, StandardPipes& pipes) {
  return SpawnWith(options, error, &pipes);
}

std::unique_ptr<ChildProcess> ChildProcess::SpawnWith(const SpawnOptions& options, int& error, StandardPipes* pipes) {
  error = 0;
  if (options.arguments.empty() || options.arguments.front().empty()) {
    error = EINVAL;
    return nullptr;
  }
  // Everything the child needs is prepared before fork.
  std::vector<std::string> env =
      options.environment ? *options.environment : BuildChildEnvironment(options.extraEnvironment);
  std::string pathValue = LookupValue(env, "PATH");
  if (pathValue.empty()) pathValue = "/usr/local/bin:/usr/bin:/bin";
  std::filesystem::path program = FindExecutable(options.arguments.front(), pathValue);
  if (program.empty()) {
    error = ENOENT;
    return nullptr;
  }
  std::vector<char*> argv;
  for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string workingDirectory = options.workingDirectory.string();

  // The child's ends of its streams; closed here once the child has them.
  FileDescriptor streams[3];
  int outFlags = O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC);
  StandardPipes parentEnds;
  if (pipes != nullptr) {
    for (int i = 0; i < 3; ++i) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return nullptr;
      }
      streams[i] = FileDescriptor(ends[i == 0 ? 0 : 1]);
      FileDescriptor parentEnd(ends[i == 0 ? 1 : 0]);
      (i == 0 ? parentEnds.input : i == 1 ? parentEnds.output : parentEnds.error) = std::move(parentEnd);
    }
  } else if (!options.standardInput.empty()) {
    streams[0] = FileDescriptor(OpenFor(options.standardInput, O_RDONLY));
    if (!streams[0].IsOpen()) {
      error = errno;
      return nullptr;
    }
  }
  if (!options.standardOutput.empty()) {
    streams[1] = FileDescriptor(OpenFor(options.standardOutput, outFlags));
    if (!streams[1].IsOpen()) {
      error = errno;
      return nullptr;
    }
  }
  if (!options.standardError.empty() && !options.errorToOutput) {
    streams[2] = FileDescriptor(OpenFor(options.standardError, outFlags));
    if (!streams[2].IsOpen()) {
      error = errno;
      return nullptr;
    }
  }

  int errorEnds[2];
  if (::pipe2(errorEnds, O_CLOEXEC) != 0) {
    error = errno;
    return nullptr;
  }
  FileDescriptor errorRead(errorEnds[0]);
  FileDescriptor errorWrite(errorEnds[1]);
  ChildSetup setup{program.c_str(),
                   argv.data(),
                   envp.data(),
                   workingDirectory.c_str(),
                   {streams[0].Get(), streams[1].Get(), streams[2].Get()},
                   options.errorToOutput,
                   pipes != nullptr,
                   options.inheritedDescriptors.data(),
                   options.inheritedDescriptors.size(),
                   errorWrite.Get()};

  const bool supervised = options.lifetime == ChildLifetime::Supervised;
  // Supervised: this process holds the lifeline's write end and reads the reports.
  FileDescriptor lifelineRead, lifelineWrite, reportRead, reportWrite;
  if (supervised) {
    int lifeline[2], report[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
      error = errno;
      return nullptr;
    }
    lifelineRead = FileDescriptor(lifeline[0]);
    lifelineWrite = FileDescriptor(lifeline[1]);
    if (::pipe2(report, O_CLOEXEC) != 0) {
      error = errno;
      return nullptr;
    }
    reportRead = FileDescriptor(report[0]);
    reportWrite = FileDescriptor(report[1]);
  }

  // What a supervising process that dies leaves behind comes to this process, which ends it.
  static std::once_flag subreaper;
  std::call_once(subreaper, [] { ::prctl(PR_SET_CHILD_SUBREAPER, 1); });
  const pid_t parent = ::getpid();
  // The forked process makes no call that could need the mutex, held here by another thread.
  auto& own = TheOwnChildren();
  own.mutex.lock();
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (pid > 0) own.pids.push_back(pid);
    own.mutex.unlock();
  }
  if (pid < 0) {
    error = errno;
    return nullptr;
  }
  if (pid == 0) {
    if (!supervised) BecomeChild(setup, parent);
    // The supervising process stays this process's child, reaped here once it has ended. The
    // runner's end of the lifeline must be held by the runner alone.
    ::close(lifelineWrite.Get());
    Supervise(setup, lifelineRead.Get(), reportWrite.Get());
  }

  if (!supervised) ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it
  // A supervising process whose child did not start ends with its lifeline.
  const auto endSupervisor = [&] {
    lifelineWrite.Close();
    ReapSupervisor(pid);
  };
  lifelineRead.Close();
  reportWrite.Close();
  errorWrite.Close();
  for (FileDescriptor& stream : streams) stream.Close();
  int childError = 0;
  ssize_t n;
  while ((n = ::read(errorRead.Get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  if (n == sizeof childError) {
    if (supervised) endSupervisor();
    else ReapDirectChild(pid, 0);
    error = childError;
    return nullptr;
  }
  std::unique_ptr<ChildProcess> child;
  if (supervised) {
    SupervisorReport started{};
    while ((n = ::read(reportRead.Get(), &started, sizeof started)) < 0 && errno == EINTR) {
    }
    if (n != sizeof started || started.kind != kChildStarted) {
      endSupervisor();
      error = ECHILD;
      return nullptr;
    }
    // From here on the reports are read as they come.
    ::fcntl(reportRead.Get(), F_SETFL, O_NONBLOCK);
    child.reset(new ChildProcess(started.value, pid, std::move(reportRead), std::move(lifelineWrite)));
  } else {
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.IsOpen()) {
      error = errno;
      ::kill(-pid, SIGKILL);
      ReapDirectChild(pid, 0);
      return nullptr;
    }
    child.reset(new ChildProcess(pid, 0, std::move(pidfd), FileDescriptor()));
  }
  if (pipes != nullptr) *pipes = std::move(parentEnds);
  return child;
}

ChildProcess::ChildProcess(pid_t pid, pid_t supervisor, FileDescriptor news, FileDescriptor lifeline)
    : pid_(pid),
      supervised_(supervisor != 0),
      supervisor_(supervisor),
      news_(std::move(news)),
      lifeline_(std::move(lifeline)) {}

ChildProcess::~ChildProcess() {
  if (supervisor_ != 0) {
    if (SupervisorGone(news_.Get())) {
      ReapSupervisor(supervisor_);
    } else {
      LeaveRunning({std::move(lifeline_), std::move(news_), supervisor_});
    }
  } else if (!supervised_ && Poll()) {
    ReapDirectChild(pid_, WNOHANG);
  }
}

bool ChildProcess::Poll() {
  if (exited_) return true;
  if (supervised_) {
    SupervisorReport report{};
    const ssize_t n = ::read(news_.Get(), &report, sizeof report);
    if (n < 0) return false;  // nothing yet
    // No report and no supervisor: it was killed, and the child with it.
    if (n != sizeof report) report = {CLD_KILLED, SIGKILL, 1};
    exited_ = true;
    status_ = report.kind;
    statusValue_ = report.value;
    if (report.last != 0) EndSupervisor();
    return true;
  }
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  if (info.si_pid != pid_) return false;
  exited_ = true;
  status_ = info.si_code;
  statusValue_ = info.si_status;
  return true;
}

void ChildProcess::EndSupervisor() {
  if (supervisor_ == 0) return;
  ReapSupervisor(supervisor_);
  supervisor_ = 0;
  lifeline_.Close();
}

void ChildProcess::EndAll() {
  if (!supervised_) {
    // The leader is not reaped before this object goes, so its group id cannot have been reused.
    ::kill(-pid_, SIGKILL);
    return;
  }
  // The supervising process ends the child and everything it started, then itself: the end of
  // its report pipe says that all of them are gone.
  lifeline_.Close();
  while (supervisor_ != 0) {
    pollfd news{news_.Get(), POLLIN, 0};
    if (::poll(&news, 1, -1) < 0) continue;
    if (!exited_) {
      Poll();
      continue;
    }
    char rest;
    if (::read(news_.Get(), &rest, sizeof rest) == 0) EndSupervisor();
  }
}

WaitResult ChildProcess::Wait(std::uint32_t milliseconds, int* error) {
  return WaitFor(milliseconds, nullptr, error);
}

WaitResult ChildProcess::WaitWithCancel(std::uint32_t milliseconds, const CancelEvent& cancel, int* error) {
  return WaitFor(milliseconds, &cancel, error);
}

WaitResult ChildProcess::WaitFor(std::uint32_t milliseconds, const CancelEvent* cancel, int* error) {
  pollfd fds[2] = {{news_.Get(), POLLIN, 0}, {cancel ? cancel->Descriptor() : -1, POLLIN, 0}};
  nfds_t count = cancel ? 2 : 1;
  std::uint32_t start = TickCount32();
  while (true) {
    if (Poll()) return WaitResult::Exited;
    if (cancel && cancel->IsSignalled()) return WaitResult::Cancelled;
    int timeout = -1;
    if (milliseconds != kInfinite) {
      std::uint32_t elapsed = TickCount32() - start;
      if (elapsed >= milliseconds) return WaitResult::Timeout;
      timeout = static_cast<int>(std::min<std::uint32_t>(milliseconds - elapsed, 0x7FFFFFFF));
    }
    if (::poll(fds, count, timeout) < 0 && errno != EINTR) {
      if (error) *error = errno;
      return WaitResult::Failed;
    }
  }
}

bool ChildProcess::HasExited() { return Poll(); }

std::optional<int> ChildProcess::ExitCode() {
  if (!Poll()) return std::nullopt;
  if (status_ == CLD_EXITED) return statusValue_;
  if (EndedByTerminate()) return *terminateCode_;
  return 128 + statusValue_;
}

std::optional<int> ChildProcess::TerminatingSignal() {
  if (!Poll() || status_ == CLD_EXITED || EndedByTerminate()) return std::nullopt;
  return statusValue_;
}

bool ChildProcess::EndedByTerminate() const {
  return terminateCode_ && status_ != CLD_EXITED && statusValue_ == SIGKILL;
}

bool ChildProcess::Terminate(int exitCode) {
  if (supervised_) {
    if (!Poll()) terminateCode_ = exitCode;
    EndAll();
    return true;
  }
  if (Poll()) {
    EndAll();
    return true;
  }
  terminateCode_ = exitCode;
  if (::kill(-pid_, SIGKILL) != 0 && ::kill(pid_, SIGKILL) != 0) {
    terminateCode_.reset();
    return Poll();
  }
  return true;
}

WaitResult ChildProcess::WaitForRun(std::uint32_t milliseconds, int* error) {
  const WaitResult result = WaitFor(milliseconds, nullptr, error);
  EndAll();
  return result;
}

}  // namespace Kelvarin::Platform
