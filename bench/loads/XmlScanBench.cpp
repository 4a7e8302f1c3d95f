// An XML load reads its file in one pass: the load's own read of its data file (ReadXmlDocument:
// the file read, its records found and their places kept, each column's value judged, its end
// judged) takes a time that grows with the file's size, however many comments and CDATA sections
// its records hold. Once each such section made the scan search the rest of the file again, and
// each record was cut from the front of the text; finding a record's place by searching the whole
// document for it again would do the same. Measured: the read of a file of N records beside the
// read of one of 8N records of the same kind. Prints the ratio.

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "job_host/CMainFrameShared.h"
#include "loads/CObjLoadTeraCom.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

constexpr int kRecords = 4000;

// A file of `records` records, each with a comment and a CDATA section that holds tags, written
// once into the folder.
const std::wstring& DocumentFile(int records) {
  static Testing::TempFolder folder;
  static std::map<int, std::wstring> files;
  std::wstring& file = files[records];
  if (file.empty()) {
    const std::filesystem::path path = folder / ("orders_" + std::to_string(records) + ".xml");
    std::ofstream out(path);
    out << "<?xml version=\"1.0\"?>\n<!-- the day's orders -->\n<orders>\n";
    for (int i = 0; i < records; ++i) {
      out << "  <order id=\"" << i << "\" note='a>b'><id>" << i
          << "</id><!-- checked --><note><![CDATA[a</order> & <b>]]></note><region>EU</region></order>\n";
    }
    out << "</orders>\n";
    file = Platform::FromUtf8(path.string());
  }
  return file;
}

// The file read as the XML load reads it before its pre-load action.
void ReadRecords(benchmark::State& state, int records) {
  CMainFrameShared frame;
  CObjLoadTeraCom load(nullptr);
  load.SetMainFrame(&frame);
  CObjLoadTeraCom::XmlLoadRun made;
  made.dataFile = DocumentFile(records);
  made.columns = {
      {L"ID", L"INTEGER", L"id"}, {L"NOTE", L"VARCHAR(40)", L"note"}, {L"REGION", L"VARCHAR(5)", L"region"}};
  for (auto _ : state) {
    CObjLoadTeraCom::XmlLoadRun run = made;
    if (!load.ReadXmlDocument(run) || run.records.size() != static_cast<std::size_t>(records)) {
      state.SkipWithError(("the file was not read whole: " + Platform::ToUtf8(frame.lastError)).c_str());
      return;
    }
    benchmark::DoNotOptimize(run.records.data());
  }
}

void BM_ReadAFileOfNRecords(benchmark::State& state) { ReadRecords(state, kRecords); }
BENCHMARK(BM_ReadAFileOfNRecords)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));

void BM_ReadAFileOfEightTimesAsMany(benchmark::State& state) { ReadRecords(state, 8 * kRecords); }
BENCHMARK(BM_ReadAFileOfEightTimesAsMany)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));

}  // namespace

int main(int argc, char** argv) {
  // The document of 8N records outgrows the sizes the allocator takes from its heap.
  Bench::KeepBlocksInTheHeap();
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    reporter.PrintRatio("The XML load's read of a file of 8N records / of N records", "BM_ReadAFileOfEightTimesAsMany",
                        "BM_ReadAFileOfNRecords", "12");
  });
}
