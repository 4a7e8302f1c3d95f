// The task loop and job completion. The job's threads are processes that meet only in the
// repository: a task is claimed by a conditional update of its run row and a re-read, and the
// thread that finishes the job is elected by a marker the closing update writes into the run row.

#include <cwctype>

#include "loads/CObjLoadTeraCom.h"
#include "metacom/KvlMetaCom.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::uint32_t kWaitAfterTask = 2000;
constexpr std::uint32_t kIdleScanWait = 200;
constexpr int kIdlePassLimit = 5;
// A pass keeps at most this many candidates and a candidate this many parents; later keys
// overwrite the last entry.
constexpr std::size_t kKeyListLimit = 4999;

template <typename Entry>
void AddKey(std::vector<Entry>& keys, Entry key) {
  if (keys.size() < kKeyListLimit) {
    keys.push_back(std::move(key));
  } else {
    keys.back() = std::move(key);
  }
}

// A waiting task of one pass: its key, and its name for the rows written about it.
struct Candidate {
  std::int32_t key = 0;
  std::wstring name;
};

// Object types the loop takes up; a task of any other type stays waiting.
bool IsTakenUp(std::int32_t objectType) {
  return (objectType >= 1 && objectType <= 33) || objectType == 50 || objectType == 69;
}

// The job name as one word of the publish command's shell: bare when it is one already.
std::wstring PublishWord(const std::wstring& text) {
  bool plain = !text.empty();
  for (wchar_t c : text) {
    if (!std::iswalnum(c) && std::wstring_view(L"_.,:+-=@%/").find(c) == std::wstring_view::npos) plain = false;
  }
  return plain ? text : Platform::QuoteForShell(text);
}

}  // namespace

void CBroWnd::RunJob() {
  jobStarting = true;
  const bool started = [&] {
    if (flag.compare(0, 3, L"NEW") == 0) {
      Log(Format(L"New job: %s", jobName), 9);
      if (StartNewJob() != 0) return true;
      ReportStartFailure(Format(L"Job initialization failed for job %s", jobName), 3);
    } else if (flag.compare(0, 7, L"RESTART") == 0) {
      Log(Format(L"Restart job: %s", jobName), 9);
      if (RestartJob() != 0) return true;
      ReportStartFailure(Format(L"Job restart failed for job %s", jobName), 3);
    } else {
      ReportStartFailure(Format(L"Undefined flag %s for job %s", flag, jobName), 3);
    }
    return false;
  }();
  jobStarting = false;
  if (started) {
    EndWhatGoneRunnersLeft();
    if (RunTaskLoop() == 0) LeaveAfterFailure();
  }
  OdbcLogoff();
  if (started && !publishCommand.empty() && !transactionLeftOpen) {
    Log(Format(L"Publish Statement: %s", publishCommand), 9);
    RunPublishCommand();
  }
}

void CBroWnd::RunPublishCommand() {
  // Its exit status is not examined: the job's outcome is written already. A command that did not
  // run, or whose end was not seen, is told of in the log.
  const CommandResult result = RunCommandLine(Platform::ToUtf8(publishCommand));
  if (result.status == -3 && result.exitCode == 0) Log(L"The publish command was not run: " + result.message, 1);
}

