#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/ChildSetup.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/LeftRunning.h"
#include "platform/OwnChildren.h"
#include "platform/ProcessReports.h"
#include "platform/ProcessTree.h"
#include "platform/ReturnedProcesses.h"
#include "platform/RunMark.h"
#include "platform/SupervisingProcess.h"
#include "platform/Text.h"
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

// A stream's file; its name was judged with the rest of the start (StartRefusal), and is again here.
int OpenFor(const std::filesystem::path& path, int flags) {
  if (PathNulRefusal(L"file name", path, L"it was not opened.")) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

// Two ends of a new pipe, both close-on-exec.
bool MakePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd, int& error) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    error = errno;
    return false;
  }
  readEnd = FileDescriptor(ends[0]);
  writeEnd = FileDescriptor(ends[1]);
  return true;
}

// The program, its arguments and its environment (with the run's mark) as exec takes them,
// made before the fork.
struct ProgramImage {
  std::vector<std::string> environment;
  std::filesystem::path program;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string workingDirectory;
};

// A text the child would be given that holds a NUL (an argument, a variable of its environment,
// its folder or a stream's file): exec and open take the NUL for the text's end, so the child
// would run with a value nobody gave it. A variable's value is never shown, as it may be a secret.
std::optional<std::wstring> RefusedStart(const SpawnOptions& options, const std::vector<std::string>& environment) {
  const std::wstring_view outcome = L"the program was not started.";
  const std::wstring program = FromUtf8(options.arguments.front());
  const auto shown = [](std::wstring_view text) { return L"\"" + EscapeControlCharacters(text) + L"\""; };
  for (std::size_t i = 0; i < options.arguments.size(); ++i) {
    const std::wstring argument = FromUtf8(options.arguments[i]);
    const std::wstring what = i == 0 ? L"program " + shown(program)
                                     : Format(L"argument %d of the program ", static_cast<long long>(i)) + shown(program);
    if (auto refusal = Platform::NulRefusal(what, argument, true, outcome)) return refusal;
  }
  for (const std::string& entry : environment) {
    const std::wstring name = FromUtf8(entry.substr(0, entry.find('=')));
    const std::wstring what = L"variable " + shown(name) + L" of the environment of the program " + shown(program);
    if (auto refusal = Platform::NulRefusal(what, FromUtf8(entry), false, outcome)) return refusal;
  }
  const std::pair<const std::filesystem::path*, const wchar_t*> paths[] = {
      {&options.workingDirectory, L"working folder"},
      {&options.standardInput, L"standard input's file"},
      {&options.standardOutput, L"standard output's file"},
      {&options.standardError, L"standard error's file"}};
  for (const auto& [path, role] : paths) {
    if (auto refusal = PathNulRefusal(role, *path, L"the program " + shown(program) + L" was not started.")) {
      return refusal;
    }
  }
  return std::nullopt;
}

// The environment the child is given, before the run's mark is added.
std::vector<std::string> ChildEnvironment(const SpawnOptions& options) {
  return options.environment ? *options.environment : BuildChildEnvironment(options.extraEnvironment);
}

bool PrepareImage(const SpawnOptions& options, ProgramImage& image, int& error, std::wstring* refusal) {
  if (options.arguments.empty() || options.arguments.front().empty()) {
    error = EINVAL;
    return false;
  }
  image.environment = ChildEnvironment(options);
  if (std::optional<std::wstring> refused = RefusedStart(options, image.environment)) {
    error = EINVAL;
    if (refusal != nullptr) *refusal = *refused;
    return false;
  }
  const std::string markName = std::string(kRunMarkVariable) + "=";
  std::erase_if(image.environment, [&](const std::string& entry) { return entry.starts_with(markName); });
  image.environment.push_back(RunMarkEntry());
  std::string pathValue = LookupValue(image.environment, "PATH");
  if (pathValue.empty()) pathValue = "/usr/local/bin:/usr/bin:/bin";
  const Lookup<std::filesystem::path> program = FindExecutable(options.arguments.front(), pathValue);
  if (!program.IsFound()) {
    // A program that is on the path but may not be run, as a shell tells it.
    error = program.IsAbsent() ? ENOENT : EACCES;
    if (program.IsFailed() && refusal != nullptr) {
      *refusal = L"The program " + FromUtf8(options.arguments.front()) + L" could not be looked for on the PATH (" +
                 program.Failure() + L").";
    }
    return false;
  }
  image.program = program.Value();
  for (const auto& a : options.arguments) image.argv.push_back(const_cast<char*>(a.c_str()));
  image.argv.push_back(nullptr);
  for (const auto& e : image.environment) image.envp.push_back(const_cast<char*>(e.c_str()));
  image.envp.push_back(nullptr);
  image.workingDirectory = options.workingDirectory.string();
  return true;
}

