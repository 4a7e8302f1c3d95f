// NEW and RESTART: the primary job thread creates (or takes up again) the run's rows, every
// other job thread waits until the run is running and registers itself.

#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/RunMark.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/JobMark.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::uint32_t kFirstPollWait = 2000;
constexpr std::uint32_t kPollWait = 9999;
constexpr int kPolls = 13;

}  // namespace

// Two processes of one job thread number would both take the same task: the claim's re-read
// knows a task's claimer only by that number.
CBroWnd::LabelledStep CBroWnd::ThreadRegistration(const wchar_t* label) const {
  return {L"Insert into " + metaDatabasePrefix +
              L"kv_wrk_job_thread ( wjt_job_key, wjt_sequence, wjt_thread, wjt_sid, wjt_serial )" +
              Format(L" Select %d,%d,%d,%d,%d", jobKey, jobSequence, jobThreadNumber, sessionNumber, sessionNumber) +
              L" from ( select count(*) as thread_rows from " + metaDatabasePrefix + L"kv_wrk_job_thread" +
              Format(L" where wjt_job_key = %d and wjt_sequence = %d and wjt_thread = %d", jobKey, jobSequence,
                     jobThreadNumber) +
              L" ) as Registered where thread_rows = 0",
          label,
          Format(L"Job thread %d of job %s, sequence %s, is already running.", jobThreadNumber, jobName, sequenceText)};
}

// The run's row by job name and sequence: the name upper-cased, the stored one trimmed too.
static std::wstring RunByNameCondition(const std::wstring& jobName, const std::wstring& sequenceText) {
  return L" where TRIM(TRAILING FROM UPPER(wjr_name)) = '" + DoubleSingleQuotesInRecord(Platform::ToUpper(jobName)) +
         L"' and wjr_sequence = " + sequenceText;
}

std::wstring CBroWnd::JobMarkText() const { return JobMark(jobName, metaDatabase, metaDataSource).Text(); }

std::wstring CBroWnd::RunMarkText() const {
  return Format(L"sequence=%d thread=%d ", jobSequence, jobThreadNumber) + JobMarkText();
}

void CBroWnd::EndWhatGoneRunnersLeft() {
  const JobMark job(jobName, metaDatabase, metaDataSource);
  const auto isOfJob = [&](const Platform::RunMark& mark, uid_t owner) { return job.IsOfJob(mark, owner); };
  std::wstring unlooked;
  for (const Platform::LeftProcess& left : Platform::EndWhatGoneRunnersLeft(isOfJob, &unlooked)) {
    const std::wstring message = JobMark::EndingReport(left);
    Log(message, 1);
    WriteAuditRow(message, L"W");
  }
  // What could not be looked at may hold what a gone runner left: the start goes on, as it does
  // past a process it could not end, and says so.
  if (!unlooked.empty()) {
    const std::wstring message = JobMark::UnlookedReport(unlooked);
    Log(message, 1);
    WriteAuditRow(message, L"W");
  }
}

std::int32_t CBroWnd::StartNewJob() {
  if (taskName == L"NO+JOB") {
    taskName = jobName;
    scriptTaskName = scriptJobName;
  }
  KvOdbcHandle statement = NewStatement(connection1);
  std::int32_t result = jobThreadNumber > 0 ? WaitForRunningJob(statement, false) : StartNewJobPrimary(statement);
  FreeStatement(statement);
  return result;
}

std::int32_t CBroWnd::RestartJob() {
  KvOdbcHandle statement = NewStatement(connection1);
  std::int32_t result = jobThreadNumber > 0 ? WaitForRunningJob(statement, true) : RestartJobPrimary(statement);
  FreeStatement(statement);
  return result;
}

std::wstring CBroWnd::StartLock() const { return L"LOCKING TABLE " + metaDatabasePrefix + L"kv_wrk_job_run FOR WRITE "; }

