// The task loop's own cost per task, beside the task's work: a job of 40 procedure tasks run by
// 1, 2 and 4 job threads (threads of this process here, each with its own connections, as the
// processes of a job have), counting the repository statements per task and the wall time the
// threads spend per task outside their fixed waits (cut to 1% and not counted) and outside the
// task's own procedure call, which a baseline times alone in the same process.
// And that call itself: as the runner makes it for a procedure task (a statement of its own, its
// outputs bound, called, refused or read), beside the same call sent directly on the driver
// manager with its outputs bound once. Prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "bench/DriverManagerStatement.h"
#include "bench/RatioReporter.h"
#include "metacom/KvlMetaCom.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "job_host/RepositoryStatement.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace {

using namespace Kelvarin;
using Clock = std::chrono::steady_clock;

constexpr int kTasks = 40;

// Sleeps 1% of each wait and keeps the time it really slept.
class MeasuringSleeper final : public Platform::ISleeper {
 public:
  void Sleep(std::uint32_t milliseconds) override {
    const auto start = Clock::now();
    scaled_.Sleep(milliseconds);
    slept += Clock::now() - start;
  }
  Clock::duration slept{};

 private:
  Platform::ScaledSleeper scaled_{Platform::SystemSleeper(), 1};
};

struct JobThread {
  CMainFrame frame;
  CBroWnd job;
  MeasuringSleeper sleeper;
  Clock::duration busy{};
};

void SetUpJobThread(JobThread& thread, const Testing::JobRunnerFixture& fixture, int jobKey, int jobThreadNumber) {
  CMainFrame& frame = thread.frame;
  CBroWnd& job = thread.job;
  frame.logFileName = Platform::FromUtf8((fixture.Folder() / "bench.log").string());
  frame.jobKey = jobKey;
  frame.jobThreadNumber = jobThreadNumber;
  frame.logLevel = 3;
  frame.metaDataSource = job.metaDataSource = L"kvrepo";
  frame.metaUserName = frame.metaUserNameForSettings = job.metaUserName = L"kvuser";
  frame.metaPassword = job.metaPassword = L"Pa55'word";
  frame.metaDatabase = job.metaDatabase = L"kvrepo";
  frame.metaDatabasePrefix = job.metaDatabasePrefix = L"kvrepo.";
  job.mainFrame = &frame;
  job.dsnArchitecture = DsnArchitecture::Bits64;
  job.workDirectory = Platform::FromUtf8(fixture.Folder().string());
  job.jobName = job.scriptJobName = L"Bench";
  job.taskName = job.scriptTaskName = L"NO TASK";
  job.flag = L"NEW";
  job.jobKey = job.auditJobKey = jobKey;
  job.jobKeyText = std::to_wstring(jobKey);
  job.jobSequence = 1;
  job.sequenceText = L"1";
  job.jobThreadNumber = jobThreadNumber;
  job.currentLogLevel = 3;
  job.backgroundTaskNumber = -1;
  job.sleeper = &thread.sleeper;
  if (job.OdbcLogon() != 1) throw std::runtime_error("the bench job thread cannot log on");
  job.ReadSessionNumber();
  frame.PrepareCommon(DsnArchitecture::Bits64, job);
  job.metaCom = frame.metaCom.get();
  job.CreateJobClasses(frame);
}

// One call of a procedure task as the runner makes it; its status output, empty when the call
// failed or its outputs were refused.
std::wstring CallThroughRunner(KvOdbcHandle connection, const std::wstring& call) {
  KvOdbcHandle statement;
  SQLAllocStmt(connection, &statement);
  ProcedureOutputs outputs = ProcedureOutputs::CallFormResult();
  std::wstring status;
  if (Succeeded(outputs.Call(statement, call)) && !outputs.Refusal().has_value()) {
    status = outputs.Value(1);
    benchmark::DoNotOptimize(outputs.Value(0));
  }
  SQLFreeStmt(statement, SQL_RESET_PARAMS);
  SQLFreeStmt(statement, SQL_CLOSE);
  SQLFreeStmt(statement, SQL_DROP);
  return status;
}

// The procedure of every task, in a repository of its own that lives as long as the program, with
// a job thread logged on to it and a statement made straight on the driver manager, both made
// before any benchmark runs (a job's benchmark points the driver manager at its own repository).
struct ProcedureCalls {
  Testing::JobRunnerFixture fixture;
  JobThread runner;
  const std::wstring call = ProcedureCallText(L"kvrepo.", L"BENCH_TASK", false, 1, L"Bench", L"BENCH_TASK", 1, 1);
  // The direct call's outputs, of the runner's room, bound once.
  std::vector<SQLWCHAR> message = std::vector<SQLWCHAR>(ProcedureOutputs::kCharacters + 1);
  std::vector<SQLWCHAR> status = std::vector<SQLWCHAR>(ProcedureOutputs::kCharacters + 1);
  SQLLEN indicators[2] = {};
  std::unique_ptr<Bench::DriverManagerStatement> direct;

