// A connection's attribute list is walked item by item, and a key the list does not know may hold
// a counted value or a number, so that the walk goes on from both of its ends. A long list of such
// keys, each counting far past the end, must still be walked in a time that grows with its length:
// measured against one pass over the same text, which counts its UTF-16 units. The walk also looks
// for the next character that no key holds (beyond ASCII, or a control character); in a list of
// ASCII text alone there is none, so that a search begun afresh at each item would read the rest of
// the list each time: measured on such a list of N and of 8N characters.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "bench/RatioReporter.h"
#include "metacom/ConnectionAttributes.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kAsciiCharacters = 32000;

// About `characters` characters of `item` repeated, made once.
const std::wstring& RepeatedItems(const std::wstring& item, std::size_t characters) {
  static std::map<std::pair<std::wstring, std::size_t>, std::wstring> lists;
  std::wstring& list = lists[{item, characters}];
  while (list.size() < characters) list += item;
  return list;
}

// About 256,000 characters of items "Foo~=99999999;", emoji among them, and no mark.
const std::wstring& LongList() { return RepeatedItems(L"Foo~=99999999;\U0001F600;", 256000); }

void BM_WalkALongListOfUnknownKeys(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelvarin::HasDataWarehouseMark(LongList()));
}
BENCHMARK(BM_WalkALongListOfUnknownKeys)->Unit(benchmark::kMillisecond)->Repetitions(Kelvarin::Bench::Repeated(5));

void BM_MeasureTheSameText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Kelvarin::Platform::Utf16Length(LongList()));
}
BENCHMARK(BM_MeasureTheSameText)->Unit(benchmark::kMillisecond)->Repetitions(Kelvarin::Bench::Repeated(5));

// Items "Foo~=99999999;" of ASCII text alone, and no mark.
void WalkAnAsciiList(benchmark::State& state, std::size_t characters) {
  const std::wstring& list = RepeatedItems(L"Foo~=99999999;", characters);
  for (auto _ : state) benchmark::DoNotOptimize(Kelvarin::HasDataWarehouseMark(list));
}

void BM_WalkAnAsciiListOfN(benchmark::State& state) { WalkAnAsciiList(state, kAsciiCharacters); }
BENCHMARK(BM_WalkAnAsciiListOfN)->Unit(benchmark::kMillisecond)->Repetitions(Kelvarin::Bench::Repeated(5));

void BM_WalkAnAsciiListOfEightTimesAsMany(benchmark::State& state) { WalkAnAsciiList(state, 8 * kAsciiCharacters); }
BENCHMARK(BM_WalkAnAsciiListOfEightTimesAsMany)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Kelvarin::Bench::Repeated(5));

}  // namespace

int main(int argc, char** argv) {
  // The walk's records of a list of 8N characters outgrow the sizes the allocator takes from its heap.
  Kelvarin::Bench::KeepBlocksInTheHeap();
  return Kelvarin::Bench::RunInterleaved(argc, argv, [](const Kelvarin::Bench::RatioReporter& reporter) {
    reporter.PrintRatio("Walk of a long attribute list / one pass measuring it", "BM_WalkALongListOfUnknownKeys",
                        "BM_MeasureTheSameText", "400");
    reporter.PrintRatio("Walk of an attribute list of ASCII text of 8N characters / of N characters",
                        "BM_WalkAnAsciiListOfEightTimesAsMany", "BM_WalkAnAsciiListOfN", "12");
  });
}