std::int32_t CBroWnd::RestartJobPrimary(KvOdbcHandle statement) {
  const auto restart = [&]() -> std::optional<StepFailure> {
    // The run's own maximum of threads orders the scan after a restart, as after a NEW start.
    const std::wstring text =
        StartLock() +
        L"select wjr_status, wjr_job_key, COALESCE(wjr_idle_thread_wait,30), COALESCE(wjr_max_threads,9) from " +
        metaDatabasePrefix + L"kv_wrk_job_run" + RunByNameCondition(jobName, sequenceText);
    idleThreadWait = 30;
    RepositoryRead read = NewRead(statement, connection1);
    const std::size_t status = read.BindText(1);
    const std::size_t key = read.BindInteger();
    const std::size_t wait = read.BindInteger();
    const std::size_t threads = read.BindInteger();
    // A start that waits for another's lock shows this statement last in its log.
    Log(text, 9);
    std::optional<StepFailure> failure = TryRead(read, text, L"Attempt to read failed job has failed!\n",
                                                 L"Attempt to scan failed job has failed!\n", [&] {
                                                   jobKey = read.Integer(key);
                                                   auditJobKey = jobKey;
                                                   jobKeyText = Format(L"%d", jobKey);
                                                   idleThreadWait = read.IsNull(wait) ? 30 : read.Integer(wait);
                                                   maxThreads = read.IsNull(threads) ? 9 : read.Integer(threads);
                                                 });
    if (failure) {
      failure->audited = false;
      return failure;
    }
    if (read.RowCount() == 0) {
      return StepFailure{Format(L"Job %s Sequence %d could not restart. Not running", jobName, jobSequence), L""};
    }
    const std::wstring run = L" where wjr_job_key = " + jobKeyText + L" and wjr_sequence = " + sequenceText;
    const std::wstring tasks = L" where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " + sequenceText;
    // A run without task rows has nothing to restart: taken up, it would end "completed" although
    // none of its tasks ever ran.
    std::int32_t taskRows = 0;
    failure = TryCount(statement, L"select count(*) from " + metaDatabasePrefix + L"kv_wrk_task_run" + tasks,
                       L"Attempt to read the run's tasks has failed!\n", L"Attempt to scan the run's tasks has failed!\n",
                       taskRows);
    if (failure) return failure;
    if (taskRows == 0) {
      return StepFailure{Format(L"Job %s Sequence %d could not restart. Its run holds no tasks: its start never "
                                L"completed",
                                jobName, jobSequence),
                         L""};
    }
    // A run that another registered job thread still works on or closes is that thread's: taken up,
    // its tasks would be put back under it, or its close moved to the logs as running. A thread
    // that died keeps its row until the recovery removes it.
    RepositoryRead registered = NewRead(statement, connection1);
    const std::size_t firstThread = registered.BindInteger();
    const std::size_t threadRows = registered.BindInteger();
    const std::wstring registeredText =
        L"select min(wjt_thread), count(*)" + RegisteredThreadRows(jobKeyText, sequenceText, jobThreadNumber);
    const wchar_t* registeredFailure = L"Attempt to read the run's job threads has failed!\n";
    failure = TryRead(registered, registeredText, registeredFailure,
                      L"Attempt to scan the run's job threads has failed!\n");
    if (failure) return failure;
    if (const std::optional<std::wstring> none = CountNotAnswered(registered, threadRows)) {
      return StepFailure{registeredFailure + *none, registeredText};
    }
    if (registered.Integer(threadRows) > 0) {
      NoteRefusedStart();
      return StepFailure{Format(L"Job %s Sequence %d could not restart. Its job thread %d is registered on the run: it "
                                L"still works on the run or closes it.",
                                jobName, jobSequence, registered.Integer(firstThread)),
                         L""};
    }
    // The run is taken up only as it was found, and only while no other job thread is registered on
    // it: a start that changed or removed it meanwhile would otherwise have this thread work on a run
    // that is no longer this restart's.
    const std::wstring found = read.IsNull(status)
                                   ? std::wstring(L" and wjr_status is NULL")
                                   : L" and wjr_status = '" + DoubleSingleQuotesInRecord(read.Text(status)) + L"'";
    // A refused registration rolls the whole restart back: the run stays as the other start of this
    // job thread 0 left it.
    const LabelledStep steps[] = {
        ThreadRegistration(L"create thread record (JN0008)"),
        {L"Update " + metaDatabasePrefix + L"kv_wrk_job_run Set wjr_status = 'P', wjr_restart = wjr_restart + 1" +
             run + found + L" and " + RegisteredRunCondition(false, jobThreadNumber),
         L"set job pending (JR0001)",
         Format(L"Job %s Sequence %d could not restart. Its run is no longer there as it was found", jobName,
                jobSequence)},
        {L"Update " + metaDatabasePrefix + L"kv_wrk_task_run Set wtr_restart = wtr_restart + 1" + tasks,
         L"update task restart count (JR0002)"},
        {L"Update " + metaDatabasePrefix +
             L"kv_wrk_task_run Set wtr_started = NULL, wtr_completed = NULL, wtr_elapsed_hh = 0, wtr_elapsed_mi = 0, "
             L"wtr_run_status = 'W', wtr_audit_status = NULL, wtr_info_count = 0, wtr_warning_count = 0, "
             L"wtr_detail_count = 0, wtr_return_msg = NULL" +
             tasks + L" and wtr_run_status in ('H','F','U','E')",
         L"update task restart status (JR0003)"},
        {L"Update " + metaDatabasePrefix + L"kv_wrk_job_run Set wjr_status = 'R'" + run, L"set job running (JR0004)"},
    };
    return TrySteps(steps, statement);
  };
  const TransactionEnd restarted = RunTransaction(restart, statement, 2, L"F", L"restart the run");
  if (restarted == TransactionEnd::Failed) return 0;
  WriteAuditRow(Format(L"Job %s sequence %s Restarted.", jobName, sequenceText), L"B");
  // The run is taken up with this thread registered on it, which has lost its connection.
  if (restarted == TransactionEnd::CommittedConnectionClosed) {
    ReportRowStays();
    return 0;
  }
  return 1;
}