std::int32_t CBroWnd::RunTaskLoop() {
  KvOdbcHandle statement = NewStatement(connection1);
  // A connection closed after a transaction that could not be ended took its statements with it.
  Platform::ScopeExit freeStatement([&] {
    if (!connection1.IsNull()) FreeStatement(statement);
  });
  int idlePasses = 0;
  if (maxThreads < 1) maxThreads = 9;
  Log(Format(L"Executing Job %s...................", jobName), 9);
  // Every audit row names what it is about: a candidate task while it is checked and taken up,
  // the claimed task while it runs, and the job thread itself (task key 0) in between.
  const std::wstring threadTaskName = taskName;
  auto nameRowsAfter = [&](std::int32_t key, const std::wstring& name) {
    auditTaskKey = key;
    taskName = name;
  };
  const std::wstring run = L" where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " + sequenceText;
  const std::wstring scan = L"Select wtr_task_key, wtr_name from " + metaDatabasePrefix + L"kv_wrk_task_run" + run +
                            L" and wtr_run_status = 'W' " + Format(L"ORDER BY wtr_order, RANDOM(1,%d) ", maxThreads);
  // A thread that stays on the run looks again after the idle-thread wait, as beside running tasks;
  // it says once why it waits, and again only when the reason changes.
  bool stayed = false;
  std::optional<RunEnd> saidStay;
  auto staysOrEnds = [&](RunEnd end) -> std::optional<std::int32_t> {
    // A thread that keeps its row ends as after a failure, which says so.
    if (end != RunEnd::Stays && end != RunEnd::StaysToFinish) return end == RunEnd::Left ? 1 : 0;
    if (saidStay != end) {
      Log(Format(end == RunEnd::Stays
                     ? L"Job %s sequence %s has running tasks that no other job thread registered on the run runs: "
                       L"this thread stays on the run until they end"
                     : L"Job %s sequence %s runs with no task running and no other job thread registered on it: "
                       L"this thread stays on the run to finish it",
                 jobName, sequenceText),
          4);
    }
    saidStay = end;
    stayed = true;
    idlePasses = 0;
    sleeper->Sleep(static_cast<std::uint32_t>(std::max(idleThreadWait, 0)) * 1000u);
    return std::nullopt;
  };
  while (true) {
    std::vector<Candidate> candidates;
    RepositoryRead read = NewRead(statement, connection1);
    read.BindInteger();
    read.BindText(64);
    auto outcome = read.Run(scan, [&] { AddKey(candidates, Candidate{read.Integer(1), read.Text(2)}); });
    if (outcome != RepositoryRead::Outcome::Done) {
      ReportFailedRead(outcome == RepositoryRead::Outcome::ExecuteFailed
                           ? L"Attempt to read waiting tasks has failed (JN0100)!\n"
                           : L"Attempt to scan waiting tasks has failed (JN0101)!\n",
                       read, scan, 2, L"F");
      return 0;
    }
    if (candidates.empty()) {
      if (const auto ended = staysOrEnds(CompleteJob(statement, false))) return *ended;
      continue;
    }

    bool claimed = false;
    for (const Candidate& candidate : candidates) {
      nameRowsAfter(candidate.key, candidate.name);
      bool free = false;
      bool halt = false;
      if (!CheckParents(statement, candidate.key, free, halt)) return 0;
      if (free) {
        bool takenUp = false;
        switch (TakeUpTask(statement, candidate.key, takenUp, claimed)) {
          case TakeUp::Failed: return 0;
          case TakeUp::RunGone:
            nameRowsAfter(0, threadTaskName);
            return LeaveGoneRun(statement) == RunEnd::Left ? 1 : 0;
          case TakeUp::Done: break;
        }
        // A task whose object type no action serves is never taken up: it counts as idle, so
        // that a job holding only such tasks still ends.
        if (takenUp) idlePasses = 0;
      }
      // Only a task still waiting is halted: the parents were read a moment ago, and a task that
      // ran meanwhile (another job thread's, or one a RESTART put back and ran) keeps its outcome.
      if (halt && ExecuteStatement(L"Update " + metaDatabasePrefix + L"kv_wrk_task_run " +
                                       L" set wtr_audit_status = NULL, wtr_run_status = 'H', wtr_return_msg = '"
                                       L"Halted by dependency failure or halt', wtr_completed = current_timestamp " +
                                       run + Format(L" and wtr_task_key = %d", candidate.key) +
                                       L" and wtr_run_status = 'W'",
                                   statement, 2, L"F", L"update running info (JN0114)") == 0) {
        return 0;
      }
      if (claimed) break;
      nameRowsAfter(0, threadTaskName);
    }
    if (claimed) {
      Log(Format(L"Processing task %d for job %s", currentTaskKey, jobName), 9);
      TaskProcess();
      nameRowsAfter(0, threadTaskName);
      idlePasses = 0;
      sleeper->Sleep(kWaitAfterTask);
      continue;
    }
    std::int32_t running = 0, waiting = 0, halted = 0, failed = 0;
    if (!CountTasksByStatus(statement, false, running, waiting, halted, failed)) return 0;
    if (running > 0) {
      // Its next task waits behind a running one: when no registered thread runs that one, this
      // thread stays on the run for it, and says so once.
      if (!stayed) {
        bool ok = false;
        const std::int32_t unowned =
            CountRows(statement, UnownedRunningTasks(), L"Attempt to read the run's running tasks has failed!\n",
                      L"Attempt to scan the run's running tasks has failed!\n", ok);
        if (!ok) return 0;
        if (unowned > 0) {
          staysOrEnds(RunEnd::Stays);
          continue;
        }
      }
      idlePasses = 0;
      sleeper->Sleep(static_cast<std::uint32_t>(std::max(idleThreadWait, 0)) * 1000u);
    } else if (waiting == 0) {
      idlePasses = 0;
      sleeper->Sleep(kIdleScanWait);
    } else {
      if (++idlePasses <= kIdlePassLimit) {
        sleeper->Sleep(kIdleScanWait);
      } else if (const auto ended = staysOrEnds(CompleteJob(statement, true))) {
        return *ended;
      }
    }
  }
}

