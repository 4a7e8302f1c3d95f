// A load whose columns need not all be there asks its source's catalog which are: each table once,
// every column answered from that read, so that the load takes a time that grows with its number of
// columns (once each column was a question of its own, each reading the table's rows in the catalog,
// a time that grew with their square). Measured on both roads that ask so: the ODBC transfer, whose
// driver's catalog is asked, and the database-link load, whose link's catalog (all_tab_columns) is
// asked with a statement. Each is the whole load of one row, its From a qualified table and every
// eighth column missing there, with N columns beside one of 8N. And a column the catalog lacks is
// asked of the source itself before it is loaded blank (its select prepared): a transfer of N columns
// that its source lacks, each so confirmed, beside the same load of N columns unchecked, whose source
// has them, as a load without the check must. Prints the ratios.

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
#include "testing/repository/SqliteStatement.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/loads/LoadHarness.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

// A brief run (CI) shows that the loads still run: fewer columns do that.
const int kColumns = Bench::BriefRun() ? 25 : 200;

// The roads measured, each a load of N columns and one of 8N; and the transfer of N columns that its
// source lacks, checked and unchecked.
enum class Road { Transfer, Link, Lacking, Unchecked };

struct BenchCheck {
  Testing::TempFolder folder;
  std::unique_ptr<Testing::OdbcTestEnvironment> odbc;
  std::unique_ptr<Testing::LoadHarness> harness;
  int transferConnection = 0;
  int linkConnection = 0;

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
    // The link's catalog, in the repository's database, which the link load's questions reach; its
    // rows found by their schema and table, as a database's own catalog finds them.
    Testing::Repository::ExecuteSql(repository,
                                 "CREATE TABLE all_tab_columns (owner TEXT, table_name TEXT, column_name TEXT)");
    Testing::Repository::ExecuteSql(repository,
                                    "CREATE INDEX all_tab_columns_table ON all_tab_columns (owner, table_name)");
    Testing::Repository::RepositorySeed seed(repository, "main");
    transferConnection = seed.AddConnection({.name = "CheckSource", .type = "O", .odbcSource = "kv_check_source",
                                             .attributes = "OdbcDsnArch~=2;64"});
    linkConnection = seed.AddConnection({.name = "CheckLink", .type = "D"});
    Testing::Repository::ExecuteSql(repository, "BEGIN");
    for (const Road road : {Road::Transfer, Road::Link}) {
      for (const int columns : {kColumns, 8 * kColumns}) AddLoad(seed, repository, road, columns);
    }
    for (const Road road : {Road::Lacking, Road::Unchecked}) AddLoad(seed, repository, road, kColumns);
    Testing::Repository::ExecuteSql(repository, "COMMIT");
    sqlite3_close(repository);
    harness = std::make_unique<Testing::LoadHarness>("kv_check_repository", "bench", "bench");
    harness->load->jobSequence = 1;
    // Every load once before any is measured: a load's first run in the program (the first connection
    // to the source, its rows of the repository read for the first time) takes two to five times as
    // long as the next, a cost no measured run should carry.
    for (const auto& entry : tables) Load(entry.first);
  }

  // Loads the table of a road and number of columns: whether the load ran.
  bool Load(const std::string& table) {
    return harness->load->Load(tables.at(table), Platform::FromUtf8(table), 1, 0);
  }

  static std::string TableName(Road road, int columns) {
    const char* names[] = {"WIDE_", "LINKED_", "LACKING_", "UNCHECKED_"};
    return names[static_cast<int>(road)] + std::to_string(columns);
  }

  // The warehouse's table of the road and number of columns (C1..Cn), the source's table of one row
  // whose every eighth column the load asks for is not there, and the load between them: the
  // transfer's source is the source data source's stage.wide_<n>, the link load's the warehouse's
  // dw.SOURCE_<n>, which the link's catalog holds. The loads of columns the source lacks read the
  // transfer's stage.wide_<n>: checked, every column gone; unchecked, every column there.
  void AddLoad(Testing::Repository::RepositorySeed& seed, sqlite3* repository, Road road, int columns) {
    const std::string table = TableName(road, columns);
    const bool transfer = road != Road::Link;
    const bool lacking = road == Road::Lacking;
    const bool sharesSource = road == Road::Lacking || road == Road::Unchecked;  // the transfer's
    const std::string sourceTable = (transfer ? "wide_" : "SOURCE_") + std::to_string(columns);
    const std::string schema = transfer ? "stage" : "dw";
    std::string source, target, values;
    std::vector<Testing::Repository::LoadColumnSeed> loadColumns;
    for (int i = 1; i <= columns; ++i) {
      const std::string column = (transfer ? "c" : "C") + std::to_string(i);
      target += std::string(i == 1 ? "" : ", ") + "C" + std::to_string(i) + " INTEGER";
      loadColumns.push_back({.name = "C" + std::to_string(i),
                             .sourceTable = sourceTable,
                             .sourceColumn = lacking || (!sharesSource && i % 8 == 0) ? "gone" + std::to_string(i)
                                                                                         : column});
      source += std::string(i == 1 ? "" : ", ") + column + " INTEGER";
      values += std::string(i == 1 ? "" : ", ") + std::to_string(i);
      if (!transfer) {
        Testing::Repository::ExecuteSql(repository, "INSERT INTO all_tab_columns VALUES ('DW', '" + sourceTable +
                                                     "', '" + column + "')");
      }
    }
    if (!sharesSource) {
      Session(schema, schema + ".db", "CREATE TABLE " + schema + "." + sourceTable + " (" + source + ")");
      Session(schema, schema + ".db", "INSERT INTO " + schema + "." + sourceTable + " VALUES (" + values + ")");
    }
    Session("dw", "dw.db", "CREATE TABLE dw." + table + " (" + target + ")");
    tables[table] = seed.AddLoadTable({.name = table,
                                       .loadType = transfer ? "O" : "D",
                                       .connectionKey = transfer ? transferConnection : linkConnection,
                                       .database = "dw",
                                       .columns = loadColumns,
                                       .otherColumns = {{"lt_from_table", schema + "." + sourceTable},
                                                        {"lt_transform_ind", std::string("Y")},
                                                        {"lt_non_mandatory_ind",
                                                         std::string(road == Road::Unchecked ? "N" : "Y")}}});
  }

  void Session(const std::string& database, const std::string& file, const std::string& sql) {
    Testing::TdLite::SessionOptions options;
    options.databases = {{database, folder / file}};
    options.createMissingDatabases = true;
    Testing::TdLite::Session(options).Execute(sql);
  }

  std::map<std::string, int> tables;  // the load table of each road and number of columns
};

