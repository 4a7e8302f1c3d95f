#pragma once
// The console reporter of the benchmark programs that compare a measured run with a baseline run
// of the same program: it keeps the median time of each benchmark (or its single run when it is
// not repeated) and prints the ratio of two of them at the end. And how such a program starts.

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Initializes the library with every benchmark's repetitions run in a random interleaved order,
// so that a measured run and its baseline meet the same moments of a shared machine. Flags of
// the command line come later and win.
inline void InitializeInterleaved(int& argc, char**& argv) {
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> arguments;
  arguments.assign(argv, argv + argc);
  arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
  arguments.push_back(nullptr);
  argc = static_cast<int>(arguments.size()) - 1;
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
}

}  // namespace Kelvarin::Bench