bool CBroWnd::CheckParents(KvOdbcHandle statement, std::int32_t task, bool& free, bool& halt) {
  const std::wstring dependencies = L" from " + metaDatabasePrefix + L"kv_wrk_dependency where wdp_job_key = " +
                                    jobKeyText + Format(L" and wdp_child_task_key = %d", task);
  bool counted = false;
  const std::int32_t parentCount = CountRows(statement, L"Select count(*)" + dependencies,
                                             L"Attempt to read child dependencies has failed (JN0102)!\n",
                                             L"Attempt to scan child dependencies has failed (JN0103)!\n", counted);
  if (!counted) return false;
  if (parentCount <= 0) {
    free = true;
    return true;
  }
  const std::wstring parentsText = L"Select wdp_parent_task_key" + dependencies;
  std::vector<std::int32_t> parents;
  RepositoryRead keys = NewRead(statement, connection1);
  keys.BindInteger();
  auto outcome = keys.Run(parentsText, [&] { AddKey(parents, keys.Integer(1)); });
  if (outcome != RepositoryRead::Outcome::Done) {
    ReportFailedRead(outcome == RepositoryRead::Outcome::ExecuteFailed
                         ? L"Attempt to read parent dependencies has failed (JN0104)!\n"
                         : L"Attempt to scan parent dependencies has failed (JN0105)!\n",
                     keys, parentsText, 2, L"F");
    return false;
  }
  std::int32_t completed = 0;
  for (std::int32_t parent : parents) {
    const std::wstring stateText = L"Select wtr_run_status, wtr_audit_status, wtr_abort_level from " +
                                   metaDatabasePrefix + L"kv_wrk_task_run where wtr_job_key = " + jobKeyText +
                                   L" and wtr_sequence = " + sequenceText + Format(L" and wtr_task_key = %d", parent);
    RepositoryRead state = NewRead(statement, connection1);
    const std::size_t status = state.BindText(1);
    state.BindText(1);
    const std::size_t abortLevel = state.BindInteger();
    outcome = state.Run(stateText);
    if (outcome != RepositoryRead::Outcome::Done) {
      ReportFailedRead(outcome == RepositoryRead::Outcome::ExecuteFailed
                           ? L"Attempt to read parent task status has failed (JN0106)!\n"
                           : L"Attempt to scan parent task status has failed (JN0107)!\n",
                       state, stateText, 2, L"F");
      return false;
    }
    const std::wstring letter = state.Text(status);
    if (letter == L"C") {
      ++completed;
    } else if (letter == L"E" || letter == L"F" || letter == L"U") {
      // Abort level 5 lets the children of a failed task go on. "E" is the failure task dispatch
      // writes: a parent in it must release or halt its children, never leave them waiting.
      if (state.Integer(abortLevel) == 5) {
        ++completed;
      } else {
        halt = true;
      }
    } else if (letter == L"H") {
      halt = true;
    }
  }
  free = completed == parentCount;
  return true;
}