std::int32_t CBroWnd::WaitForRunningJob(KvOdbcHandle statement, bool restart) {
  Log(L"Secondary thread waiting for start", 9);
  sleeper->Sleep(kFirstPollWait);
  // The run counts as taken up in this start only while a job thread of the sequence is registered
  // beside it: thread 0 writes its row in the transaction that sets the run running, and a thread
  // other than 0 writes its own only after it saw one. A run left running by job threads that died
  // (their rows removed by the recovery) is not yet taken up again, nor its task rows reset; a
  // thread started late still joins a run whose thread 0 has already left it to the others.
  // The thread rows are counted by a subquery correlated to the run through its correlation name.
  const std::wstring text =
      L"select wjr_status, wjr_job_key, COALESCE(wjr_idle_thread_wait,30), "
      L"COALESCE(wjr_max_threads,9), (select count(*)" +
      RegisteredThreadRows(L"jr.wjr_job_key", L"jr.wjr_sequence") + L") from " + metaDatabasePrefix +
      L"kv_wrk_job_run as jr" + RunByNameCondition(jobName, sequenceText);
  for (int poll = 1;; ++poll) {
    idleThreadWait = 30;
    maxThreads = 9;
    std::wstring status;
    bool threadRegistered = false;
    RepositoryRead read = NewRead(statement, connection1);
    const std::size_t statusColumn = read.BindText(1);
    const std::size_t key = read.BindInteger();
    const std::size_t wait = read.BindInteger();
    const std::size_t threads = read.BindInteger();
    const std::size_t threadRows = read.BindInteger();
    auto outcome = read.Run(text, [&] {
      Log(L"Secondary thread fetching job status2", 9);
      status = read.Text(statusColumn);
      jobKey = read.Integer(key);
      jobKeyText = Format(L"%d", jobKey);
      idleThreadWait = read.IsNull(wait) ? 30 : read.Integer(wait);
      maxThreads = read.IsNull(threads) ? 9 : read.Integer(threads);
      threadRegistered = read.Integer(threadRows) > 0;
    });
    if (outcome == RepositoryRead::Outcome::ExecuteFailed) {
      Log(restart ? L"Secondary thread checking failed job status failed!!!!"
                  : L"Secondary thread checking job status failed!!!!",
          9);
      ReportFailedRead(restart ? L"Attempt to read failed job run has failed (JR0005)!\n"
                               : L"Attempt to read job run (4) has failed (JN0031)!\n",
                       read, text, 2, L"F");
      return 0;
    }
    if (outcome == RepositoryRead::Outcome::FetchFailed) {
      Log(L"Secondary thread fetching job status failed", 9);
      ReportFailedRead(L"Attempt to scan job run (4) has failed (JN0032)!\n", read, text, 2, L"F");
      return 0;
    }
    if (status == L"R" && threadRegistered) break;
    Log(L"Secondary thread still waiting for start", 9);
    if (poll == kPolls) {
      std::wstring message =
          Format(restart ? L"Job %s sequence %s thread %d failed to locate restart job. Terminating..."
                         : L"Job %s sequence %s thread %d failed to locate job. Terminating...",
                 jobName, sequenceText, jobThreadNumber);
      ReportStartFailure(message, 3);
      WriteAuditRow(message, L"E");
      return 0;
    }
    sleeper->Sleep(kPollWait);
  }
  Log(L"Secondary thread okay to go", 9);
  // A transaction of its own, as thread 0's registration is one with its start: a registration that
  // fails once its row is written (its count unread) takes the row back, which would otherwise hold
  // the run for a thread that never works on it.
  const LabelledStep registration[] = {
      ThreadRegistration(restart ? L"create thread record (JR0007)" : L"create thread record (JN0033)")};
  const TransactionEnd registered = ExecuteTransaction(registration, statement, 2, L"F", L"register the job thread");
  // Registered, but without its connection: it can neither work on the run nor leave it.
  if (registered == TransactionEnd::CommittedConnectionClosed) ReportRowStays();
  return registered == TransactionEnd::Committed ? 1 : 0;
}

