// Fetching 100,000 rows of three columns (integer, wide text, timestamp) from Debian's SQLite
// driver three ways: directly on the driver manager in this process, through the Rdbms layer in
// process (architecture "64"), and through the Rdbms layer, the shared-memory back end and the
// server program (architecture "32"). Prints the ratios of the layer to the driver manager and of
// the shared-memory back end to the in-process one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/DriverManagerStatement.h"
#include "bench/RatioReporter.h"
#include "rdbms/ColumnBinding.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/Environment.h"
#include "rdbms/IConnection.h"
#include "rdbms/IStatement.h"
#include "rdbms/ScalarDataType.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

// The fill, the rows-per-second figure and the printed titles all take the row count from here, so
// they change together.
constexpr int kRows = 100000;
// In characters, as in the table's VARCHAR(40). The longest label, "row label 100000", takes 16 of
// them.
constexpr SQLLEN kLabelWidth = 40;
const std::wstring kQuery = L"SELECT id, label, stamp FROM bench_rows";
// BENCHMARK registers a benchmark under its function's name, and the ratios are looked up by these
// strings, so renaming a function means changing its string too.
const char* const kDirectName = "FetchDirectlyOnDriverManager";
const char* const kInProcessName = "FetchInProcess";
const char* const kBridgeName = "FetchThroughSharedMemory";

// Makes and fills the table once, before any timing. The database file lies in `folder`, so the
// object has to live until the last benchmark has run.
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
    // One statement makes all the rows: n starts at 1 and grows while i < 100000, so 99999 still
    // yields 100000 and the recursion ends there.
    statement->Execute(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_wstring(kRows) +
                       L") INSERT INTO bench_rows SELECT i, 'row label ' || i, '2024-02-29 13:45:10' FROM n");
  }
};

// Benchmark functions receive only their state, so main hands them the data source through this
// pointer, set before the run starts.
BenchDataSource* dataSource = nullptr;

// Connecting happens outside the timed loop; an iteration covers executing the query, binding and
// fetching all rows.
void FetchThroughRdbmsLayer(benchmark::State& state, DsnArchitecture architecture) {
  auto environment = Rdbms::Environment::Create(1);
  auto statement = environment->CreateConnection(dataSource->name, L"", L"", architecture)->CreateStatement();
  Rdbms::IntegerDataType id;
  Rdbms::WideTextDataType label;
  Rdbms::TimestampDataType stamp;
  // The bindings hold the addresses of the three values above, which must therefore outlive the
  // loop.
  const std::vector<Rdbms::ColumnBinding> columns = {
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

void FetchInProcess(benchmark::State& state) { FetchThroughRdbmsLayer(state, DsnArchitecture::Bits64); }
void FetchThroughSharedMemory(benchmark::State& state) { FetchThroughRdbmsLayer(state, DsnArchitecture::Bits32); }

// Follows the same steps as the layer's loop, executing, binding again and fetching to the end, so
// that the ratio compares like with like.
void FetchDirectlyOnDriverManager(benchmark::State& state) {
  Bench::DriverManagerStatement direct(Platform::ToSqlWide(dataSource->name), u"", u"");
  const SQLHSTMT statement = direct.Handle();
  const std::u16string query = Platform::ToSqlWide(kQuery);

  SQLINTEGER id = 0;
  // One more than the label's width, for the terminating null that the driver writes.
  SQLWCHAR label[kLabelWidth + 1];
  SQL_TIMESTAMP_STRUCT stamp{};
  SQLLEN indicators[3] = {};
  // Each pass first closes the cursor the pass before left open, since a statement with an open
  // cursor cannot be executed again; on the first pass there is none to close.
  for (auto _ : state) {
    ::SQLFreeStmt(statement, SQL_CLOSE);
    direct.ExecDirect(query);
    ::SQLFreeStmt(statement, SQL_UNBIND);
    ::SQLBindCol(statement, 1, SQL_C_SLONG, &id, sizeof id, &indicators[0]);
    ::SQLBindCol(statement, 2, SQL_C_WCHAR, label, sizeof label, &indicators[1]);
    ::SQLBindCol(statement, 3, SQL_C_TIMESTAMP, &stamp, sizeof stamp, &indicators[2]);
    // The label's indicator counts bytes, two to a character: row 1, "row label 1", adds 1 + 22 /
    // 2 + 29 = 41.
    std::int64_t sum = 0;
    while (::SQLFetch(statement) != SQL_NO_DATA) sum += id + indicators[1] / 2 + stamp.day;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Repeated, and compared by their medians, because a shared machine makes single runs noisy.
BENCHMARK(FetchDirectlyOnDriverManager)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(FetchInProcess)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5))->ReportAggregatesOnly(true);
BENCHMARK(FetchThroughSharedMemory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);

// `source` stays on this stack frame until RunInterleaved has returned, which keeps the pointer
// valid for every benchmark.
int main(int argc, char** argv) {
  BenchDataSource source;
  dataSource = &source;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    const std::string rows = ", " + std::to_string(kRows) + " rows of three columns";
    // The in-process time is the numerator here and the denominator below, so the product of both
    // ratios sets shared memory against the bare driver manager: 1.1 and 1.8 would make 1.98.
    reporter.PrintRatio("Rdbms layer / direct driver manager" + rows, kInProcessName, kDirectName, "1.2");
    reporter.PrintRatio("Shared-memory back end / in-process back end" + rows, kBridgeName, kInProcessName, "2");
  });
}