CBroWnd::TakeUp CBroWnd::TakeUpTask(KvOdbcHandle statement, std::int32_t task, bool& takenUp, bool& claimed) {
  const std::wstring row = L" where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " + sequenceText +
                           Format(L" and wtr_task_key = %d", task);
  const std::wstring stateText =
      L"Select wtr_run_status, wtr_obj_type, wtr_action_ind from " + metaDatabasePrefix + L"kv_wrk_task_run" + row;
  RepositoryRead state = NewRead(statement, connection1);
  const std::size_t status = state.BindText(1);
  const std::size_t type = state.BindInteger();
  const std::size_t indicator = state.BindText(1);
  auto outcome = state.Run(stateText);
  if (outcome != RepositoryRead::Outcome::Done) {
    ReportFailedRead(outcome == RepositoryRead::Outcome::ExecuteFailed
                         ? L"Attempt to read target task status has failed (JN0108)!\n"
                         : L"Attempt to scan target task status has failed (JN0109)!\n",
                     state, stateText, 2, L"F");
    return TakeUp::Failed;
  }
  if (state.Text(status) != L"W") return TakeUp::Done;
  if (!IsTakenUp(state.Integer(type))) {
    Log(Format(L"Task %d of job %s has object type %d, which no action serves; it stays waiting", task, jobName,
               state.Integer(type)),
        4);
    return TakeUp::Done;
  }
  takenUp = true;
  const std::wstring actionIndicator = state.Text(indicator);
  const bool disabled = actionIndicator == L"A" || actionIndicator == L"B";
  const std::wstring update =
      disabled
          ? L"Update " + metaDatabasePrefix + L"kv_wrk_task_run " + Format(L" set wtr_thread = %d", jobThreadNumber) +
                L", wtr_run_status = 'C' , wtr_started = current_timestamp , wtr_audit_status = 'S' "
                L", wtr_return_msg = 'Task Disabled, Skipped.' , wtr_elapsed_hh = 0 , wtr_elapsed_mi = 0 "
                L", wtr_completed = current_timestamp " +
                row + L" and wtr_run_status = 'W' "
          : L"Update " + metaDatabasePrefix + L"kv_wrk_task_run " + Format(L" set wtr_thread = %d", jobThreadNumber) +
                L", wtr_started = current_timestamp, wtr_run_status = 'R' " + row + L" and wtr_run_status = 'W' ";
  if (ExecuteStatement(update, statement, 2, L"F",
                       disabled ? L"set task disabled (JN0110)" : L"set task running (JN0110)") == 0) {
    return TakeUp::Failed;
  }
  const std::wstring checkText =
      L"Select wtr_run_status, wtr_thread, wtr_name,  wtr_action_type, wtr_obj_type , "
      L"wtr_obj_key from " +
      metaDatabasePrefix + L"kv_wrk_task_run" + row;
  RepositoryRead check = NewRead(statement, connection1);
  const std::size_t checkStatus = check.BindText(1);
  const std::size_t thread = check.BindInteger();
  const std::size_t name = check.BindText(64);
  const std::size_t action = check.BindInteger();
  const std::size_t checkType = check.BindInteger();
  const std::size_t key = check.BindInteger();
  outcome = check.Run(checkText);
  if (outcome != RepositoryRead::Outcome::Done) {
    const std::wstring reason = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                     ? L"Attempt to check task update has failed (JN0111)!\n"
                                     : L"Attempt to scan target update status has failed (JN0112)!\n") +
                                check.Diagnostic().message;
    ReportFailedStep(reason, checkText, 2, L"F");
    // A disabled task is complete, whichever thread's update wrote it. A task to run fails like any
    // other where this thread's claim set it running, and the thread goes on to the job's end.
    if (!disabled && !FailUnreadClaim(statement, row, reason)) return TakeUp::Failed;
    return TakeUp::Done;
  }
  if (check.RowCount() == 0) {
    // The row went between the update and the re-read, or before the update: the job's last
    // task ended meanwhile and another job thread moved the run to the logs.
    bool ok = false;
    const bool runGone = CountRows(statement,
                                   L"select count(*) from " + metaDatabasePrefix + L"kv_wrk_job_run where wjr_job_key = " +
                                       jobKeyText + L" and wjr_sequence = " + sequenceText,
                                   L"Attempt to read job run (6) has failed!\n",
                                   L"Attempt to scan job run (6) has failed!\n", ok) == 0;
    if (!ok) return TakeUp::Failed;
    if (runGone) return TakeUp::RunGone;
  }
  const std::wstring expected = disabled ? L"C" : L"R";
  // A run row showing another job thread's number was claimed by that thread between our read
  // and our claim, and may have ended already: that is a lost race, not a failure.
  const bool claimedElsewhere = !disabled && check.Integer(thread) != jobThreadNumber;
  if (check.Text(checkStatus) != expected && !claimedElsewhere) {
    const std::wstring failure = disabled ? L"Failed to set disabled status for task (JN0113)!\n"
                                          : L"Failed to set running status for task (JN0113)!\n";
    Log(failure, 2);
    Log(checkText, 2);
    WriteAuditRow(failure, L"F");
    return TakeUp::Failed;
  }
  // Another job thread that claimed the task first has its own number in the row.
  if (!disabled && check.Integer(thread) == jobThreadNumber) {
    claimed = true;
    currentTaskKey = task;
    actionType = check.Integer(action);
    objectType = check.Integer(checkType);
    objectKey = check.Integer(key);
    taskName = check.Text(name);
  }
  return TakeUp::Done;
}

bool CBroWnd::CountTasksByStatus(KvOdbcHandle statement, bool atCompletion, std::int32_t& running,
                                 std::int32_t& waiting, std::int32_t& halted, std::int32_t& failed) {
  const std::wstring text = L"Select wtr_run_status, count(1) from " + metaDatabasePrefix +
                            L"kv_wrk_task_run where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " +
                            sequenceText + L" group by wtr_run_status";
  running = waiting = halted = failed = 0;
  RepositoryRead read = NewRead(statement, connection1);
  const std::size_t status = read.BindText(1);
  const std::size_t count = read.BindInteger();
  auto outcome = read.Run(text, [&] {
    const std::wstring letter = read.Text(status);
    const std::int32_t n = read.Integer(count);
    if (letter == L"R") {
      running = n;
    } else if (letter == L"W") {
      waiting = n;
    } else if (letter == L"H") {
      halted = n;
    } else if (letter != L"C") {
      failed += n;
    }
  });
  if (outcome == RepositoryRead::Outcome::Done) return true;
  const bool executeFailed = outcome == RepositoryRead::Outcome::ExecuteFailed;
  ReportFailedRead(atCompletion ? (executeFailed ? L"Attempt to read task status has failed (JN0142)!\n"
                                                 : L"Attempt to scan task status has failed (JN0143)!\n")
                                : (executeFailed ? L"Attempt to read task status has failed (JN0140)!\n"
                                                 : L"Attempt to scan task status has failed (JN0141)!\n"),
                   read, text, 2, L"F");
  return false;
}

