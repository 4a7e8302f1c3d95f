// A program the process tests start where they need a real program of a given kind:
//   first-thread-ends            its first thread ends while another runs on (as some programs do)
//   end-gone-runners JOB         a start of a job: ends what gone runners of JOB left, printing
//                                "PID ERROR" for each process it found
//   runner                       a runner that runs: it forgets the mark it inherited and waits
//   reap-inherited               a program started with exec: exits 0 once every child it had
//                                when it started has ended and been reaped, 1 after two minutes
//   slow-to-die MIB FILE         a process slow to die: it touches MIB mebibytes of memory, which
//                                the kernel frees before its end is seen, then appends its
//                                process id to FILE and waits
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
  ForEachChild([&](const ChildLook& child) {
    if (child.process >= 0) ::close(child.process);
    any = true;
  });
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

int SlowToDie(const char* mebibytes, const char* file) {
  const std::size_t size = std::strtoul(mebibytes, nullptr, 10) << 20;
  auto* memory = static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (memory == MAP_FAILED) return 1;
  // Small pages, each touched: the most work for the kernel to free.
  ::madvise(memory, size, MADV_NOHUGEPAGE);
  for (std::size_t at = 0; at < size; at += 4096) memory[at] = 1;
  std::ofstream(file, std::ios::app) << ::getpid() << "\n";
  while (true) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "first-thread-ends") FirstThreadEnds();
  if (mode == "runner") Runner();
  if (mode == "end-gone-runners" && argc > 2) return EndGoneRunners(argv[2]);
  if (mode == "reap-inherited") return ReapInherited();
  if (mode == "slow-to-die" && argc > 3) return SlowToDie(argv[2], argv[3]);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