std::optional<CBroWnd::StepFailure> CBroWnd::TryCount(KvOdbcHandle statement, const std::wstring& text,
                                                      const wchar_t* readFailure, const wchar_t* scanFailure,
                                                      std::int32_t& count) {
  RepositoryRead read = NewRead(statement, connection1);
  read.BindInteger();
  if (std::optional<StepFailure> failure = TryRead(read, text, readFailure, scanFailure)) return failure;
  if (const std::optional<std::wstring> none = CountNotAnswered(read, 1)) return StepFailure{readFailure + *none, text};
  count = read.Integer(1);
  return std::nullopt;
}

std::int32_t CBroWnd::CountRows(KvOdbcHandle statement, const std::wstring& text, const wchar_t* readFailure,
                                const wchar_t* scanFailure, bool& ok) {
  std::int32_t count = 0;
  const std::optional<StepFailure> failure = TryCount(statement, text, readFailure, scanFailure, count);
  ok = !failure;
  if (failure) ReportFailedStep(failure->text, failure->statementText, 2, L"F");
  return count;
}

std::wstring CBroWnd::RegisteredThreadRows(const std::wstring& job, const std::wstring& sequence,
                                          std::optional<std::int32_t> exceptThread) const {
  return L" from " + metaDatabasePrefix + L"kv_wrk_job_thread where wjt_job_key = " + job + L" and wjt_sequence = " +
         sequence + (exceptThread ? Format(L" and wjt_thread <> %d", *exceptThread) : L" and wjt_thread is not null");
}

std::wstring CBroWnd::RegisteredRunCondition(bool registered, std::optional<std::int32_t> exceptThread) const {
  // Correlated to the run row by its sequence, named by its table as an outer reference must be: a
  // NOT IN over the sequences would be false for every run beside a row without one.
  const std::wstring sequence = metaDatabasePrefix + L"kv_wrk_job_run.wjr_sequence";
  return std::wstring(registered ? L"exists" : L"not exists") + L" (select 1" +
         RegisteredThreadRows(jobKeyText, sequence, exceptThread) + L")";
}

std::wstring CBroWnd::HeldRunCondition() const {
  return L"(COALESCE(wjr_status,'') <> 'F' or " + RegisteredRunCondition(true) + L")";
}