CBroWnd::RunEnd CBroWnd::CompleteJob(KvOdbcHandle statement, bool dependencyLoop) {
  std::int32_t running = 0, waiting = 0, halted = 0, failed = 0;
  if (!CountTasksByStatus(statement, true, running, waiting, halted, failed)) return RunEnd::Failed;
  const std::wstring& prefix = metaDatabasePrefix;
  const std::wstring run = L" where wjr_job_key = " + jobKeyText + L" and wjr_sequence = " + sequenceText;
  if (running > 0) {
    // Tasks still run in other threads: one of them finishes the job.
    const RunEnd end = LeaveRun(
        statement, {L"Delete from " + prefix + L"kv_wrk_job_thread " + L"where wjt_job_key = " + jobKeyText +
                        Format(L" and wjt_thread = %d", jobThreadNumber) + L" and wjt_sequence = " + sequenceText +
                        L" and wjt_sid = " + Format(L"%d and wjt_serial = %d", sessionNumber, sessionNumber),
                    L"delete job thread record (JN0144)"});
    if (end == RunEnd::Left) {
      Log(Format(L"Job %s still has running tasks. This thread is terminating as no waiting tasks", jobName), 9);
    }
    return end;
  }

  auditJobKey = jobKey;
  scriptTaskName = scriptJobName;
  taskName = jobName;
  auditTaskKey = 0;
  const bool completed = halted == 0 && failed == 0 && !dependencyLoop;
  const bool loopOnly = failed == 0 && dependencyLoop;
  finalJobStatus = completed ? L"C" : L"F";
  finalAuditStatus = completed ? L"S" : L"F";
  finalJobMessage = Format(completed  ? L"Job %s sequence %s Completed. "
                           : loopOnly ? L"Job %s sequence %s CAN NOT COMPLETE. Possible task dependency loop. "
                                      : L"Job %s sequence %s FAILED. ",
                           jobName, sequenceText);
  const std::wstring logLine = Format(completed  ? L"Job %s Completed okay"
                                      : loopOnly ? L"Job %s FAILED with possible dependency loop"
                                                 : L"Job %s FAILED",
                                      jobName);

  publishCommand.clear();
  const std::wstring publishText = std::wstring(L"Select ") + (completed ? L"wjr_publish_okay" : L"wjr_publish_fail") +
                                   L" from " + prefix + L"kv_wrk_job_run" + run;
  RepositoryRead publish = NewRead(statement, connection1);
  publish.BindText(256);
  auto outcome = publish.Run(publishText);
  if (outcome != RepositoryRead::Outcome::Done) {
    const bool executeFailed = outcome == RepositoryRead::Outcome::ExecuteFailed;
    const wchar_t* failure = completed  ? (executeFailed ? L"Attempt to read publish okay has failed (JN0145)!\n"
                                                         : L"Attempt to scan publish okay has failed (JN0146)!\n")
                             : loopOnly ? (executeFailed ? L"Attempt to read publish fail has failed (JN0147)!\n"
                                                         : L"Attempt to scan publish fail has failed (JN0148)!\n")
                                        : (executeFailed ? L"Attempt to read publish fail has failed (JN0149)!\n"
                                                         : L"Attempt to scan publish fail has failed (JN0150)!\n");
    ReportFailedRead(failure, publish, publishText, 2, L"F");
    return RunEnd::Failed;
  }
  if (publish.RowCount() == 0) return LeaveGoneRun(statement);
  const std::wstring publishFound = publish.Text(1);

  // The election: only the first thread finds the run still "R" and leaves its number in it; the
  // row count says which thread that was.
  const std::wstring election = L"Update " + prefix + L"kv_wrk_job_run " + L" set wjr_status = '" + finalJobStatus +
                                L"', wjr_completed = current_timestamp, wjr_elapsed_hh = 9999" +
                                Format(L", wjr_elapsed_mi = %d", jobThreadNumber) + run + L" and wjr_status = 'R'";
  SQLLEN elected = 0;
  if (const auto failure = TryStatement(election, statement, L"update job result (JN0151)", &elected)) {
    // A count that could not be read leaves open whether this thread closed the run: it keeps its
    // row, as a closer that cannot finish the run does.
    if (elected < 0) closingRun = true;
    ReportFailedStep(*failure, election, 2, L"F");
    return RunEnd::Failed;
  }
  const std::wstring markerText =
      L"Select wjr_elapsed_hh, wjr_elapsed_mi, "
      L"EXTRACT(HOUR FROM (CAST(wjr_completed AS TIMESTAMP)-CAST(wjr_started AS TIMESTAMP) DAY(4) to SECOND)), "
      L"EXTRACT(MINUTE FROM (CAST(wjr_completed AS TIMESTAMP)-CAST(wjr_started AS TIMESTAMP) DAY(4) to SECOND)) "
      L"from " +
      prefix + L"kv_wrk_job_run" + run;
  RepositoryRead marker = NewRead(statement, connection1);
  for (int i = 0; i < 4; ++i) marker.BindInteger();
  outcome = marker.Run(markerText);
  if (outcome != RepositoryRead::Outcome::Done) {
    // This thread closed the run, which no other thread finishes: it keeps its row, as a closer that
    // cannot finish the run does, instead of leaving the run closed with no thread on it.
    if (elected == 1) closingRun = true;
    ReportFailedRead(outcome == RepositoryRead::Outcome::ExecuteFailed
                         ? L"Attempt to read run update status has failed (JN0152)!\n"
                         : L"Attempt to scan run update status has failed (JN0153)!\n",
                     marker, markerText, 2, L"F");
    return RunEnd::Failed;
  }
  // The run went between this thread's reads: it has nothing to close.
  if (marker.RowCount() == 0) return LeaveGoneRun(statement);
  // Another thread closed the run first, and finishes it.
  if (elected != 1) return LeaveRun(statement, ThreadRowRemoval(L"remove job thread (JN0163)"));

  closingRun = true;
  publishCommand = publishFound;
  Log(logLine, 9);
  Log(Format(L"Job %s cleaning up job", jobName), 9);
  ExecuteStatement(L"Update " + prefix + L"kv_wrk_job_run " +
                       Format(L" set wjr_elapsed_hh = %d, wjr_elapsed_mi = %d", marker.Integer(3), marker.Integer(4)) +
                       run,
                   statement, 4, L"W", L"update job elapsed time (JN0154)");
  if (!publishCommand.empty()) {
    publishCommand = Platform::Replace(publishCommand, L"$JOB_KEY$", Format(L"%d", auditJobKey));
    publishCommand = Platform::Replace(publishCommand, L"$JOB_SEQ$", sequenceText);
    publishCommand = Platform::Replace(publishCommand, L"$JOB_THREAD$", Format(L"%d", jobThreadNumber));
    publishCommand = Platform::Replace(publishCommand, L"$JOB_NAME$", PublishWord(scriptJobName));
    // A parameter that cannot be read is never run as its token; the interpreter would run the part
    // before a NUL. Said here, while the repository is there for the audit row: the command runs
    // once the job thread has logged off.
    const std::optional<std::wstring> unread = SubstituteParametersIn(publishCommand);
    const std::optional<std::wstring> refusal =
        unread ? std::optional<std::wstring>(L"The publish command is not run: " + *unread)
               : Platform::NulRefusal(L"publish command", publishCommand, true, L"it is not run.");
    if (refusal) {
      Log(*refusal, 1);
      WriteAuditRow(*refusal, L"E");
      publishCommand.clear();
    }
  }
  WriteAuditRow(finalJobMessage, finalAuditStatus);
  ExecuteStatement(L"Update " + prefix + L"kv_wrk_job_ctrl " + L" set wjc_last_status = '" + finalJobStatus +
                       L"', wjc_completed = current_timestamp " + L" where wjc_job_key = " + jobKeyText,
                   statement, 4, L"E", L"update job control (JN0155)");
  if (finalJobStatus == L"C") {
    Log(Format(L"Job %s moving logs ", jobName), 9);
    // The run and its tasks move to the logs in one transaction: a finisher that dies half-way
    // leaves the run either whole in the work tables (a RESTART closes it again) or whole in the
    // logs, never in both. Only the run as this thread closed it moves: one in another status is
    // no longer this close's.
    const std::wstring closed = run + L" and wjr_status = '" + finalJobStatus + L"'";
    const std::wstring notMoved =
        Format(L"Job %s sequence %s is no longer the run this thread closed: it was not moved to the logs.", jobName,
               sequenceText);
    const std::wstring tasks = L" where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " + sequenceText;
    const LabelledStep moves[] = {
        {L"Insert into " + prefix + L"kv_wrk_job_log " + L"Select * from " + prefix + L"kv_wrk_job_run " + closed,
         L"move job logs (JN0156)", notMoved},
        {L"Delete from " + prefix + L"kv_wrk_job_run" + closed, L"cleanup job run (JN0158)", notMoved},
        {L"Insert into " + prefix + L"kv_wrk_task_log " + L"Select * from " + prefix + L"kv_wrk_task_run " + tasks,
         L"move task logs (JN0159)"},
        {L"Delete from " + prefix + L"kv_wrk_task_run " + tasks, L"cleanup task run (JN0161)"},
    };
    bool changedUnderIt = false;
    const auto move = [&] {
      std::optional<StepFailure> failure = TrySteps(moves, statement);
      // A refusal has no statement of its own: the run was not as this thread closed it.
      changedUnderIt = failure && failure->statementText.empty();
      return failure;
    };
    const TransactionEnd moved = RunTransaction(move, statement, 4, L"E", L"move the run to the logs");
    if (moved == TransactionEnd::CommittedConnectionClosed) {
      // The run is in the logs, and this thread's row stays on it (LeaveAfterFailure says so).
      runMovedToLogs = true;
      return RunEnd::Failed;
    }
    if (moved == TransactionEnd::Failed) {
      if (!changedUnderIt || connection1.IsNull()) return RunEnd::Failed;
      // Whoever changed the run has it now: this thread leaves it to them, so that a RESTART can
      // take it up (or a NEW start give it up, when it is failed).
      closingRun = false;
      if (ExecuteStep(ThreadRowRemoval(L"remove job thread (JN0163)"), statement, 2, L"F") == 0) return RunEnd::Failed;
      ReleaseBlockedStarts(statement);
      return RunEnd::Left;
    }
  }
  // The run is finished: this thread leaves it as any other, and releases the starts blocked
  // behind it.
  closingRun = false;
  return LeaveRun(statement, ThreadRowRemoval(L"remove job thread (JN0163)"));
}

