#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/Environment.h"
#include "platform/Time.h"

namespace Kelvarin::Platform {
namespace {

// Process groups of children that must not outlive this process; killed at exit.
struct EndWithParentRegistry {
  std::mutex mutex;
  std::set<pid_t> groups;
};

EndWithParentRegistry& Registry() {
  static auto* registry = new EndWithParentRegistry;  // outlives every static destructor
  return *registry;
}

void KillRegisteredGroups() {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (pid_t group : registry.groups) ::kill(-group, SIGKILL);
}

void Register(pid_t group) {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(KillRegisteredGroups); });
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.groups.insert(group);
}

void Unregister(pid_t group) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.groups.erase(group);
}

std::string LookupValue(const std::vector<std::string>& env, const std::string& name) {
  for (const auto& entry : env) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ChildExit(int errorPipe, int error) {
  while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

int OpenFor(const std::filesystem::path& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0644); }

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

  int fds[3] = {-1, -1, -1};
  auto closeAll = [&] {
    for (int& fd : fds) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  };
  int outFlags = O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC);
  StandardPipes parentEnds;
  if (pipes != nullptr) {
    // fds[] gets the child's end of each pipe, parentEnds the other.
    int ends[3][2];
    for (int i = 0; i < 3; ++i) {
      if (::pipe2(ends[i], O_CLOEXEC) != 0) {
        error = errno;
        closeAll();
        return nullptr;
      }
      fds[i] = ends[i][i == 0 ? 0 : 1];
      FileDescriptor parentEnd(ends[i][i == 0 ? 1 : 0]);
      (i == 0 ? parentEnds.input : i == 1 ? parentEnds.output : parentEnds.error) = std::move(parentEnd);
    }
  } else if (!options.standardInput.empty() && (fds[0] = OpenFor(options.standardInput, O_RDONLY)) < 0) {
    error = errno;
    return nullptr;
  }
  if (!options.standardOutput.empty() && (fds[1] = OpenFor(options.standardOutput, outFlags)) < 0) {
    error = errno;
    closeAll();
    return nullptr;
  }
  if (!options.standardError.empty() && !options.errorToOutput &&
      (fds[2] = OpenFor(options.standardError, outFlags)) < 0) {
    error = errno;
    closeAll();
    return nullptr;
  }

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    error = errno;
    closeAll();
    return nullptr;
  }
  pid_t parent = ::getpid();
  std::string workingDirectory = options.workingDirectory.string();

  pid_t pid = ::fork();
  if (pid < 0) {
    error = errno;
    ::close(errorPipe[0]);
    ::close(errorPipe[1]);
    closeAll();
    return nullptr;
  }
  if (pid == 0) {
    ::close(errorPipe[0]);
    ::setpgid(0, 0);
    if (options.endWithParent) {
      // The signal follows the death of the forking thread; the job runs on one thread.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildExit(errorPipe[1], errno);
      if (::getppid() != parent) ChildExit(errorPipe[1], ESRCH);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (fds[0] >= 0 && ::dup2(fds[0], 0) < 0) ChildExit(errorPipe[1], errno);
    if (fds[1] >= 0 && ::dup2(fds[1], 1) < 0) ChildExit(errorPipe[1], errno);
    if (options.errorToOutput && fds[1] >= 0) {
      if (::dup2(1, 2) < 0) ChildExit(errorPipe[1], errno);
    } else if (fds[2] >= 0 && ::dup2(fds[2], 2) < 0) {
      ChildExit(errorPipe[1], errno);
    }
    if (pipes != nullptr) {
      // dup2 onto the same number keeps close-on-exec; every other descriptor closes at exec.
      for (int i = 0; i < 3; ++i) {
        if (fds[i] == i && ::fcntl(i, F_SETFD, 0) != 0) ChildExit(errorPipe[1], errno);
      }
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    }
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ChildExit(errorPipe[1], errno);
    ::execve(program.c_str(), argv.data(), envp.data());
    ChildExit(errorPipe[1], errno);
  }

  ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it
  ::close(errorPipe[1]);
  closeAll();
  int childError = 0;
  ssize_t n;
  while ((n = ::read(errorPipe[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(errorPipe[0]);
  if (n == sizeof childError) {
    ::waitpid(pid, nullptr, 0);
    error = childError;
    return nullptr;
  }
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    error = errno;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return nullptr;
  }
  if (options.endWithParent) Register(pid);
  if (pipes != nullptr) *pipes = std::move(parentEnds);
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pidfd, options.endWithParent));
}

ChildProcess::ChildProcess(pid_t pid, int pidfd, bool endWithParent)
    : pid_(pid), pidfd_(pidfd), endWithParent_(endWithParent) {}

ChildProcess::~ChildProcess() {
  if (Poll()) {
    ::waitpid(pid_, nullptr, WNOHANG);
    if (endWithParent_) Unregister(pid_);
  }
  ::close(pidfd_);
}

bool ChildProcess::Poll() {
  if (exited_) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  if (info.si_pid != pid_) return false;
  exited_ = true;
  status_ = info.si_code;
  statusValue_ = info.si_status;
  return true;
}

WaitResult ChildProcess::Wait(std::uint32_t milliseconds, int* error) {
  return WaitFor(milliseconds, nullptr, error);
}

WaitResult ChildProcess::WaitWithCancel(std::uint32_t milliseconds, const CancelEvent& cancel, int* error) {
  return WaitFor(milliseconds, &cancel, error);
}

WaitResult ChildProcess::WaitFor(std::uint32_t milliseconds, const CancelEvent* cancel, int* error) {
  pollfd fds[2] = {{pidfd_, POLLIN, 0}, {cancel ? cancel->Descriptor() : -1, POLLIN, 0}};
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
  if (terminateCode_ && statusValue_ == SIGKILL) return *terminateCode_;
  return 128 + statusValue_;
}

std::optional<int> ChildProcess::TerminatingSignal() {
  if (!Poll() || status_ == CLD_EXITED) return std::nullopt;
  return statusValue_;
}

bool ChildProcess::Terminate(int exitCode) {
  if (Poll()) {
    // The leader is a zombie until reaped, so its group id cannot have been reused.
    ::kill(-pid_, SIGKILL);
    return true;
  }
  terminateCode_ = exitCode;
  if (::kill(-pid_, SIGKILL) != 0 && ::kill(pid_, SIGKILL) != 0) {
    terminateCode_.reset();
    return Poll();
  }
  return true;
}

}  // namespace Kelvarin::Platform