std::wstring CBroWnd::ReleaseBlockedStatus(bool besideThisRun) const {
  // Only while no run of the job is left that a start is blocked behind: a start blocked behind a
  // newer run stays blocked until that one ends, and one blocked behind a failed run stays blocked
  // until the last job thread registered on it has left it. In a start, this sequence's run is the
  // one being made.
  return L"Update " + metaDatabasePrefix + L"kv_wrk_job_ctrl " + L" set wjc_status = 'W'" + L" where wjc_job_key = " +
         jobKeyText + L" and wjc_status = 'B' and not exists (select 1 from " + metaDatabasePrefix +
         L"kv_wrk_job_run where wjr_job_key = " + jobKeyText +
         (besideThisRun ? L" and wjr_sequence <> " + sequenceText : std::wstring()) + L" and " + HeldRunCondition() +
         L")";
}

void CBroWnd::ReleaseBlockedStarts(KvOdbcHandle statement) {
  const std::wstring release = ReleaseBlockedStatus(false);
  const wchar_t* label = L"release any blocked jobs (JN0162)";
  // Connection 1 is gone once a transaction on it could not be ended in order: the starts blocked
  // behind the run stay blocked.
  if (connection1.IsNull()) {
    ReportFailedStep(L"Attempt to " + std::wstring(label) + L" has failed!\nIts connection was closed.", release, 4,
                     L"E");
    return;
  }
  ExecuteStatement(release, statement, 4, L"E", label);
}