CBroWnd::RunEnd CBroWnd::LeaveGoneRun(KvOdbcHandle statement) {
  bool ok = false;
  const std::int32_t closed =
      CountRows(statement,
                L"select count(*) from " + metaDatabasePrefix + L"kv_wrk_job_log where wjr_job_key = " + jobKeyText +
                    L" and wjr_sequence = " + sequenceText + L" and wjr_status = 'C'",
                L"Attempt to read job log has failed!\n", L"Attempt to scan job log has failed!\n", ok);
  if (!ok) return RunEnd::Failed;
  if (closed > 0) {
    // Nothing is left to do, and nothing failed: the thread leaves as one that lost the election
    // does.
    Log(Format(L"Job %s sequence %s was closed by another job thread. This thread is terminating", jobName,
               sequenceText),
        9);
  } else {
    // Given up by a NEW start, or removed by an operator, while this thread worked on it: nothing
    // is left to close, and the tasks it had not run are gone with it.
    const std::wstring message = Format(
        L"Job %s sequence %s was not there to complete: its run was given up or removed.", jobName, sequenceText);
    Log(message, 2);
    WriteAuditRow(message, L"W");
  }
  return LeaveRun(statement, ThreadRowRemoval(L"remove job thread (JN0163)"));
}

bool CBroWnd::FailUnreadClaim(KvOdbcHandle statement, const std::wstring& taskRow, const std::wstring& reason) {
  // Only the claim of this thread set the row running with its number: a row another thread had
  // taken before it is that thread's to end.
  return ExecuteStatement(L"Update " + metaDatabasePrefix + L"kv_wrk_task_run SET wtr_audit_status = 'E', "
                              L"wtr_run_status = 'E', wtr_return_msg = '" +
                              CutAndDoubleSingleQuotesInRecord(reason, kReturnMessageWidth) +
                              L"', wtr_completed = current_timestamp" + taskRow + L" and wtr_run_status = 'R'" +
                              Format(L" and wtr_thread = %d", jobThreadNumber),
                          statement, 2, L"F", L"fail the task that could not be read back") != 0;
}

