// The ODBC transfer load of 100,000 rows of three columns from a data source of Debian's SQLite
// driver into a warehouse table of the test data source, one INSERT a row as the load does it,
// against SQLite's own bulk insert of the same rows (one prepared INSERT in one transaction, read
// straight from the source file). Prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/RatioReporter.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/loads/LoadHarness.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

constexpr int kRows = 100000;
const char* const kTransferName = "OdbcTransferLoad";
const char* const kBulkName = "SqliteBulkInsert";

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error == nullptr ? sql : error;
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

sqlite3* Open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
  sqlite3_busy_timeout(db, 30000);
  return db;
}

struct BenchLoad {
  Testing::TempFolder folder;
  std::unique_ptr<Testing::OdbcTestEnvironment> odbc;
  std::unique_ptr<Testing::LoadHarness> harness;
  int loadTable = 0;

  BenchLoad() {
    sqlite3* source = Open(folder / "source.db");
    Exec(source, "CREATE TABLE bench_rows (id INTEGER, label VARCHAR(40), amount DECIMAL(10,2))");
    Exec(source, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
                     ") INSERT INTO bench_rows SELECT i, 'row label ' || i, i % 1000 + 0.25 FROM n");
    sqlite3_close(source);

    Testing::Repository::CreateRepositoryDatabase(folder / "kvrepo.db");
    odbc = std::make_unique<Testing::OdbcTestEnvironment>(folder / "odbc");
    odbc->AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    odbc->AddDataSource("kv_bench_source", "SQLite3", {{"Database", (folder / "source.db").string()}});
    odbc->AddDataSource("kv_bench_repository", TDLITE_DRIVER_PATH,
                        {{"Databases", "kvrepo=" + (folder / "kvrepo.db").string() + ";dw=" + (folder / "dw.db").string()},
                         {"CreateDatabases", "Yes"}});
    odbc->Write();
    Warehouse("CREATE TABLE dw.BENCH_ROWS (ID INTEGER, LABEL VARCHAR(40), AMOUNT DECIMAL(10,2))");

    sqlite3* repository = Open(folder / "kvrepo.db");
    Testing::Repository::RepositorySeed seed(repository, "main");
    const int connection = seed.AddConnection({.name = "BenchSource", .type = "O", .odbcSource = "kv_bench_source",
                                               .attributes = "OdbcDsnArch~=2;64"});
    loadTable = seed.AddLoadTable({.name = "BENCH_ROWS",
                                   .loadType = "O",
                                   .connectionKey = connection,
                                   .database = "dw",
                                   .sourceColumns = "id, label, amount",
                                   .otherColumns = {{"lt_from_table", std::string("bench_rows")}}});
    sqlite3_close(repository);
    harness = std::make_unique<Testing::LoadHarness>("kv_bench_repository", "bench", "bench");
    harness->load->jobSequence = 1;
  }

  void Warehouse(const std::string& sql) {
    Testing::TdLite::SessionOptions options;
    options.databases = {{"dw", folder / "dw.db"}};
    options.createMissingDatabases = true;
    Testing::TdLite::Session(options).Execute(sql);
  }
};

BenchLoad* bench = nullptr;

void OdbcTransferLoad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bench->Warehouse("DELETE FROM dw.BENCH_ROWS");
    state.ResumeTiming();
    const bool loaded = bench->harness->load->Load(bench->loadTable, L"BENCH_ROWS", 1, 0);
    const std::wstring expected = L"Load Completed Normally. " + std::to_wstring(kRows) + L" rows inserted.";
    if (!loaded || bench->harness->load->resultText != expected) {
      state.SkipWithError(Platform::ToUtf8(loaded ? bench->harness->load->resultText : bench->harness->frame.lastError).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void SqliteBulkInsert(benchmark::State& state) {
  sqlite3* source = Open(bench->folder / "source.db");
  sqlite3* target = Open(bench->folder / "bulk.db");
  Exec(target, "CREATE TABLE IF NOT EXISTS BENCH_ROWS (ID INTEGER, LABEL VARCHAR(40), AMOUNT DECIMAL(10,2))");
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(source, "SELECT id, label, amount FROM bench_rows", -1, &read, nullptr);
  sqlite3_prepare_v2(target, "INSERT INTO BENCH_ROWS VALUES (?, ?, ?)", -1, &insert, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    Exec(target, "DELETE FROM BENCH_ROWS");
    state.ResumeTiming();
    Exec(target, "BEGIN");
    sqlite3_reset(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
      sqlite3_reset(insert);
      for (int column = 0; column < 3; ++column) sqlite3_bind_value(insert, column + 1, sqlite3_column_value(read, column));
      sqlite3_step(insert);
    }
    Exec(target, "COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  sqlite3_finalize(read);
  sqlite3_finalize(insert);
  sqlite3_close(source);
  sqlite3_close(target);
}

}  // namespace

// The transfer takes seconds: one run of it; the baseline, short, by the median of five.
BENCHMARK(OdbcTransferLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SqliteBulkInsert)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchLoad load;
  bench = &load;
  Bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("ODBC transfer load / SQLite's own bulk insert, " + std::to_string(kRows) + " rows of three columns",
                      kTransferName, kBulkName);
  benchmark::Shutdown();
  return 0;
}