std::int32_t CBroWnd::StartNewJobPrimary(KvOdbcHandle statement) {
  const std::wstring& prefix = metaDatabasePrefix;
  std::wstring jobType;
  std::int32_t avgCount = 0;
  bool blocked = false;
  bool givenUp = false;
  const auto start = [&]() -> std::optional<StepFailure> {
    const std::wstring jobText =
        StartLock() +
        L"select wjc_max_threads, wjc_type, COALESCE(wjc_avg_count,0), wjc_job_key, "
        L"wjc_sequence, COALESCE(wjc_idle_thread_wait,30) from " +
        prefix + L"kv_wrk_job_ctrl where TRIM(TRAILING FROM UPPER(wjc_name)) = '" +
        DoubleSingleQuotesInRecord(Platform::ToUpper(jobName)) + L"'";
    idleThreadWait = 30;
    RepositoryRead job = NewRead(statement, connection1);
    const std::size_t threads = job.BindInteger();
    const std::size_t type = job.BindText(1);
    const std::size_t average = job.BindInteger();
    const std::size_t key = job.BindInteger();
    const std::size_t controlSequence = job.BindInteger();
    const std::size_t wait = job.BindInteger();
    // A start that waits for another's lock shows this statement last in its log.
    Log(jobText, 9);
    std::optional<StepFailure> failure =
        TryRead(job, jobText, L"Attempt to read job has failed!\n", L"Attempt to scan job has failed!\n", [&] {
          jobKey = job.Integer(key);
          auditJobKey = jobKey;
          jobKeyText = Format(L"%d", jobKey);
          maxThreads = job.Integer(threads);
        });
    if (failure) {
      failure->audited = false;
      return failure;
    }
    if (job.RowCount() != 1) {
      return StepFailure{Format(job.RowCount() == 0 ? L"Job %s passed invalid job name. No such job found"
                                                    : L"Job %s passed invalid job name. Multiple such jobs exist",
                                jobName),
                         L""};
    }
    idleThreadWait = job.IsNull(wait) ? 30 : job.Integer(wait);
    jobType = job.Text(type);
    avgCount = job.Integer(average);

    const std::wstring runs = L"select count(*) from " + prefix + L"kv_wrk_job_run where wjr_job_key = " + jobKeyText;
    std::int32_t sameRuns = 0;
    failure = TryCount(statement, runs + L" and wjr_sequence = " + sequenceText,
                       L"Attempt to read job run has failed!\n", L"Attempt to scan job run has failed!\n", sameRuns);
    if (failure) return failure;
    if (sameRuns > 0) {
      NoteRefusedStart();
      return StepFailure{Format(L"Job %s is already running.", jobName), L""};
    }
    std::int32_t allRuns = 0;
    failure = TryCount(statement, runs, L"Attempt to read job run (2) has failed!\n",
                       L"Attempt to scan job run (2) has failed!\n", allRuns);
    if (failure) return failure;
    std::vector<LabelledStep> steps;
    if (allRuns > 0) {
      // A run that runs, or a failed one that a job thread registered on it still closes (or died
      // on), is that thread's: this start waits behind it as behind a running one.
      std::int32_t heldRuns = 0;
      failure = TryCount(statement, runs + L" and " + HeldRunCondition(), L"Attempt to read job run (3) has failed!\n",
                         L"Attempt to scan job run (4) has failed!\n", heldRuns);
      if (failure) return failure;
      if (heldRuns > 0) {
        blocked = true;
        return TryStep({L"Update " + prefix + L"kv_wrk_job_ctrl Set wjc_status = 'B' where wjc_job_key = " +
                            jobKeyText + Format(L" and wjc_sequence = %d", job.Integer(controlSequence)),
                        L"set Blocked status (JN0001)"},
                       statement);
      }
      // Every earlier run failed: the last one is given up and moved to the logs, in the same
      // transaction as the new run.
      const std::wstring oldRuns = L"select wjr_job_key, wjr_sequence, wjr_status from " + prefix +
                                   L"kv_wrk_job_run where wjr_job_key = " + jobKeyText;
      RepositoryRead old = NewRead(statement, connection1);
      old.BindInteger();
      const std::size_t oldSequence = old.BindInteger();
      old.BindText(1);
      failure = TryRead(old, oldRuns, L"Attempt to read job run (5) has failed!\n",
                        L"Attempt to scan job run (3) has failed!\n");
      if (failure) return failure;
      if (old.RowCount() > 0) {
        givenUp = true;
        const std::int32_t sequence = old.Integer(oldSequence);
        const std::wstring run = L" where wjr_job_key = " + jobKeyText + Format(L" and wjr_sequence = %d", sequence);
        const std::wstring tasks = L" where wtr_job_key = " + jobKeyText + Format(L" and wtr_sequence = %d", sequence);
        // Only a run that is still failed, with no job thread registered on it, is given up: one
        // taken up by a RESTART meanwhile, or one that a thread still closes, is not.
        steps = {
            {L"Update " + prefix + L"kv_wrk_job_run Set wjr_status = 'G'" + run + L" and wjr_status = 'F' and " +
                 RegisteredRunCondition(false),
             L"fail job (JN0002)",
             Format(L"Job %s sequence %d is no longer a failed run: it was not given up.", jobName, sequence)},
            {L"Update " + prefix + L"kv_wrk_job_run Set wjr_completed = current_timestamp" + run +
                 L" and wjr_completed is NULL",
             L"complete job (JN0003)"},
            {L"Insert into " + prefix + L"kv_wrk_job_log Select * from " + prefix + L"kv_wrk_job_run" + run,
             L"copy job run to log (JN0004)"},
            {L"Delete from " + prefix + L"kv_wrk_job_run" + run, L"delete job run (JN0005)"},
            {L"Insert into " + prefix + L"kv_wrk_task_log Select * from " + prefix + L"kv_wrk_task_run" + tasks,
             L"copy tasks to log (JN0006)"},
            {L"Delete from " + prefix + L"kv_wrk_task_run" + tasks, L"delete tasks (JN0007)"},
        };
      }
    }

    // The run's rows and the status that lets the other job threads in are one transaction: a
    // start that dies half-way leaves no run without its tasks.
    const LabelledStep create[] = {
        ThreadRegistration(L"create thread record (JN0008)"),
        {L"Insert into " + prefix +
             L"kv_wrk_job_run ( wjr_job_key, wjr_sequence, wjr_restart, wjr_status, wjr_scheduled, wjr_started, "
             L"wjr_completed, wjr_elapsed_hh, wjr_elapsed_mi, wjr_okay_count, wjr_info_count, wjr_warning_count, "
             L"wjr_error_count, wjr_detail_count, wjr_chkp_count, wjr_chkp_number, wjr_name, wjr_user_key, "
             L"wjr_max_threads, wjr_publish_okay, wjr_publish_fail, wjr_scheduler, wjr_idle_thread_wait) Select "
             L"wjc_job_key, " +
             sequenceText +
             L", 0, 'P', current_timestamp, current_timestamp, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, wjc_name, "
             L"wjc_user_key, wjc_max_threads, wjc_publish_okay, wjc_publish_fail, wjc_scheduler, "
             L"COALESCE(wjc_idle_thread_wait,30) from " +
             prefix + L"kv_wrk_job_ctrl where wjc_job_key = " + jobKeyText,
         L"create job run (JN0009)"},
        {L"Insert into " + prefix +
             L"kv_wrk_task_run ( wtr_task_key, wtr_job_key, wtr_sequence, wtr_restart, wtr_run_status, "
             L"wtr_audit_status, wtr_started, wtr_completed, wtr_elapsed_hh, wtr_elapsed_mi, wtr_info_count, "
             L"wtr_warning_count, wtr_detail_count, wtr_return_msg, wtr_type, wtr_abort_level, wtr_chkp_number, "
             L"wtr_name, wtr_obj_type, wtr_action_type, wtr_obj_key, wtr_thread, wtr_order, wtr_action_ind) Select "
             L"wtc_task_key, wtc_job_key, " +
             sequenceText +
             L", 0, 'W', NULL, NULL, NULL, 0, 0, 0, 0, 0, NULL, wtc_type, wtc_abort_level, wtc_chkp_number, wtc_name, "
             L"wtc_obj_type, wtc_action_type, wtc_obj_key, wtc_order, wtc_order, wtc_action_ind from " +
             prefix + L"kv_wrk_task_ctrl where wtc_job_key = " + jobKeyText,
         L"create task run (JN0010)"},
        {L"Update " + prefix +
             L"kv_wrk_job_run Set wjr_status = 'R', wjr_started = current_timestamp where wjr_job_key = " +
             jobKeyText + L" and wjr_sequence = " + sequenceText,
         L"set job running (JN0011)"},
        {L"Update " + prefix + L"kv_wrk_task_ctrl SET wtc_action_ind = '' WHERE wtc_job_key = " + jobKeyText +
             L" AND wtc_action_ind = 'A'",
         L"set task once disabled back (JN0012)"},
    };
    steps.insert(steps.end(), std::begin(create), std::end(create));
    if (jobType == L"O") {
      // A job that runs once is gone from the control tables with its start: a start after this
      // one finds no such job.
      steps.push_back({L"Delete from " + prefix + L"kv_wrk_job_ctrl where wjc_job_key = " + jobKeyText,
                       L"delete once only job (JN0014)"});
      steps.push_back({L"Delete from " + prefix + L"kv_wrk_task_ctrl where wtc_job_key = " + jobKeyText,
                       L"delete once only tasks (JN0015)"});
    } else {
      // A Blocked status found now was left by a start refused behind a run that is gone or given
      // up: it blocks nothing. One written after this start is a start refused behind this run,
      // which the job's new start time (RescheduleJob) leaves in place.
      steps.push_back({ReleaseBlockedStatus(true), L"release a Blocked status left behind (JN0013)"});
    }
    return TrySteps(steps, statement);
  };
  const TransactionEnd started = RunTransaction(start, statement, 2, L"F", L"start the run");
  if (started == TransactionEnd::Failed) return 0;
  if (blocked) {
    std::wstring message = Format(L"Job %s already has a running sequence. %s", jobName,
                                  std::wstring(L"Job Blocked until current job completes."));
    ReportStartFailure(message, 2);
    WriteAuditRow(message, L"W");
    return 0;
  }
  if (givenUp) {
    std::wstring message = Format(L"Job %s has a previously Failed (incomplete) sequence. Now Aborted.", jobName);
    Log(message, 4);
    WriteAuditRow(message, L"W");
  }
  WriteAuditRow(Format(L"Job %s sequence %s Started.", jobName, sequenceText), L"B");
  // The run is started with this thread registered on it, which has lost its connection: it
  // neither clears old logs nor asks for the job's next start.
  if (started == TransactionEnd::CommittedConnectionClosed) {
    ReportRowStays();
    return 0;
  }
  if (avgCount > 0) ClearOldLogs(avgCount);
  Log(L"Rescheduling/deleting or Holding control job", 9);
  if (jobType != L"O") RescheduleJob(statement);
  return 1;
}