  ProcedureCalls() {
    fixture.DefineProcedure("BENCH_TASK", {"done", "1"});
    SetUpJobThread(runner, fixture, 1, 0);
    direct = std::make_unique<Bench::DriverManagerStatement>(u"kvrepo", u"kvuser", u"Pa55'word");
    if (!direct->Connected()) throw std::runtime_error("the bench cannot connect to the repository directly");
    SQLWCHAR* buffers[] = {message.data(), status.data()};
    for (SQLUSMALLINT i = 0; i < 2; ++i) {
      ::SQLBindParameter(direct->Handle(), i + 1, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_VARCHAR, 0, 0, buffers[i],
                         static_cast<SQLLEN>(message.size() * sizeof(SQLWCHAR)), &indicators[i]);
    }
  }
  ~ProcedureCalls() { runner.job.OdbcLogoff(); }
};

ProcedureCalls* calls = nullptr;
const char* const kThroughRunnerName = "ProcedureCallThroughRunner";
const char* const kDirectName = "ProcedureCallDirectly";

void ProcedureCallThroughRunner(benchmark::State& state) {
  for (auto _ : state) {
    if (CallThroughRunner(calls->runner.job.connection1, calls->call) != L"1") {
      state.SkipWithError("the call through the runner failed");
      return;
    }
  }
}

void ProcedureCallDirectly(benchmark::State& state) {
  const std::u16string call = Platform::ToSqlWide(calls->call);
  for (auto _ : state) {
    const SQLRETURN rc = calls->direct->ExecDirect(call);
    ::SQLFreeStmt(calls->direct->Handle(), SQL_CLOSE);
    if (!SQL_SUCCEEDED(rc)) {
      state.SkipWithError("the call sent directly failed");
      return;
    }
  }
}

// The task's own work: the procedure call, timed alone.
double ProcedureCallSeconds() {
  constexpr int kCalls = 200;
  const auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) CallThroughRunner(calls->runner.job.connection1, calls->call);
  return std::chrono::duration<double>(Clock::now() - start).count() / kCalls;
}

double taskWorkSeconds = 0;

void TaskLoop(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  double statements = 0;
  double loopSeconds = 0;
  for (auto _ : state) {
    Testing::JobRunnerFixture fixture;
    Testing::Repository::RepositorySeed seed(fixture.Repository(), "main");
    const int jobKey = seed.AddJob({.name = "Bench", .maxThreads = threads});
    fixture.DefineProcedure("BENCH_TASK", {"done", "1"});
    const int procedure = seed.AddProcedure({.name = "BENCH_TASK", .type = "P"});
    for (int i = 0; i < kTasks; ++i) {
      seed.AddTask(jobKey,
                   {.name = "BENCH_TASK", .objectKey = procedure, .objectType = 1, .actionType = 7, .order = 10});
    }
    if (taskWorkSeconds == 0) taskWorkSeconds = ProcedureCallSeconds();
    std::vector<std::unique_ptr<JobThread>> jobThreads;
    for (int t = 0; t < threads; ++t) {
      jobThreads.push_back(std::make_unique<JobThread>());
      SetUpJobThread(*jobThreads.back(), fixture, jobKey, t);
    }
    const std::uint64_t before = ExecutedStatementCount();
    std::vector<std::thread> running;
    for (auto& jobThread : jobThreads) {
      running.emplace_back([&thread = *jobThread] {
        const auto start = Clock::now();
        thread.job.RunJob();
        thread.busy = Clock::now() - start - thread.sleeper.slept;
      });
    }
    for (auto& t : running) t.join();
    if (fixture.Query("SELECT count(*) FROM kv_wrk_task_log WHERE wtr_run_status = 'C'")[0][0] !=
        std::to_string(kTasks)) {
      state.SkipWithError("the job did not complete");
      return;
    }
    Clock::duration busy{};
    for (auto& jobThread : jobThreads) busy += jobThread->busy;
    const double busySeconds = std::chrono::duration<double>(busy).count();
    state.SetIterationTime(busySeconds);
    statements += static_cast<double>(ExecutedStatementCount() - before);
    loopSeconds += busySeconds / kTasks - taskWorkSeconds;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["statements/task"] = statements / iterations / kTasks;
  state.counters["loop_ms/task"] = loopSeconds / iterations * 1000;
  state.counters["task_ms"] = taskWorkSeconds * 1000;
}

}  // namespace

BENCHMARK(TaskLoop)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(Bench::Repeated(3))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Repeated, and compared by their medians, because a shared machine makes single runs noisy.
BENCHMARK(ProcedureCallThroughRunner)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(ProcedureCallDirectly)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(Bench::Repeated(5))
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  ProcedureCalls procedureCalls;
  calls = &procedureCalls;
  return Bench::RunInterleaved(argc, argv, [](const Bench::RatioReporter& reporter) {
    reporter.PrintRatio("Procedure call through the runner / the same call sent directly", kThroughRunnerName,
                        kDirectName, "1.5");
  });
}
