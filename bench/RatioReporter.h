#pragma once
// The console reporter of the benchmark programs: it keeps the median time of each benchmark (or
// its single run when it is not repeated), prints the ratio of two of them at the end, and notes
// a benchmark that failed. And how such a program runs, in full or briefly, where its memory comes
// from and on which processor it runs.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kelvarin::Bench {

// A brief run (KV_BENCH_BRIEF set, as `./run bench --brief` sets it) shows that every benchmark
// still runs: each runs once, for a short time, and its ratios are printed without their aims,
// which only full runs on a quiet machine are measured against.
inline bool BriefRun() {
  static const bool brief = [] {
    const char* value = std::getenv("KV_BENCH_BRIEF");
    return value != nullptr && *value != '\0';
  }();
  return brief;
}

// How many times a benchmark runs: `times`, or once in a brief run.
inline int Repeated(int times) { return BriefRun() ? 1 : times; }

// Keeps every block in the allocator's heap. A block that outgrows the sizes the allocator takes
// from its heap would be mapped fresh on each run and unmapped after it, while a smaller one reuses
// the heap's pages: a cost of the repeated measurement that no single run of the program pays more
// than once, which would make a run of 8N seem to grow faster than one of N.
inline void KeepBlocksInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Keeps the program on the processor it starts on. The processors of a shared virtual machine may run
// at speeds half apart for minutes on end, and a program that moves between them measures a load on
// one and its baseline on another: their ratio compares the processors. Only for a program whose
// loads run in its own thread: the processes of one load would share the one processor.
inline void StayOnOneProcessor() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, not in a log.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // "<title>: <measured / baseline> (aim: at most <aim>)", when both ran; without an aim, or in a
  // brief run, the ratio alone.
  void PrintRatio(const std::string& title, const char* measured, const char* baseline,
                  const char* aim = nullptr) const {
    auto a = seconds_.find(measured);
    auto b = seconds_.find(baseline);
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
    std::printf("\n%s: %.3f", title.c_str(), a->second / b->second);
    if (aim != nullptr && !BriefRun()) std::printf(" (aim: at most %s)", aim);
    std::printf("\n");
  }

  // Whether a benchmark reported an error (and so measured nothing).
  bool Failed() const { return failed_; }

 private:
  std::map<std::string, double> seconds_;
  bool failed_ = false;
};

// Runs the program's benchmarks with the repetitions of all of them in a random interleaved
// order, so that a measured run and its baseline meet the same moments of a shared machine (flags
// of the command line come later and win), then lets `report` print their ratios. A brief run
// gives a benchmark without a fixed number of iterations a hundredth of a second. Exits with 1
// when a benchmark failed or a flag is unknown.
inline int RunInterleaved(int argc, char** argv, const std::function<void(const RatioReporter&)>& report = {}) {
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char shortRuns[] = "--benchmark_min_time=0.01";
  const int programName = std::min(argc, 1);
  std::vector<char*> arguments(argv, argv + programName);
  arguments.push_back(interleave);
  if (BriefRun()) arguments.push_back(shortRuns);
  arguments.insert(arguments.end(), argv + programName, argv + argc);
  arguments.push_back(nullptr);
  int count = static_cast<int>(arguments.size()) - 1;
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (report) report(reporter);
  benchmark::Shutdown();
  if (reporter.Failed()) std::fprintf(stderr, "\nA benchmark failed: it measured nothing.\n");
  return reporter.Failed() ? 1 : 0;
}

}  // namespace Kelvarin::Bench