BenchCheck* bench = nullptr;

void CheckAndLoad(benchmark::State& state, Road road, int columns) {
  const std::string table = BenchCheck::TableName(road, columns);
  const std::wstring expected = L"Load Completed Normally. 1 rows inserted.";
  for (auto _ : state) {
    state.PauseTiming();
    bench->Session("dw", "dw.db", "DELETE FROM dw." + table);
    state.ResumeTiming();
    const bool loaded = bench->Load(table);
    const Testing::LoadHarness& harness = *bench->harness;
    if (!loaded || harness.load->resultText != expected) {
      state.SkipWithError(Platform::ToUtf8(loaded ? harness.load->resultText : harness.frame.lastError).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * columns);
}

void CheckAndLoadNColumns(benchmark::State& state) { CheckAndLoad(state, Road::Transfer, kColumns); }
void CheckAndLoadEightTimesAsMany(benchmark::State& state) { CheckAndLoad(state, Road::Transfer, 8 * kColumns); }
void LinkCheckAndLoadNColumns(benchmark::State& state) { CheckAndLoad(state, Road::Link, kColumns); }
void LinkCheckAndLoadEightTimesAsMany(benchmark::State& state) { CheckAndLoad(state, Road::Link, 8 * kColumns); }
void LoadColumnsTheSourceLacks(benchmark::State& state) { CheckAndLoad(state, Road::Lacking, kColumns); }
void LoadTheSameUnchecked(benchmark::State& state) { CheckAndLoad(state, Road::Unchecked, kColumns); }

// The checked load and its baseline, whose ratio is held to an aim, each in many short runs spread
// among the others', so that their medians meet the same moments of a shared machine: five runs of
// half a second each met moments of their own, which put the ratio up to two fifths off.
void ManyShortRuns(benchmark::internal::Benchmark* runs) {
  runs->Unit(benchmark::kMillisecond)
      ->Iterations(Bench::Repeated(4))
      ->Repetitions(Bench::Repeated(40))
      ->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(CheckAndLoadNColumns)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));
BENCHMARK(CheckAndLoadEightTimesAsMany)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));
BENCHMARK(LinkCheckAndLoadNColumns)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));
BENCHMARK(LinkCheckAndLoadEightTimesAsMany)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5));
BENCHMARK(LoadColumnsTheSourceLacks)->Apply(ManyShortRuns);
BENCHMARK(LoadTheSameUnchecked)->Apply(ManyShortRuns);

int main(int argc, char** argv) {
  Bench::StayOnOneProcessor();
  BenchCheck check;
  bench = &check;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    const std::string columns = ", N = " + std::to_string(kColumns);
    reporter.PrintRatio("ODBC transfer whose columns are checked: 8N columns / N columns" + columns,
                        "CheckAndLoadEightTimesAsMany", "CheckAndLoadNColumns", "12");
    reporter.PrintRatio("Database-link load whose columns are checked: 8N columns / N columns" + columns,
                        "LinkCheckAndLoadEightTimesAsMany", "LinkCheckAndLoadNColumns", "12");
    reporter.PrintRatio("ODBC transfer of N columns its source lacks, each asked of the source / the same load "
                        "unchecked" + columns,
                        "LoadColumnsTheSourceLacks", "LoadTheSameUnchecked", "2");
  });
}
