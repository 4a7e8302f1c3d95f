// A program the process tests start where they need a real program of a given kind:
//   first-thread-ends            its first thread ends while another runs on (as some programs do)
//   end-gone-runners JOB         a start of a job: ends what gone runners of JOB left, printing
//                                "PID ERROR" for each process it found
//   runner                       a runner that runs: it forgets the mark it inherited and waits
//   reap-inherited               a program started with exec: exits 0 once every child it had
//                                when it started has ended and been reaped, 1 after two minutes
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/ProcessTree.h"
#include "platform/ReturnedProcesses.h"
#include "platform/RunMark.h"
#include "tests/support/RunOfJob.h"

namespace {

using namespace Kelvarin::Platform;

[[noreturn]] void FirstThreadEnds() {
  std::thread([] {
    while (true) ::pause();
  }).detach();
  ::pthread_exit(nullptr);
}

[[noreturn]] void Runner() {
  ForgetInheritedRunMark();
  while (true) ::pause();
}

int EndGoneRunners(const char* job) {
  ForgetInheritedRunMark();
  for (const LeftProcess& left : EndWhatGoneRunnersLeft(Kelvarin::Testing::RunOfJob(job))) std::printf("%d %d\n", left.pid, left.error);
  return 0;
}

bool HasChildren() {
  bool any = false;
  ForEachChildOf(::getpid(), [&](int, pid_t) { any = true; });
  return any;
}

int ReapInherited() {
  ReapInheritedChildrenWhenTheyEnd();
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (HasChildren()) {
    if (std::chrono::steady_clock::now() > end) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "first-thread-ends") FirstThreadEnds();
  if (mode == "runner") Runner();
  if (mode == "end-gone-runners" && argc > 2) return EndGoneRunners(argv[2]);
  if (mode == "reap-inherited") return ReapInherited();
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
