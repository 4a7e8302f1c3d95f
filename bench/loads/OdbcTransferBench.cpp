// The ODBC transfer load of 100,000 rows of three columns from a data source of Debian's SQLite
// driver into a warehouse table of the test data source, one INSERT a row as the load does it:
// with the warehouse reached in process and through the server program (the job runner's default
// architecture). Baselines: SQLite's own bulk insert of the same rows (one prepared INSERT in one
// transaction, read straight from the source file), and the very INSERT texts the load sends,
// sent one by one straight through the driver manager (what is left is the runner's own cost).
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/DriverManagerStatement.h"
#include "bench/RatioReporter.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/Session.h"
#include "testing/tdlite/engine/Tokenizer.h"
#include "tests/loads/LoadHarness.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

// A brief run (CI) shows that each transfer still runs: a twentieth of the rows does that.
const int kRows = Bench::BriefRun() ? 5000 : 100000;
const char* const kTransferName = "OdbcTransferLoad";
const char* const kBridgeTransferName = "OdbcTransferThroughServerProgram";
const char* const kDirectName = "SameInsertTextsSentDirectly";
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

// Whether a request is an INSERT into dw.BENCH_ROWS, its names quoted or not, in any case: the
// load's own INSERTs among the repository's statements of the same data source.
bool InsertsIntoLoadTable(const std::string& request) {
  const std::vector<Testing::TdLite::Token> tokens = Testing::TdLite::Tokenize(request);
  const auto nameAt = [&](std::size_t at, std::string_view name) {
    return tokens[at].IsName() && Testing::TdLite::EqualsNoCaseAscii(tokens[at].Name(), name);
  };
  return tokens.size() > 5 && tokens[0].Is("insert") && tokens[1].Is("into") && nameAt(2, "dw") && tokens[3].Is(".") &&
         nameAt(4, "BENCH_ROWS");
}

struct BenchLoad {
  Testing::TempFolder folder;
  std::unique_ptr<Testing::OdbcTestEnvironment> odbc;
  std::unique_ptr<Testing::LoadHarness> harness;
  std::unique_ptr<Testing::LoadHarness> bridgeHarness;
  std::vector<std::u16string> insertTexts;  // what the load sends, in order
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
    const std::string databases = "kvrepo=" + (folder / "kvrepo.db").string() + ";dw=" + (folder / "dw.db").string();
    odbc->AddDataSource("kv_bench_repository", TDLITE_DRIVER_PATH,
                        {{"Databases", databases}, {"CreateDatabases", "Yes"}});
    odbc->AddDataSource("kv_bench_journaled", TDLITE_DRIVER_PATH,
                        {{"Databases", databases}, {"Journal", (folder / "requests.txt").string()}});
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
    bridgeHarness =
        std::make_unique<Testing::LoadHarness>("kv_bench_repository", "bench", "bench", DsnArchitecture::Bits32);
    bridgeHarness->load->jobSequence = 1;
    RecordInsertTexts();
  }

  // One load through a data source that journals its requests: a line each, a line break written
  // as a backslash and "n".
  void RecordInsertTexts() {
    Testing::LoadHarness journaled("kv_bench_journaled", "bench", "bench");
    journaled.load->jobSequence = 1;
    if (!journaled.load->Load(loadTable, L"BENCH_ROWS", 1, 0)) throw std::runtime_error("the recording load failed");
    std::ifstream journal(folder / "requests.txt");
    for (std::string line; std::getline(journal, line);) {
      for (std::size_t at = line.find("\\n"); at != std::string::npos; at = line.find("\\n", at + 1)) {
        line.replace(at, 2, "\n");
      }
      if (InsertsIntoLoadTable(line)) insertTexts.push_back(Platform::ToSqlWide(Platform::FromUtf8(line)));
    }
    if (insertTexts.size() != static_cast<std::size_t>(kRows)) {
      throw std::runtime_error("the load's INSERTs were not recorded");
    }
    Warehouse("DELETE FROM dw.BENCH_ROWS");
  }

  void Warehouse(const std::string& sql) {
    Testing::TdLite::SessionOptions options;
    options.databases = {{"dw", folder / "dw.db"}};
    options.createMissingDatabases = true;
    Testing::TdLite::Session(options).Execute(sql);
  }
};

BenchLoad* bench = nullptr;

void RunTransferLoad(benchmark::State& state, Testing::LoadHarness& harness) {
  for (auto _ : state) {
    state.PauseTiming();
    bench->Warehouse("DELETE FROM dw.BENCH_ROWS");
    state.ResumeTiming();
    const bool loaded = harness.load->Load(bench->loadTable, L"BENCH_ROWS", 1, 0);
    const std::wstring expected = L"Load Completed Normally. " + std::to_wstring(kRows) + L" rows inserted.";
    if (!loaded || harness.load->resultText != expected) {
      state.SkipWithError(Platform::ToUtf8(loaded ? harness.load->resultText : harness.frame.lastError).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void OdbcTransferLoad(benchmark::State& state) { RunTransferLoad(state, *bench->harness); }
void OdbcTransferThroughServerProgram(benchmark::State& state) { RunTransferLoad(state, *bench->bridgeHarness); }

// The recorded INSERT texts, each executed on the driver manager in this process.
void SameInsertTextsSentDirectly(benchmark::State& state) {
  Bench::DriverManagerStatement direct(u"kv_bench_repository", u"bench", u"bench");
  if (!direct.Connected()) {
    state.SkipWithError("cannot connect to the warehouse");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    bench->Warehouse("DELETE FROM dw.BENCH_ROWS");
    state.ResumeTiming();
    for (const std::u16string& text : bench->insertTexts) {
      if (!SQL_SUCCEEDED(direct.ExecDirect(text))) {
        state.SkipWithError("an INSERT failed");
        break;
      }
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

// The transfers take seconds each: one run at a time, compared by the median of three; the bulk
// insert, short, by the median of five.
BENCHMARK(OdbcTransferLoad)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(Bench::Repeated(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(OdbcTransferThroughServerProgram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(Bench::Repeated(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(SameInsertTextsSentDirectly)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(Bench::Repeated(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(SqliteBulkInsert)->Unit(benchmark::kMillisecond)->Repetitions(Bench::Repeated(5))->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  BenchLoad load;
  bench = &load;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    const std::string rows = ", " + std::to_string(kRows) + " rows of three columns";
    reporter.PrintRatio("ODBC transfer load / SQLite's own bulk insert" + rows, kTransferName, kBulkName);
    reporter.PrintRatio("ODBC transfer through the server program / SQLite's own bulk insert" + rows,
                        kBridgeTransferName, kBulkName);
    reporter.PrintRatio("ODBC transfer load / the same INSERT texts sent directly", kTransferName, kDirectName);
    reporter.PrintRatio("ODBC transfer through the server program / the same INSERT texts sent directly",
                        kBridgeTransferName, kDirectName, "1.3");
  });
}
