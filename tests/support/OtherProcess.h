#pragma once
// A piece of a test run by another process, in this PID namespace or in a new one, as a runner
// of another container would run it: the process reports what it did and then ends, or stays
// until the test kills it, as a runner killed in the middle of its work.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ProcessState.h"

namespace Kelvarin::Testing {

class OtherProcess {
 public:
  struct Options {
    bool newPidNamespace = false;
    // The piece's process id in its new namespace (0: whichever comes).
    pid_t idThere = 0;
    bool stays = false;
  };

  // Returns once the piece has run and reported (what it returned, or "failed: " and why).
  OtherProcess(const std::function<std::string()>& piece, Options options) : stays_(options.stays) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    child_ = ForkEndingWithThisProcess();
    if (child_ == 0) {
      ::close(report[0]);
      if (options.newPidNamespace) EnterNewPidNamespace(options.idThere, report[1]);
      Run(piece, report[1], options.stays);
    }
    ::close(report[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    ::close(report[0]);
    if (const auto space = text.find(' '); space != std::string::npos) {
      pieceHere_ = std::stoi(text.substr(0, space));
      report_ = text.substr(space + 1);
      return;
    }
    // Nothing reported: the process has ended without running the piece.
    refused_ = End() == kNoNamespace;
  }
  ~OtherProcess() { End(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  const std::string& Report() const { return report_; }
  // No new PID namespace could be made (this process is not privileged to).
  bool NamespaceRefused() const { return refused_; }

  // Kills the piece's process if it stays, and waits until it has ended and been reaped, with the
  // namespace it ran in. Returns the exit code of this process's child (-1: none, or killed).
  int End() {
    if (child_ <= 0) return -1;
    // It waits to be killed: its id is still its own.
    if (stays_ && pieceHere_ > 0) ::kill(pieceHere_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  static constexpr int kNoNamespace = 77;

  // Ends this process once `child` has ended, with its exit code.
  [[noreturn]] static void EndWith(pid_t child, int report) {
    ::close(report);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }

  // Goes on in a process of a new PID namespace, under `idThere` when that is not 0; the process
  // that made the namespace, and the namespace's first process, wait for it.
  static void EnterNewPidNamespace(pid_t idThere, int report) {
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(kNoNamespace);
    const pid_t first = ::fork();
    if (first < 0) ::_exit(1);
    if (first > 0) EndWith(first, report);
    // The namespace ends with this process, and this one with its parent.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(1);
    if (idThere != 0 && !(std::ofstream("/proc/sys/kernel/ns_last_pid") << idThere - 1).flush()) ::_exit(1);
    const pid_t piece = ::fork();
    if (piece < 0) ::_exit(1);
    if (piece > 0) EndWith(piece, report);
  }

  // Reports the piece's outcome after this process's id as the test's namespace knows it.
  [[noreturn]] static void Run(const std::function<std::string()>& piece, int report, bool stays) {
    std::string outcome;
    try {
      outcome = piece();
    } catch (const std::exception& error) {
      outcome = std::string("failed: ") + error.what();
    }
    // /proc is the test's: its "self" is this process's id there.
    char self[32] = {};
    if (::readlink("/proc/self", self, sizeof self - 1) <= 0) ::_exit(1);
    const std::string text = std::string(self) + " " + outcome;
    if (::write(report, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
    ::close(report);
    if (!stays) ::_exit(0);
    while (true) ::pause();
  }

  pid_t child_ = -1;      // this process's child: the piece's own, or the maker of its namespace
  pid_t pieceHere_ = -1;  // the piece's process id in this namespace
  std::string report_;
  bool refused_ = false;
  bool stays_;
};

}  // namespace Kelvarin::Testing
