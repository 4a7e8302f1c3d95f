#include "platform/SupervisingProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/ProcessTree.h"

namespace Kelvarin::Platform {
namespace {

// The ending of a supervising process that had to leave a process it could not end: its parent
// looks for what came back to it.
constexpr int kLeftUnended = 1;

// This program's command line in memory, which a forked supervising process overwrites with its
// own name: a kill by this program's name (its short name and its command line's first word
// both) then passes it by.
struct ArgumentArea {
  char* start = nullptr;
  std::size_t size = 0;
};
ArgumentArea theArguments;

void SendReport(int fd, SupervisorReport report) {
  while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
  }
}

SupervisorReport EndReport(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {CLD_EXITED, info.si_status, 0};
  return {info.si_code == CLD_DUMPED ? CLD_DUMPED : CLD_KILLED, info.si_status, 0};
}

void TakeSupervisorName() {
  ::prctl(PR_SET_NAME, kSupervisorName);
  if (theArguments.size == 0) return;
  std::memset(theArguments.start, 0, theArguments.size);
  std::memcpy(theArguments.start, kSupervisorName, std::min(sizeof kSupervisorName, theArguments.size) - 1);
}

// Kills the child's group and, round by round, every process left with this one as its parent
// (the child's descendants come here as their parents die), until none is left or the ending's
// deadline has passed; false when one could not be ended, or not every one could be looked at.
bool EndEverything(pid_t child, bool& childEnded, int reportPipe, long long deadline) {
  // The group id cannot have been reused while its leader is not reaped.
  if (!childEnded) ::kill(-child, SIGKILL);
  bool allEnded = true;
  const int unseen = EndChildrenRoundByRound([](pid_t, const ProcessStatus&) { return true; },
                                             [&](pid_t pid, const siginfo_t& info) {
                                               if (pid != child) return;
                                               SendReport(reportPipe, EndReport(info));
                                               childEnded = true;
                                             },
                                             [&](pid_t, int) { allEnded = false; }, deadline);
  return allEnded && unseen == 0;
}

// Reaps what has ended; true once the child and everything it left behind are gone. The child's
// end is reported once all that had ended is reaped, so that the report can say whether it was
// the last.
bool ReapEnded(pid_t child, bool& childEnded, int reportPipe) {
  bool reportChildEnd = false;
  SupervisorReport childEnd{};
  while (true) {
    siginfo_t info{};
    const int result = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG);
    if (result == 0 && info.si_pid != 0) {
      if (info.si_pid == child) {
        childEnd = EndReport(info);
        reportChildEnd = true;
        childEnded = true;
      }
      continue;
    }
    if (result != 0 && errno == EINTR) continue;
    const bool allGone = result != 0 && errno == ECHILD && childEnded;
    if (reportChildEnd) {
      childEnd.last = allGone ? 1 : 0;
      SendReport(reportPipe, childEnd);
    }
    return allGone;
  }
}

// The deadline of the ending this process's parent asked for through the lifeline; this process's
// own when its parent gave none (it is gone), and never later than that.
long long EndingDeadlineGiven(int lifeline) {
  const long long own = EndingDeadline();
  long long given = 0;
  ssize_t n;
  while ((n = ::read(lifeline, &given, sizeof given)) < 0 && errno == EINTR) {
  }
  return n == sizeof given && given < own ? given : own;
}

}  // namespace

bool SupervisorGone(int reportPipe) {
  pollfd report{reportPipe, POLLIN, 0};
  return ::poll(&report, 1, 0) > 0 && (report.revents & POLLHUP) != 0;
}

bool MakeLifeline(FileDescriptor& supervisorEnd, FileDescriptor& ownEnd, int& error) {
  // A socket rather than a pipe: the deadline is sent without a SIGPIPE when the supervising
  // process is gone already.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = errno;
    return false;
  }
  supervisorEnd = FileDescriptor(ends[0]);
  ownEnd = FileDescriptor(ends[1]);
  return true;
}

void CloseLifeline(FileDescriptor& lifeline, long long deadline) {
  // Nothing else is ever sent: the send cannot block, and the deadline is there before the end.
  while (::send(lifeline.Get(), &deadline, sizeof deadline, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  lifeline.Close();
}

void PrepareSupervisorName() {
  static std::once_flag read;
  std::call_once(read, [] {
    // The 48th and 49th fields of this process's status: where its arguments lie in its memory.
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long start = 0, end = 0;
    for (int number = 3; number <= 49 && fields >> field; ++number) {
      if (number == 48) start = std::stoull(field);
      if (number == 49) end = std::stoull(field);
    }
    if (start != 0 && end > start) theArguments = {reinterpret_cast<char*>(start), static_cast<std::size_t>(end - start)};
  });
}

void Supervise(const ChildSetup& setup, int lifeline, int reportPipe) {
  TakeSupervisorName();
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
      ::_exit(EndEverything(child, childEnded, reportPipe, EndingDeadlineGiven(lifeline)) ? 0 : kLeftUnended);
    }
    signalfd_siginfo info;
    while (::read(signals, &info, sizeof info) > 0) {
    }
    if (ReapEnded(child, childEnded, reportPipe)) ::_exit(0);
  }
}

}  // namespace Kelvarin::Platform