void CBroWnd::ClearOldLogs(std::int32_t avgCount) {
  KvOdbcHandle statement = NewStatement(connection1);
  const std::wstring call =
      L"call " + metaDatabasePrefix + L"Kv_Job_Clear_logs" +
      Format(L"(%d,'%s','%s',%d,%d,'%s',%d, ?, ?, ?)", jobSequence, DoubleSingleQuotesInRecord(jobName),
             DoubleSingleQuotesInRecord(taskName), jobKey, currentTaskKey, DoubleSingleQuotesInRecord(jobName),
             avgCount);
  ProcedureOutputs outputs({{L"status", L""}, {L"message", L""}, {L"result code", L""}});
  const bool called = Succeeded(outputs.Call(statement, call));
  const std::optional<std::wstring> refused = called ? outputs.Refusal() : std::nullopt;
  if (called && !refused.has_value()) {
    Log(outputs.Value(1), 3);
    WriteAuditRow(outputs.Value(1), outputs.Value(0));
  } else {
    std::wstring message = L"Attempt to call Kv_Job_Clear_Logs has failed!\n" +
                           refused.value_or(ReadFirstDiagnostic(environment, connection1, statement).message);
    Log(message, 3);
    Log(call, 3);
    WriteAuditRow(message, L"W");
  }
  SQLFreeStmt(statement, SQL_RESET_PARAMS);
  FreeStatement(statement);
}

