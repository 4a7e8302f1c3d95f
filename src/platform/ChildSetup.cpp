/*
 * Turns a freshly forked process into the program to run: process group, tie to the parent, signal
 * state, standard streams, surviving descriptors, folder, then exec. A checked step that fails
 * goes to ChildExit, which sends its errno down the error pipe as a raw int and exits with 127.
 */
#include "platform/ChildSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace Kelvarin::Platform {

void ChildExit(int errorPipe, int error) {
  while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

void BecomeChild(const ChildSetup& setup, pid_t parent) {
  ::setpgid(0, 0);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ChildExit(setup.errorPipe, errno);
  // A parent that went before prctl took effect sends no death signal; the changed parent id
  // reveals that case.
  if (::getppid() != parent) ChildExit(setup.errorPipe, ESRCH);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across exec: what this program ignores (IgnoreFileSizeLimitSignal)
  // is not the child's.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  const int* fds = setup.streams;
  if (fds[0] >= 0 && ::dup2(fds[0], 0) < 0) ChildExit(setup.errorPipe, errno);
  if (fds[1] >= 0 && ::dup2(fds[1], 1) < 0) ChildExit(setup.errorPipe, errno);
  if (setup.errorToOutput && fds[1] >= 0) {
    // Copies descriptor 1 after it was replaced, so errors follow the output to its new target.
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
  // Must come after close_range, which marks these descriptors close-on-exec as well.
  for (std::size_t i = 0; i < setup.inheritedCount; ++i) {
    if (::fcntl(setup.inherited[i], F_SETFD, 0) != 0) ChildExit(setup.errorPipe, errno);
  }
  if (setup.workingDirectory[0] != '\0' && ::chdir(setup.workingDirectory) != 0) ChildExit(setup.errorPipe, errno);
  ::execve(setup.program, setup.argv, setup.envp);
  ChildExit(setup.errorPipe, errno);
}

void CloseAllBut(const int* keep, std::size_t count) {
  unsigned from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // With keep {3, 5} this closes 0 to 2, then 4, and the last call closes 6 upwards. An empty
    // gap is skipped, which also keeps a kept 0 from wrapping to a huge upper bound.
    if (static_cast<unsigned>(keep[i]) > from) ::close_range(from, static_cast<unsigned>(keep[i]) - 1, 0);
    from = static_cast<unsigned>(keep[i]) + 1;
  }
  ::close_range(from, ~0U, 0);
}

}  // namespace Kelvarin::Platform
