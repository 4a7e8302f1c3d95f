// What a start of a job spends looking for what gone runners of the job left: one scan of every
// process of the machine, reading the status and, but for kernel threads, the environment of
// each (the machine's own processes, as many as it runs; none of them carries the job's mark).
// Beside it, the scan's floor: the status of each process alone.

#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"
#include "platform/ProcessTree.h"
#include "platform/RunMark.h"

namespace {

using namespace Kelvarin;

void LeftoverScan(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Platform::EndWhatGoneRunnersLeft([](const Platform::RunMark& mark, uid_t) {
      return mark.run.ends_with(" job=NO_SUCH_JOB repository=KVREPO@KVREPO");
    }));
  }
  int processes = 0;
  Platform::ForEachProcess([&](int, pid_t) { ++processes; });
  state.counters["processes"] = processes;
}

void StatusScan(benchmark::State& state) {
  for (auto _ : state) {
    int seen = 0;
    Platform::ForEachProcess([&](int proc, pid_t pid) {
      Platform::ProcessStatus status;
      seen += Platform::ReadProcessStatus(proc, pid, status) ? 1 : 0;
    });
    benchmark::DoNotOptimize(seen);
  }
}

}  // namespace

BENCHMARK(LeftoverScan)->Iterations(Bench::Repeated(20))->Unit(benchmark::kMillisecond);
BENCHMARK(StatusScan)->Iterations(Bench::Repeated(20))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    reporter.PrintRatio("leftover scan / status scan", "LeftoverScan", "StatusScan");
  });
}