void CBroWnd::RescheduleJob(KvOdbcHandle statement) {
  KvOdbcHandle callStatement = NewStatement(connection1);
  const std::wstring call = L"CALL " + metaDatabasePrefix + L"Kv_Job_Get_Start" + Format(L"(%s,?,?,?,?)", jobKeyText);
  ProcedureOutputs outputs(
      {{L"po_start_after", L""}, {L"po_job_status", L""}, {L"po_result_code", L""}, {L"po_return_msg", L""}});
  const bool called = Succeeded(outputs.Call(callStatement, call));
  const std::optional<std::wstring> refused = called ? outputs.Refusal() : std::nullopt;
  std::wstring failure;
  if (!called || refused.has_value()) {
    failure = L"Attempt to call Kv_Job_Get_Start has failed!\n" +
              refused.value_or(ReadFirstDiagnostic(environment, connection1, callStatement).message);
  }
  SQLFreeStmt(callStatement, SQL_RESET_PARAMS);
  FreeStatement(callStatement);
  if (!failure.empty()) {
    // The run is created and running; only the job's next start could not be had.
    Log(failure, 3);
    Log(call, 3);
    WriteAuditRow(failure, L"W");
    return;
  }
  const std::wstring startAfter = Platform::TrimRight(outputs.Value(0));
  const std::wstring status = Platform::TrimRight(outputs.Value(1));
  std::int32_t resultCode = 0;
  ParseLeadingInteger(Platform::Trim(outputs.Value(2)), resultCode);
  const std::wstring message = Platform::TrimRight(outputs.Value(3));
  Log(L"po_start_after is: " + startAfter, 9);
  Log(L"po_job_status is: " + status, 9);
  Log(Format(L"po_result_code is: %d", resultCode), 9);
  Log(L"po_return_msg is: " + message, 9);
  if (resultCode == 0) WriteAuditRow(message, L"E");
  // Without a start time and status there is nothing to write: the control row keeps its own.
  if (startAfter.empty() || status.empty()) return;
  // A Blocked status here was written by a start refused behind this run after this start's
  // transaction (StartNewJobPrimary released any older one): it stays until the run ends.
  const std::optional<StepFailure> unwritten =
      TryStep({L"Update " + metaDatabasePrefix +
                   L"kv_wrk_job_ctrl Set wjc_status = CASE WHEN wjc_status = 'B' THEN 'B' ELSE '" +
                   DoubleSingleQuotesInRecord(status) + L"' END, wjc_start_after = '" +
                   DoubleSingleQuotesInRecord(startAfter) + L"' where wjc_job_key = " + jobKeyText,
               L"reset job start time (JN0016)"},
              statement);
  if (unwritten) {
    // As when the start time could not be had: the run is created and running with this thread
    // registered on it, and ending the start here would leave it so with no thread at work.
    Log(unwritten->text, 2);
    Log(unwritten->statementText, 2);
    WriteAuditRow(unwritten->text, L"W");
  }
}

}  // namespace Kelvarin
