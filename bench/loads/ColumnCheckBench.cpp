// An ODBC transfer whose columns need not all be there asks the source's catalog which are: each
// table once, every column answered from that read, so that the load takes a time that grows with
// its number of columns (once each column was a catalog call that read every column of the table, a
// time that grew with their square). Measured: the whole load of one row, its From a qualified
// table of the test data source and every eighth column missing there, with N columns beside one of
// 8N. Prints the ratio.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/loads/LoadHarness.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

// A brief run (CI) shows that the load still runs: fewer columns do that.
const int kColumns = Bench::BriefRun() ? 25 : 200;
const char* const kFewName = "CheckAndLoadNColumns";
const char* const kManyName = "CheckAndLoadEightTimesAsMany";

struct BenchCheck {
  Testing::TempFolder folder;
  std::unique_ptr<Testing::OdbcTestEnvironment> odbc;
  std::unique_ptr<Testing::LoadHarness> harness;
  int connection = 0;

  BenchCheck() {
    Testing::Repository::CreateRepositoryDatabase(folder / "kvrepo.db");
    odbc = std::make_unique<Testing::OdbcTestEnvironment>(folder / "odbc");
    const std::string databases = "kvrepo=" + (folder / "kvrepo.db").string() + ";dw=" + (folder / "dw.db").string();
    odbc->AddDataSource("kv_check_repository", TDLITE_DRIVER_PATH,
                        {{"Databases", databases}, {"CreateDatabases", "Yes"}});
    odbc->AddDataSource("kv_check_source", TDLITE_DRIVER_PATH,
                        {{"Databases", "stage=" + (folder / "stage.db").string()}, {"CreateDatabases", "Yes"}});
    odbc->Write();
    sqlite3* repository = nullptr;
    if (sqlite3_open((folder / "kvrepo.db").c_str(), &repository) != SQLITE_OK) {
      throw std::runtime_error("cannot open the repository");
    }
    Testing::Repository::RepositorySeed seed(repository, "main");
    connection = seed.AddConnection({.name = "CheckSource", .type = "O", .odbcSource = "kv_check_source",
                                     .attributes = "OdbcDsnArch~=2;64"});
    for (const int columns : {kColumns, 8 * kColumns}) AddLoad(seed, columns);
    sqlite3_close(repository);
    harness = std::make_unique<Testing::LoadHarness>("kv_check_repository", "bench", "bench");
    harness->load->jobSequence = 1;
  }

  static std::string TableName(int columns) { return "WIDE_" + std::to_string(columns); }

  // The source's stage.wide_<n> with the columns c1..cn of one row, the warehouse's WIDE_<n> and a
  // transfer between them whose every eighth column the source has not.
  void AddLoad(Testing::Repository::RepositorySeed& seed, int columns) {
    const std::string table = TableName(columns);
    const std::string sourceTable = "wide_" + std::to_string(columns);
    std::string source, target, values;
    std::vector<Testing::Repository::LoadColumnSeed> loadColumns;
    for (int i = 1; i <= columns; ++i) {
      const std::string column = "c" + std::to_string(i);
      target += std::string(i == 1 ? "" : ", ") + "C" + std::to_string(i) + " INTEGER";
      loadColumns.push_back({.name = "C" + std::to_string(i),
                             .sourceTable = sourceTable,
                             .sourceColumn = i % 8 == 0 ? "gone" + std::to_string(i) : column});
      source += std::string(i == 1 ? "" : ", ") + column + " INTEGER";
      values += std::string(i == 1 ? "" : ", ") + std::to_string(i);
    }
    Session("stage", "stage.db", "CREATE TABLE stage." + sourceTable + " (" + source + ")");
    Session("stage", "stage.db", "INSERT INTO stage." + sourceTable + " VALUES (" + values + ")");
    Session("dw", "dw.db", "CREATE TABLE dw." + table + " (" + target + ")");
    tables[columns] = seed.AddLoadTable({.name = table,
                                         .loadType = "O",
                                         .connectionKey = connection,
                                         .database = "dw",
                                         .columns = loadColumns,
                                         .otherColumns = {{"lt_from_table", "stage." + sourceTable},
                                                          {"lt_transform_ind", std::string("Y")},
                                                          {"lt_non_mandatory_ind", std::string("Y")}}});
  }

  void Session(const std::string& database, const std::string& file, const std::string& sql) {
    Testing::TdLite::SessionOptions options;
    options.databases = {{database, folder / file}};
    options.createMissingDatabases = true;
    Testing::TdLite::Session(options).Execute(sql);
  }

  std::map<int, int> tables;  // the load table of each number of columns
};

BenchCheck* bench = nullptr;

void CheckAndLoad(benchmark::State& state, int columns) {
  const std::string table = BenchCheck::TableName(columns);
  const std::wstring expected = L"Load Completed Normally. 1 rows inserted.";
  for (auto _ : state) {
    state.PauseTiming();
    bench->Session("dw", "dw.db", "DELETE FROM dw." + table);
    state.ResumeTiming();
    Testing::LoadHarness& harness = *bench->harness;
    const bool loaded = harness.load->Load(bench->tables.at(columns), Platform::FromUtf8(table), 1, 0);
    if (!loaded || harness.load->resultText != expected) {
      state.SkipWithError(Platform::ToUtf8(loaded ? harness.load->resultText : harness.frame.lastError).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * columns);
}

void CheckAndLoadNColumns(benchmark::State& state) { CheckAndLoad(state, kColumns); }
void CheckAndLoadEightTimesAsMany(benchmark::State& state) { CheckAndLoad(state, 8 * kColumns); }

}  // namespace

BENCHMARK(CheckAndLoadNColumns)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));
BENCHMARK(CheckAndLoadEightTimesAsMany)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));

int main(int argc, char** argv) {
  BenchCheck check;
  bench = &check;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    reporter.PrintRatio("ODBC transfer whose columns are checked: 8N columns / N columns, N = " +
                            std::to_string(kColumns),
                        kManyName, kFewName, "12");
  });
}