CBroWnd::LabelledStep CBroWnd::ThreadRowRemoval(const wchar_t* label) const {
  return {L"Delete from " + metaDatabasePrefix + L"kv_wrk_job_thread " + L" where wjt_job_key = " + jobKeyText +
              L" and wjt_sequence = " + sequenceText + L" and wjt_thread = " +
              Format(L"%d and wjt_sid = %d and wjt_serial = %d", jobThreadNumber, sessionNumber, sessionNumber),
          label};
}

std::wstring CBroWnd::UnownedRunningTasks() const {
  // Correlated to the task row by its thread: a task that names no thread is no registered one's.
  return L"select count(*) from " + metaDatabasePrefix + L"kv_wrk_task_run where wtr_job_key = " + jobKeyText +
         L" and wtr_sequence = " + sequenceText + L" and wtr_run_status = 'R' and not exists (select 1" +
         RegisteredThreadRows(jobKeyText, sequenceText, jobThreadNumber) + L" and wjt_thread = " + metaDatabasePrefix +
         L"kv_wrk_task_run.wtr_thread)";
}

CBroWnd::RunEnd CBroWnd::LeaveRun(KvOdbcHandle statement, const LabelledStep& removal) {
  const std::wstring& prefix = metaDatabasePrefix;
  // The run while it runs, read under the start lock; then, while it runs, the other job threads
  // registered on it and its running tasks that none of them claimed (a task of a thread of this
  // number that died among them): each a count of its own, in the same transaction.
  const std::wstring runningText = StartLock() + L"select count(*) from " + prefix +
                                   L"kv_wrk_job_run where wjr_job_key = " + jobKeyText + L" and wjr_sequence = " +
                                   sequenceText + L" and wjr_status = 'R'";
  const std::wstring othersText =
      L"select count(*)" + RegisteredThreadRows(jobKeyText, sequenceText, jobThreadNumber);
  const wchar_t* readFailure = L"Attempt to read who else finishes the run has failed!\n";
  const wchar_t* scanFailure = L"Attempt to scan who else finishes the run has failed!\n";
  RunEnd end = RunEnd::Stays;
  std::int32_t running = 0;
  const auto leave = [&]() -> std::optional<StepFailure> {
    end = RunEnd::Stays;
    // A thread that waits for another's lock shows this statement last in its log.
    Log(runningText, 9);
    if (auto failure = TryCount(statement, runningText, readFailure, scanFailure, running)) return failure;
    if (running > 0 && taskLeftRunning) {
      end = RunEnd::Kept;
      return std::nullopt;
    }
    if (running > 0) {
      std::int32_t others = 0;
      if (auto failure = TryCount(statement, othersText, readFailure, scanFailure, others)) return failure;
      std::int32_t unowned = 0;
      if (auto failure = TryCount(statement, UnownedRunningTasks(), readFailure, scanFailure, unowned)) return failure;
      if (unowned > 0) return std::nullopt;
      // Nothing of it runs, yet it runs (an operator set it running again, say): the last thread
      // on it finishes it.
      if (others == 0) {
        end = RunEnd::StaysToFinish;
        return std::nullopt;
      }
    }
    end = RunEnd::Left;
    return TryStep(removal, statement);
  };
  const TransactionEnd decided = RunTransaction(leave, statement, 2, L"F", L"leave the run");
  if (decided == TransactionEnd::Failed) return RunEnd::Failed;
  // Without its connection a thread that stays on the run ends there, its row left.
  if (decided == TransactionEnd::CommittedConnectionClosed && end != RunEnd::Left) return RunEnd::Failed;
  // The last thread to leave a run that runs no more lets the starts blocked behind it go.
  if (end == RunEnd::Left && running == 0) ReleaseBlockedStarts(statement);
  return end;
}

