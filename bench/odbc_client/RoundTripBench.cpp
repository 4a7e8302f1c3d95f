// Small statements as the job runner sends them to its repository, one by one through the access
// layer on the test data source: an INSERT (executed, cursor closed) and a one-row SELECT
// (executed, column bound, fetched to its end, cursor closed, column unbound). Run through the
// in-process back end (architecture "64") and through the shared-memory back end and the server
// program (architecture "32", the runner's default), side by side in one process. Prints the
// ratio of their times, and of the CPU time both processes spend per statement, which shows what
// waiting for the peer costs.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/RatioReporter.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/tdlite/engine/Session.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Kelvarin;

constexpr int kStatementPairs = 500;
const char* const kInProcessName = "StatementsInProcess";
const char* const kBridgeName = "StatementsThroughServerProgram";

struct BenchRepository {
  Testing::TempFolder folder;
  std::unique_ptr<Testing::OdbcTestEnvironment> odbc;

  BenchRepository() {
    Testing::TdLite::SessionOptions options;
    options.databases = {{"kvrepo", folder / "kvrepo.db"}};
    options.createMissingDatabases = true;
    Testing::TdLite::Session session(options);
    session.Execute("CREATE TABLE kvrepo.bench_events (k INTEGER, label VARCHAR(40))");
    session.Execute("CREATE TABLE kvrepo.bench_settings (k INTEGER, v VARCHAR(40)) UNIQUE PRIMARY INDEX (k)");
    session.Execute("INSERT INTO kvrepo.bench_settings VALUES (1, 'one setting')");
    odbc = std::make_unique<Testing::OdbcTestEnvironment>(folder / "odbc");
    odbc->AddDataSource("kv_bench_repository", TDLITE_DRIVER_PATH,
                        {{"Databases", "kvrepo=" + (folder / "kvrepo.db").string()}});
    odbc->Write();
  }
};

BenchRepository* repository = nullptr;

// CPU seconds this process and its children that still run (the server program) have used.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The fields after the name in parentheses: state is field 3, utime 14, stime 15.
      std::istringstream fields(line.substr(line.rfind(')') + 2));
      std::string field;
      double ticks = 0;
      for (int number = 3; fields >> field && number <= 15; ++number) {
        if (number >= 14) ticks += std::stod(field);
      }
      seconds += ticks / tick;
    }
  }
  return seconds;
}

struct CpuUse {
  double seconds = 0;
  double statements = 0;
};
std::map<std::string, CpuUse> cpuUse;

void Check(SQLRETURN result, const char* what) {
  if (!Succeeded(result) && result != SQL_NO_DATA) throw std::runtime_error(std::string(what) + " failed");
}

void RunStatements(benchmark::State& state, DsnArchitecture architecture, const char* name) {
  KvOdbcHandle environment;
  KvOdbcHandle connection;
  KvOdbcHandle statement;
  Check(Kelvarin::SQLAllocEnv(&environment), "SQLAllocEnv");
  Check(Kelvarin::SQLAllocConnect(environment, &connection), "SQLAllocConnect");
  Check(Kelvarin::SQLConnectWithArchitectureW(connection, u"kv_bench_repository", u"",
                                              u"", architecture),
        "SQLConnect");
  Check(Kelvarin::SQLAllocStmt(connection, &statement), "SQLAllocStmt");
  const std::u16string select = u"SELECT v FROM kvrepo.bench_settings WHERE k = 1";
  SQLWCHAR value[41];
  SQLLEN indicator = 0;
  int next = 0;
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    for (int i = 0; i < kStatementPairs; ++i, ++next) {
      const std::u16string insert = Platform::ToSqlWide(L"INSERT INTO kvrepo.bench_events VALUES (" +
                                                        std::to_wstring(next) + L", 'event " + std::to_wstring(next) +
                                                        L"')");
      Check(Kelvarin::SQLExecDirectW(statement, AsSqlWChar(insert), SQL_NTS), "INSERT");
      Check(Kelvarin::SQLFreeStmt(statement, SQL_CLOSE), "SQLFreeStmt");
      Check(Kelvarin::SQLExecDirectW(statement, AsSqlWChar(select), SQL_NTS), "SELECT");
      Check(Kelvarin::SQLBindCol(statement, 1, SQL_C_WCHAR, value, sizeof value, &indicator), "SQLBindCol");
      if (Kelvarin::SQLFetch(statement) != SQL_SUCCESS || Kelvarin::SQLFetch(statement) != SQL_NO_DATA) {
        state.SkipWithError("the setting was not read as one row");
        return;
      }
      Check(Kelvarin::SQLFreeStmt(statement, SQL_CLOSE), "SQLFreeStmt");
      Check(Kelvarin::SQLFreeStmt(statement, SQL_UNBIND), "SQLFreeStmt");
    }
  }
  cpuUse[name].seconds += CpuSeconds() - cpuBefore;
  cpuUse[name].statements += static_cast<double>(state.iterations()) * 2 * kStatementPairs;
  state.SetItemsProcessed(state.iterations() * 2 * kStatementPairs);
  Kelvarin::SQLFreeStmt(statement, SQL_DROP);
  Kelvarin::SQLDisconnect(connection);
  Kelvarin::SQLFreeConnect(connection);
  Kelvarin::SQLFreeEnv(environment);
}

void StatementsInProcess(benchmark::State& state) {
  RunStatements(state, DsnArchitecture::Bits64, kInProcessName);
}
void StatementsThroughServerProgram(benchmark::State& state) {
  RunStatements(state, DsnArchitecture::Bits32, kBridgeName);
}

}  // namespace

// Repeated, and compared by their medians, because a shared machine makes single runs noisy.
BENCHMARK(StatementsInProcess)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(StatementsThroughServerProgram)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  BenchRepository bench;
  repository = &bench;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    const std::string pairs = ", " + std::to_string(kStatementPairs) + " INSERTs and one-row SELECTs";
    reporter.PrintRatio("Statements through the server program / in-process back end" + pairs, kBridgeName,
                        kInProcessName, "1.5");
    const CpuUse inProcess = cpuUse[kInProcessName];
    const CpuUse bridge = cpuUse[kBridgeName];
    if (inProcess.seconds > 0 && bridge.statements > 0) {
      const double inProcessEach = inProcess.seconds / inProcess.statements;
      const double bridgeEach = bridge.seconds / bridge.statements;
      std::printf("\nCPU time of both processes per statement, through the server program / in-process: %.3f "
                  "(%.1f us / %.1f us)\n",
                  bridgeEach / inProcessEach, bridgeEach * 1e6, inProcessEach * 1e6);
    }
  });
}