// The child's ends of its standard streams (closed here once the child has them) and, with
// pipes, this process's ends.
bool OpenStreams(const SpawnOptions& options, StandardPipes* pipes, FileDescriptor (&streams)[3],
                 StandardPipes& parentEnds, int& error) {
  if (pipes != nullptr) {
    return MakePipe(streams[0], parentEnds.input, error) && MakePipe(parentEnds.output, streams[1], error) &&
           MakePipe(parentEnds.error, streams[2], error);
  }
  const auto openStream = [&](FileDescriptor& stream, const std::filesystem::path& path, int flags) {
    if (path.empty()) return true;
    stream = FileDescriptor(OpenFor(path, flags));
    if (!stream.IsOpen()) error = errno;
    return stream.IsOpen();
  };
  const int outFlags = O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC);
  return openStream(streams[0], options.standardInput, O_RDONLY) &&
         openStream(streams[1], options.standardOutput, outFlags) &&
         (options.errorToOutput || openStream(streams[2], options.standardError, outFlags));
}

// What a supervising process is given and what this process keeps of it.
struct SupervisorPipes {
  FileDescriptor lifelineThere, lifelineHere;  // this process holds its own end
  FileDescriptor reportRead, reportWrite;      // this process reads the reports
};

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

Lookup<std::filesystem::path> FindExecutable(const std::string& name, const std::string& searchPath) {
  using Answer = Lookup<std::filesystem::path>;
  // A name that holds a NUL names, for exec, the program of the part before it.
  if (name.empty()) return Answer::Absent();
  if (auto refusal = PathNulRefusal(L"program", name, L"it was not looked for.")) return Answer::Failed(*refusal);
  if (name.find('/') != std::string::npos) return Answer::Found(name);
  // As a shell looks: a folder that cannot be searched, or a program there that may not be run, is
  // passed over for a later folder, and told when none holds the program.
  std::optional<std::wstring> passedOver;
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = searchPath.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    const Lookup<PathStatus> status = StatusOfPath(candidate);
    const auto failure = [&](const std::wstring& reason) { return FromUtf8(candidate.string()) + L": " + reason; };
    if (status.IsFailed() && !passedOver) passedOver = failure(status.Failure());
    if (status.IsFound() && !status.Value().IsDirectory()) {
      if (::access(candidate.c_str(), X_OK) == 0) return Answer::Found(candidate);
      if (!passedOver) passedOver = failure(ErrorText(errno));
    }
    start = end + 1;
  }
  return passedOver ? Answer::Failed(*passedOver) : Answer::Absent();
}

void IgnoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<std::wstring> ChildProcess::StartRefusal(const SpawnOptions& options) {
  if (options.arguments.empty()) return std::nullopt;
  return RefusedStart(options, ChildEnvironment(options));
}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const SpawnOptions& options, int& error, std::wstring* refusal) {
  return SpawnWith(options, error, nullptr, refusal);
}

std::unique_ptr<ChildProcess> ChildProcess::Spawn(const SpawnOptions& options, int& error, StandardPipes& pipes,
                                                  std::wstring* refusal) {
  return SpawnWith(options, error, &pipes, refusal);
}

