// An XML load reads its file in one pass: the scan of a file's records and of their columns'
// values, as the load reads them, takes a time that grows with the file's size, however many
// comments and CDATA sections its records hold (once each such section made the scan search the
// rest of the file again, and each record was cut from the front of the text). Measured: the scan
// of a file of N records beside the scan of one of 8N records of the same kind. Prints the ratio.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "loads/XmlRecordScanner.h"

namespace {

using namespace Kelvarin;

constexpr int kRecords = 4000;
constexpr int kColumns = 3;

// A file of `records` records, each with a comment and a CDATA section that holds tags.
const std::wstring& Document(int records) {
  static std::map<int, std::wstring> documents;
  std::wstring& text = documents[records];
  if (text.empty()) {
    text = L"<?xml version=\"1.0\"?>\n<!-- the day's orders -->\n<orders>\n";
    for (int i = 0; i < records; ++i) {
      text += L"  <order><id>" + std::to_wstring(i) +
              L"</id><!-- checked --><note><![CDATA[a</order> & <b>]]></note><region>EU</region></order>\n";
    }
    text += L"</orders>\n";
  }
  return text;
}

// The records of the file and each column's value, read as the XML load reads them.
void ScanRecords(benchmark::State& state, int records) {
  const std::wstring& document = Document(records);
  for (auto _ : state) {
    XmlRecordScanner scanner(document);
    int values = 0;
    if (scanner.FindRoot()) {
      while (const auto record = scanner.NextRecord()) {
        for (const wchar_t* column : {L"id", L"note", L"region"}) {
          std::wstring value;
          values += FindXmlElement(*record, column, value) == XmlElementPresence::Present ? 1 : 0;
          benchmark::DoNotOptimize(value);
        }
      }
    }
    if (values != records * kColumns || !scanner.EndsWithRootEnd()) {
      state.SkipWithError("the file was not read whole");
      return;
    }
  }
}

void BM_ScanAFileOfNRecords(benchmark::State& state) { ScanRecords(state, kRecords); }
BENCHMARK(BM_ScanAFileOfNRecords)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));

void BM_ScanAFileOfEightTimesAsMany(benchmark::State& state) { ScanRecords(state, 8 * kRecords); }
BENCHMARK(BM_ScanAFileOfEightTimesAsMany)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));

}  // namespace

int main(int argc, char** argv) {
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    reporter.PrintRatio("Scan of an XML file of 8N records / of N records", "BM_ScanAFileOfEightTimesAsMany",
                        "BM_ScanAFileOfNRecords", "12");
  });
}
