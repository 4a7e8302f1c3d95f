// A connection's attribute list is walked item by item, and a key the list does not know may hold
// a counted value or a number, so that the walk goes on from both of its ends. A long list of such
// keys, each counting far past the end, must still be walked in a time that grows with its length:
// measured against one pass over the same text, which counts its UTF-16 units.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/RatioReporter.h"
#include "metacom/ConnectionAttributes.h"
#include "platform/Text.h"

namespace {

// About 256,000 characters of items "Foo~=99999999;", emoji among them, and no mark.
const std::wstring& LongList() {
  static const std::wstring text = [] {
    std::wstring list;
    while (list.size() < 256000) list += L"Foo~=99999999;\U0001F600;";
    return list;
  }();
  return text;
}

void BM_WalkALongListOfUnknownKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelvarin::HasDataWarehouseMark(LongList()));
}
BENCHMARK(BM_WalkALongListOfUnknownKeys)->Unit(benchmark::kMillisecond)->Repetitions(Kelvarin::Bench::Repeated(5));

void BM_MeasureTheSameText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelvarin::Platform::Utf16Length(LongList()));
}
BENCHMARK(BM_MeasureTheSameText)->Unit(benchmark::kMillisecond)->Repetitions(Kelvarin::Bench::Repeated(5));

}  // namespace

int main(int argc, char** argv) {
  return Kelvarin::Bench::RunInterleaved(argc, argv, [](const Kelvarin::Bench::RatioReporter& reporter) {
    reporter.PrintRatio("Walk of a long attribute list / one pass measuring it", "BM_WalkALongListOfUnknownKeys",
                        "BM_MeasureTheSameText", "400");
  });
}