std::unique_ptr<ChildProcess> ChildProcess::SpawnWith(const SpawnOptions& options, int& error, StandardPipes* pipes,
                                                      std::wstring* refusal) {
  error = 0;
  ProgramImage image;
  FileDescriptor streams[3];
  StandardPipes parentEnds;
  FileDescriptor errorRead, errorWrite;
  if (!PrepareImage(options, image, error, refusal) || !OpenStreams(options, pipes, streams, parentEnds, error) ||
      !MakePipe(errorRead, errorWrite, error)) {
    return nullptr;
  }
  const ChildSetup setup{image.program.c_str(),
                         image.argv.data(),
                         image.envp.data(),
                         image.workingDirectory.c_str(),
                         {streams[0].Get(), streams[1].Get(), streams[2].Get()},
                         options.errorToOutput,
                         pipes != nullptr,
                         options.inheritedDescriptors.data(),
                         options.inheritedDescriptors.size(),
                         errorWrite.Get()};
  const bool supervised = options.lifetime == ChildLifetime::Supervised;
  SupervisorPipes supervisor;
  if (supervised && (!MakeLifeline(supervisor.lifelineThere, supervisor.lifelineHere, error) ||
                     !MakePipe(supervisor.reportRead, supervisor.reportWrite, error))) {
    return nullptr;
  }

  // What a supervising process that dies leaves behind comes to this process, which ends it; what
  // children leave running ends at this process's normal end.
  static std::once_flag subreaper;
  std::call_once(subreaper, [] {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::atexit(EndLeftRunning);
  });
  if (supervised) PrepareSupervisorName();
  const pid_t parent = ::getpid();
  const pid_t pid = ForkOwnChild([&] {
    if (!supervised) BecomeChild(setup, parent);
    // The supervising process stays this process's child, reaped here once it has ended. The
    // runner's end of the lifeline must be held by the runner alone.
    ::close(supervisor.lifelineHere.Get());
    Supervise(setup, supervisor.lifelineThere.Get(), supervisor.reportWrite.Get());
  });
  if (pid < 0) {
    error = errno;
    return nullptr;
  }
  if (!supervised) ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it
  supervisor.lifelineThere.Close();
  supervisor.reportWrite.Close();
  errorWrite.Close();
  for (FileDescriptor& stream : streams) stream.Close();
  std::unique_ptr<ChildProcess> child =
      supervised ? AwaitSupervisedStart(pid, errorRead.Get(), std::move(supervisor.reportRead),
                                        std::move(supervisor.lifelineHere), error)
                 : AwaitDirectStart(pid, errorRead.Get(), error);
  if (child && pipes != nullptr) *pipes = std::move(parentEnds);
  return child;
}

namespace {

// The reason exec failed, written by the forked process, or 0 once exec has closed the pipe.
int ReadStartError(int errorPipe) {
  int childError = 0;
  ssize_t n;
  while ((n = ::read(errorPipe, &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  return n == sizeof childError ? childError : 0;
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::AwaitSupervisedStart(pid_t supervisor, int errorPipe,
                                                                 FileDescriptor report, FileDescriptor lifeline,
                                                                 int& error) {
  // A supervising process whose child did not start ends with its lifeline.
  const auto endSupervisor = [&] {
    const long long deadline = EndingDeadline();
    CloseLifeline(lifeline, deadline);
    ReapSupervisor(supervisor, deadline, EndingOccasion::RunEnd);
  };
  if ((error = ReadStartError(errorPipe)) != 0) {
    endSupervisor();
    return nullptr;
  }
  SupervisorReport started{};
  ssize_t n;
  while ((n = ::read(report.Get(), &started, sizeof started)) < 0 && errno == EINTR) {
  }
  if (n != sizeof started || started.kind != kChildStarted) {
    endSupervisor();
    error = ECHILD;
    return nullptr;
  }
  // From here on the reports are read as they come.
  ::fcntl(report.Get(), F_SETFL, O_NONBLOCK);
  return std::unique_ptr<ChildProcess>(new ChildProcess(started.value, supervisor, std::move(report), std::move(lifeline)));
}

std::unique_ptr<ChildProcess> ChildProcess::AwaitDirectStart(pid_t pid, int errorPipe, int& error) {
  if ((error = ReadStartError(errorPipe)) != 0) {
    ReapDirectChild(pid, 0);
    return nullptr;
  }
  FileDescriptor process(OpenProcessDescriptor(pid));
  if (!process.IsOpen()) {
    error = errno;
    ::kill(-pid, SIGKILL);
    ReapDirectChild(pid, 0);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, 0, std::move(process), FileDescriptor()));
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
      ReapSupervisor(supervisor_, EndingDeadline(), EndingOccasion::RunEnd);
    } else {
      WatchSupervisor(std::move(lifeline_), std::move(news_), supervisor_, ReapEndedSupervisor);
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
  // What it left ends by the deadline of the ending this process asked for, if it asked.
  ReapSupervisor(supervisor_, endingDeadline_ != 0 ? endingDeadline_ : EndingDeadline(), EndingOccasion::RunEnd);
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
  // its report pipe says that all of them are gone, or that it gave up at the deadline. What it
  // gave up comes back here, and is ended by the same deadline.
  if (lifeline_.IsOpen()) {
    endingDeadline_ = EndingDeadline();
    CloseLifeline(lifeline_, endingDeadline_);
  }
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
