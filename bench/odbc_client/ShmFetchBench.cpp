// Fetching 100,000 rows of three columns (integer, wide text, timestamp) from Debian's SQLite
// driver through the Rdbms layer: once with the data source's architecture "32", through the
// shared-memory back end and the server program, and once with "64", in process. Prints the
// ratio of the two.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "dao/ColumnBinding.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/Environment.h"
#include "rdbms/IConnection.h"
#include "rdbms/IStatement.h"
#include "rdbms/ScalarDataType.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

constexpr int kRows = 100000;
constexpr SQLLEN kLabelWidth = 40;
const std::wstring kQuery = L"SELECT id, label, stamp FROM bench_rows";
const char* const kBridgeName = "FetchThroughSharedMemory";
const char* const kInProcessName = "FetchInProcess";

struct BenchDataSource {
  Testing::TempFolder folder;
  std::wstring name = L"kv_bench";

  BenchDataSource() {
    Testing::OdbcTestEnvironment odbc(folder.Path());
    odbc.AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource("kv_bench", "SQLite3", {{"Database", (folder / "bench.db").string()}});
    odbc.Write();
    auto environment = Rdbms::Environment::Create(1);
    auto statement = environment->CreateConnection(name, L"", L"", DsnArchitecture::Bits64)->CreateStatement();
    statement->Execute(L"CREATE TABLE bench_rows (id INTEGER, label VARCHAR(40), stamp TIMESTAMP)");
    statement->Execute(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_wstring(kRows) +
                       L") INSERT INTO bench_rows SELECT i, 'row label ' || i, '2024-02-29 13:45:10' FROM n");
  }
};

BenchDataSource* dataSource = nullptr;

void FetchAllRows(benchmark::State& state, DsnArchitecture architecture) {
  auto environment = Rdbms::Environment::Create(1);
  auto statement = environment->CreateConnection(dataSource->name, L"", L"", architecture)->CreateStatement();
  Rdbms::IntegerDataType id;
  Rdbms::WideTextDataType label;
  Rdbms::TimestampDataType stamp;
  const std::vector<Dao::ColumnBinding> columns = {
      {L"id", &id, 1, 0}, {L"label", &label, kLabelWidth, 0}, {L"stamp", &stamp, 1, 0}};
  for (auto _ : state) {
    statement->Execute(kQuery);
    statement->BindColumns(columns);
    std::int64_t sum = 0;
    while (statement->Fetch() != Rdbms::StatementResult::NoData) {
      sum += id.Value() + static_cast<std::int64_t>(label.GetItemCount()) + stamp.Value().day;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void FetchThroughSharedMemory(benchmark::State& state) { FetchAllRows(state, DsnArchitecture::Bits32); }
void FetchInProcess(benchmark::State& state) { FetchAllRows(state, DsnArchitecture::Bits64); }

// Keeps the median time per iteration of each benchmark (or its single run when it is not
// repeated), to print their ratio at the end.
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
  void PrintRatio() const {
    auto bridge = seconds_.find(kBridgeName);
    auto inProcess = seconds_.find(kInProcessName);
    if (bridge == seconds_.end() || inProcess == seconds_.end() || inProcess->second <= 0) return;
    std::printf("\nShared-memory back end / in-process back end, %d rows of three columns: %.3f (aim: at most 2)\n",
                kRows, bridge->second / inProcess->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

// Repeated, and compared by their medians, because a shared machine makes single runs noisy.
BENCHMARK(FetchInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FetchThroughSharedMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchDataSource source;
  dataSource = &source;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