void CBroWnd::LeaveAfterFailure() {
  RunEnd end = RunEnd::Stays;
  // Connection 1 is gone once a transaction on it could not be ended in order; while it keeps open
  // work nothing reaches the repository, and the row that stays is told of in the log alone.
  if (!closingRun && !connection1.IsNull()) {
    KvOdbcHandle statement = NewStatement(connection1);
    end = LeaveRun(statement, ThreadRowRemoval(L"remove job thread (JN0163)"));
    if (!connection1.IsNull()) FreeStatement(statement);
  }
  if (end == RunEnd::Left) return;
  ReportRowStays();
}

void CBroWnd::ReportRowStays() {
  // Its row shows a thread that did not leave its run, as a thread that died leaves it.
  const std::wstring message =
      runMovedToLogs
          ? Format(L"Job %s sequence %s is completed and moved to the logs, but job thread %d could not leave it: its "
                   L"row stays in kv_wrk_job_thread until it is removed.",
                   jobName, sequenceText, jobThreadNumber)
          : Format(L"Job %s sequence %s is not finished, and job thread %d cannot leave it to another: its row stays "
                   L"in kv_wrk_job_thread until the run is recovered.",
                   jobName, sequenceText, jobThreadNumber);
  Log(message, 2);
  WriteAuditRow(message, L"W");
}

void CBroWnd::PrepareLoadObject() {
  CObjLoadTeraCom& load = *loadObject;
  load.resultText = resultText;
  load.resultCode = resultCode;
  load.metaUserName = metaUserName;
  load.metaPassword = metaPassword;
  load.jobName = scriptJobName;
  load.taskName = scriptTaskName;
  load.workDirectoryOverride = workDirectory;
  load.jobSequence = jobSequence;
  load.auditTaskKey = auditTaskKey;
  load.auditJobKey = auditJobKey;
  load.schedulerLog = logFileName;
  load.taskKey = currentTaskKey;
  load.objectKey = objectKey;
  load.objectType = objectType;
  load.jobKey = jobKey;
}

std::int32_t CBroWnd::RunLoadTask(std::int32_t key, const std::wstring& name, std::int32_t first, std::int32_t second) {
  PrepareLoadObject();
  const bool result = loadObject->Load(key, name, first, second);
  resultText = loadObject->resultText;
  resultCode = loadObject->resultCode;
  return result ? 1 : 0;
}

std::int32_t CBroWnd::RunNativeLoadTask(std::int32_t key, const std::wstring& name, std::int32_t first,
                                        std::int32_t second, std::int32_t sourceConnectionKey,
                                        std::int32_t loadObjectType) {
  PrepareLoadObject();
  const std::int32_t result = loadObject->NativeLoad(key, name, first, second, sourceConnectionKey, loadObjectType);
  resultText = loadObject->resultText;
  resultCode = loadObject->resultCode;
  return result;
}

}  // namespace Kelvarin
