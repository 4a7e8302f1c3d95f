#pragma once
// The console reporter of the benchmark programs that compare a measured run with a baseline run
// of the same program: it keeps the median time of each benchmark (or its single run when it is
// not repeated) and prints the ratio of two of them at the end. And how such a program runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kelvarin::Bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // "<title>: <measured / baseline> (aim: at most <aim>)", when both ran; without an aim, the
  // ratio alone.
  void PrintRatio(const std::string& title, const char* measured, const char* baseline,
                  const char* aim = nullptr) const {
    auto a = seconds_.find(measured);
    auto b = seconds_.find(baseline);
    if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) return;
    std::printf("\n%s: %.3f", title.c_str(), a->second / b->second);
    if (aim != nullptr) std::printf(" (aim: at most %s)", aim);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> seconds_;
};

// Runs the program's benchmarks with the repetitions of all of them in a random interleaved
// order, so that a measured run and its baseline meet the same moments of a shared machine (flags
// of the command line come later and win), then lets `report` print their ratios.
inline int RunInterleaved(int argc, char** argv, const std::function<void(const RatioReporter&)>& report) {
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments(argv, argv + argc);
  arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
  arguments.push_back(nullptr);
  int count = static_cast<int>(arguments.size()) - 1;
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace Kelvarin::Bench
