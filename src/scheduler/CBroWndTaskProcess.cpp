// Task dispatch: one claimed task runs by its action type and object type, and every road ends
// in the same final update of the task's run row.

#include "metacom/KvlMetaCom.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "target/TargetOperations.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// The return message of a task whose final update with its own message failed.
constexpr wchar_t kUnrecordedReturnMessage[] =
    L"The task ended, but its return message could not be stored: the audit log says why.";

namespace Action {
constexpr std::int32_t Drop = 1;
constexpr std::int32_t Create = 2;
constexpr std::int32_t DropIndexes = 3;
constexpr std::int32_t PreDropIndexes = 4;
constexpr std::int32_t Load = 5;
constexpr std::int32_t Update = 6;
constexpr std::int32_t Execute = 7;
constexpr std::int32_t Process = 8;
constexpr std::int32_t BuildIndexes = 9;
constexpr std::int32_t RebuildIndexes = 10;
constexpr std::int32_t FirstStatistics = 11;
constexpr std::int32_t LastStatistics = 14;
constexpr std::int32_t CreateAndLoad = 15;
constexpr std::int32_t Custom = 18;
constexpr std::int32_t Truncate = 19;
}  // namespace Action

namespace Type {
constexpr std::int32_t Procedure = 1;
constexpr std::int32_t HostScript = 3;
constexpr std::int32_t LoadTable = 8;
constexpr std::int32_t Index = 10;
constexpr std::int32_t Export = 13;
constexpr std::int32_t Cube = 15;
constexpr std::int32_t JoinIndex = 20;
constexpr std::int32_t RetroCopy = 22;
constexpr std::int32_t OlapCube = 23;
constexpr std::int32_t OlapDimension = 24;
}  // namespace Type

const std::wstring kNotSupported = L"This action is not supported";
constexpr std::size_t kAuditCharacters = 1024;

}  // namespace

std::int32_t CBroWnd::TaskProcess() {
  scriptTaskName = taskName;
  auditTaskKey = currentTaskKey;
  taskKeyText = Format(L"%d", currentTaskKey);
  // What the task's programs leave that cannot be ended is the task's to report, also in its audit.
  runningTask = true;
  Platform::ScopeExit taskEnded([this] { runningTask = false; });
  if (currentLogLevel > 8) {
    mainFrame->WriteLog(Format(L"Processing Task %s, Type %d, Action %d, Object %d, Audit %d, Job Audit %d",
                               taskName, objectType, actionType, objectKey, auditTaskKey, auditJobKey),
                        9);
  }
  TaskOutcome outcome;
  ClearTaskErrorState();
  // Every row written on the task's behalf, by the job classes and the target operations too,
  // names its job, sequence and task.
  metaCom->SetJobContext(jobSequence, jobName, taskName, auditJobKey, auditTaskKey);
  // Tasks on big-data targets belong to the adapter service, whatever their action. Which road a
  // task takes is never guessed: a lookup that fails fails the task.
  const Platform::Lookup<Platform::Present> anyHive = metaCom->IsThereAnyHiveTargetConnection();
  const Platform::Lookup<CKvlMetaCom::AdapterConnection> adapter =
      anyHive.IsFound() ? metaCom->GetAdapterConnectionKey(objectKey)
                        : Platform::Lookup<CKvlMetaCom::AdapterConnection>::Absent();
  const std::optional<std::wstring> unrouted = anyHive.IsFailed()   ? std::optional(anyHive.Failure())
                                               : adapter.IsFailed() ? std::optional(adapter.Failure())
                                                                    : std::nullopt;
  if (unrouted) {
    outcome.Set(L"E", L"E", L"Whether the task belongs to the adapter service could not be read: " + *unrouted);
    Log(outcome.returnMessage, 2);
    WriteAuditRow(outcome.returnMessage, L"E");
  } else if (adapter.IsFound() && adapter.Value().targetIsHive) {
    Log(Format(L"Processing Task %s, Sequence %d, TaskKey %d", taskName, jobSequence, objectKey), 9);
    if (!metaCom->RunVynJob(adapter.Value().connectionKey, objectKey, actionType, jobSequence, currentTaskKey,
                            outcome.auditStatus, outcome.runStatus, outcome.returnMessage)) {
      Log(outcome.returnMessage, 2);
      WriteAuditRow(outcome.returnMessage, L"E");
    }
    // The service's status text is outside input: only its status letter is the audit status.
    outcome.auditStatus = outcome.auditStatus.substr(0, 1);
  } else {
    DispatchTask(outcome);
  }
  WriteFinalTaskStatus(outcome);
  metaCom->ClearJobContext();
  return 1;
}

void CBroWnd::ClearTaskErrorState() {
  // No task reports what the one before it left: its failure texts, its statements, its result.
  // The message text cannot grow for the life of the process either.
  mainFrame->targetOperations->ClearTaskState();
  metaCom->ClearLastError();
  mainFrame->lastError.clear();
  mainFrame->LastStatement().clear();
  resultText.clear();
  resultCode = 0;
}

void CBroWnd::DispatchTask(TaskOutcome& outcome) {
  switch (actionType) {
    case Action::Drop:
      if (objectType == Type::JoinIndex) {
        // Its own audit rows tell whether it was dropped, absent or kept; one that could not be
        // looked up fails.
        if (DropJoinIndex(objectKey) == 0) return outcome.Set(L"E", L"E", mainFrame->lastError);
        return outcome.Set(L"S", L"C", L"Drop completed. Join index dropped.");
      }
      return DropTargetObject(outcome);
    case Action::Create:
      if (objectType == Type::JoinIndex) {
        switch (CreateJoinIndex(objectKey)) {
          case 1: return outcome.Set(L"S", L"C", L"Create completed. Join index created.");
          // What it is made of could not be read: nothing was sent.
          case 0: return outcome.Set(L"E", L"E", mainFrame->lastError);
          default: return outcome.Set(L"W", L"C", L"Create completed with warning(s).");
        }
      }
      // The cube tools' outcome is not consulted: their log lines and failures are audit rows.
      if (objectType == Type::Cube) {
        ProcessCube(objectKey, taskName, Action::Create);
        return outcome.Set(L"S", L"C", L"Create completed. Cube created.");
      }
      if (objectType == Type::OlapCube || objectType == Type::OlapDimension) {
        ProcessOlapObject(objectKey, taskName, Action::Create);
        return outcome.Set(L"S", L"C", L"Create completed. Table created.");
      }
      return CreateTargetObject(outcome);
    case Action::DropIndexes:
      return DropIndexesAction(outcome);
    case Action::PreDropIndexes:
      return PreDropIndexesAction(outcome);
    case Action::BuildIndexes:
      return BuildIndexesAction(outcome);
    case Action::RebuildIndexes:
      return RebuildAllIndexesAction(outcome);
    case Action::Load:
      if (objectType == Type::LoadTable) return MapJobClassOutcome(RunLoad(), false, outcome);
      if (objectType == Type::RetroCopy) return MapJobClassOutcome(RunRetroLoad(), false, outcome);
      return outcome.Set(L"E", L"E", kNotSupported);
    case Action::Update:
      if (RunTabularUpdate(outcome.auditStatus, outcome.runStatus, outcome.returnMessage) != 2) return;
      return RunProcedureAction(outcome);
    case Action::Execute:
      if (objectType == Type::Procedure) return RunProcedureAction(outcome);
      if (objectType == Type::HostScript) return RunHostScript(outcome);
      return outcome.Set(L"E", L"E", kNotSupported);
    case Action::Process:
      if (RunTabularUpdate(outcome.auditStatus, outcome.runStatus, outcome.returnMessage) != 2) return;
      if (objectType == Type::OlapCube || objectType == Type::OlapDimension) {
        return MapJobClassOutcome(ProcessOlapObject(objectKey, taskName, Action::Process) != 0, true, outcome);
      }
      if (objectType == Type::Cube) {
        return MapJobClassOutcome(ProcessCube(objectKey, taskName, Action::Process) != 0, true, outcome);
      }
      if (objectType == Type::LoadTable) {
        if (!PreDropIndexesBeforeProcess(outcome)) return;
        MapJobClassOutcome(RunLoad(), false, outcome);
        if (resultCode >= -1) BuildIndexesAfterProcess(outcome);
        return;
      }
      if (objectType == Type::Export) return MapJobClassOutcome(RunExport(), false, outcome);
      return RunProcedureAction(outcome);
    case Action::CreateAndLoad:
      if (objectType == Type::RetroCopy) return CreateAndLoadRetroCopy(outcome);
      return outcome.Set(L"E", L"E", kNotSupported);
    case Action::Custom:
      return RunProcedureAction(outcome);
    case Action::Truncate:
      return TruncateTargetObject(outcome);
    default:
      if (actionType >= Action::FirstStatistics && actionType <= Action::LastStatistics) {
        return UpdateTargetStatistics(outcome);
      }
      return outcome.Set(L"E", L"E", kNotSupported);
  }
}

void CBroWnd::MapJobClassOutcome(bool returned, bool cubeCall, TaskOutcome& outcome) {
  if (!returned) {
    // A job class that failed without a last error said why in its result text.
    const std::wstring reason = mainFrame->lastError.empty() ? Platform::TrimRight(resultText) : mainFrame->lastError;
    outcome.Set(L"E", L"E", cubeCall ? resultText + L" " + mainFrame->lastError : reason);
  } else if (resultCode == 1) {
    outcome.Set(L"S", L"C", resultText);
  } else if (resultCode == -1) {
    outcome.Set(L"W", L"C", resultText);
  } else {
    std::wstring message = Platform::TrimRight(resultText);
    outcome.Set(L"E", L"E", message.empty() ? L"Unknown Result. No data returned" : message);
  }
}

void CBroWnd::RunProcedureAction(TaskOutcome& outcome) {
  // A lookup that failed fails the task with its reason before anything runs: a default would
  // choose another procedure, or another form of its run.
  const auto failLookup = [&](const std::wstring& message) {
    Log(message, 2);
    WriteAuditRow(message.substr(0, kAuditCharacters), L"E");
    outcome.Set(L"E", L"E", message);
  };
  std::wstring name;
  Platform::Lookup<std::wstring> type = Platform::Lookup<std::wstring>::Absent();
  std::int32_t key = 0;
  if (actionType == Action::Execute) {
    name = taskName;
    key = objectKey;
    type = GetProcedureType(objectKey);
  } else {
    const wchar_t* kind = actionType == Action::Custom ? L"custom" : L"update";
    const Platform::Lookup<std::int32_t> procedure = actionType == Action::Custom
                                                         ? GetCustomProcedureKey(objectType, objectKey)
                                                         : GetUpdateProcedureKey(objectType, objectKey);
    if (procedure.IsFailed()) {
      return failLookup(Format(L"The %s procedure for this object could not be looked up: %s", kind,
                               procedure.Failure()));
    }
    key = procedure.ValueOr(-1);
    if (key > 0) {
      const Platform::Lookup<std::wstring> found = GetObjectName(key);
      if (found.IsFailed()) {
        return failLookup(Format(L"The %s procedure for this object (key %d) could not be looked up: %s", kind, key,
                                 found.Failure()));
      }
      name = found.ValueOr(L"");
      type = GetProcedureType(key);
    }
    if (key < 1 || name.empty()) {
      return outcome.Set(L"E", L"E", Format(L"The %s procedure for this object could not be found", kind));
    }
  }
  if (type.IsFailed()) return failLookup(Format(L"Procedure %s was not run: %s", name, type.Failure()));
  if (actionType == Action::Process && !PreDropIndexesBeforeProcess(outcome)) return;

  std::int32_t status = 0;
  // A procedure without a header row is a stored procedure.
  const std::wstring letters = type.ValueOr(L"P");
  const wchar_t letter = letters.empty() ? L'P' : letters.front();
  if (letter == L'T' || letter == L'B') {
    if (letter == L'T') {
      Log(Format(L"Processing Task %s, Sequence %d, TaskKey %d", name, jobSequence, key), 9);
      if (!RunBteqProcedure(name, jobSequence, key, 0)) return outcome.Set(L"E", L"E", resultText);
    } else {
      Log(Format(L"Processing Task %s, Sequence %d, TaskKey %d", taskName, jobSequence, objectKey), 9);
      RunSqlBlock(taskName, jobSequence, objectKey, 0);
    }
    status = resultCode;
    MapJobClassOutcome(true, false, outcome);
    outcome.returnMessage = resultText;
  } else {
    status = CallRepositoryProcedure(name, letters, outcome);
  }
  if (actionType == Action::Process && (status == 1 || status == -1)) BuildIndexesAfterProcess(outcome);
}

std::int32_t CBroWnd::CallRepositoryProcedure(const std::wstring& name, const std::wstring& type,
                                              TaskOutcome& outcome) {
  if (const std::optional<std::wstring> refusal = ProcedureNameRefusal(name); refusal || !IsPlainProcedureName(name)) {
    const std::wstring message =
        refusal.value_or(L"Execute of " + name + L" has failed. It is not a valid procedure name.");
    Log(message, 4);
    WriteAuditRow(message, L"F");
    outcome.Set(L"E", L"E", message);
    return 0;
  }
  const bool escaped = !type.empty() && type.front() == L'M';
  const std::wstring text = ProcedureCallText(metaDatabasePrefix, name, escaped, jobSequence, scriptJobName,
                                              scriptTaskName, auditJobKey, auditTaskKey);
  KvOdbcHandle statement = NewStatement(connection1);
  // The message, then the status; a call without markers keeps the presets.
  ProcedureOutputs outputs = ProcedureOutputs::CallFormResult();
  const SQLRETURN rc = escaped ? ExecuteText(statement, text) : outputs.Call(statement, text);
  const std::optional<std::wstring> refused = Succeeded(rc) ? outputs.Refusal() : std::nullopt;
  std::int32_t status = 0;
  if (!Succeeded(rc) || refused.has_value()) {
    Log(L"procedure execute failed!!!!", 9);
    const std::wstring message =
        L"Execute of " + name + L" has failed. " +
        refused.value_or(ReadFirstDiagnostic(environment, connection1, statement).message);
    Log(message, 4);
    Log(text, 4);
    WriteAuditRow(message, L"F");
    outcome.Set(L"E", L"E", message);
  } else {
    const std::wstring message = outputs.Value(0);
    const std::wstring statusText = outputs.Value(1);
    Log(Platform::TrimRight(text + L" Completed. " + L"Return Value: " + statusText + L"\nReturn Data : " + message),
        9);
    ParseLeadingInteger(Platform::Trim(statusText), status);
    const std::wstring returnMessage = Platform::TrimRight(message);
    if (status == 1) {
      outcome.Set(L"S", L"C", returnMessage);
    } else if (status == -1) {
      outcome.Set(L"W", L"C", returnMessage);
    } else {
      outcome.Set(L"E", L"E", returnMessage);
      // The run row's message is gone after a RESTART: the reason stays in an error row. A
      // failure without one gets its row from the final step.
      if (!Platform::Trim(returnMessage).empty()) WriteErrorRow(returnMessage, L"E");
    }
  }
  SQLFreeStmt(statement, SQL_RESET_PARAMS);
  FreeStatement(statement);
  return status;
}

std::wstring CBroWnd::TaskRoad() const {
  switch (actionType) {
    case Action::Drop: return L"drop";
    case Action::Create: return L"create";
    case Action::DropIndexes: return L"drop of indexes";
    case Action::PreDropIndexes: return L"pre-drop of indexes";
    case Action::Load: return L"load";
    case Action::Update: return L"update";
    case Action::Execute: return objectType == Type::HostScript ? L"host script run" : L"procedure run";
    case Action::Process: return L"process";
    case Action::BuildIndexes: return L"build of indexes";
    case Action::RebuildIndexes: return L"rebuild of all indexes";
    case Action::CreateAndLoad: return L"create and load";
    case Action::Custom: return L"custom procedure run";
    case Action::Truncate: return L"truncate";
    default:
      if (actionType >= Action::FirstStatistics && actionType <= Action::LastStatistics) return L"statistics run";
      return Format(L"action %d", actionType);
  }
}

void CBroWnd::WriteFinalTaskStatus(TaskOutcome& outcome) {
  // A failed task never ends silent: a road that gave no reason is at least named.
  const std::wstring& run = outcome.runStatus;
  if ((run == L"E" || run == L"F" || run == L"U") && Platform::Trim(outcome.returnMessage).empty()) {
    outcome.returnMessage = Format(L"The %s of task %s failed and reported no reason.", TaskRoad(), taskName);
    Log(outcome.returnMessage, 2);
    WriteErrorRow(outcome.returnMessage, L"E");
  }
  structKvlObject object;
  object.objectKey = objectKey;
  object.objectType = objectType;
  if (metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    const std::wstring message = L"Attempt to find object info!\n" + metaCom->LastError;
    Log(message, 3);
    WriteAuditRow(message, L"E");
    Log(metaCom->LastStatement, 3);
  } else if (object.databaseType == DatabaseType::Tabular && actionType != Action::Update &&
             actionType != Action::Process) {
    // What the Tabular tool said (and what was attempted) stays with the task: at least one row.
    bool more = true;
    while (more) {
      std::wstring message;
      Target().TakeNextMessage(more, message);
      WriteErrorRow(message, L"I");
    }
  }
  KvOdbcHandle statement = NewStatement(connection1);
  const std::int32_t written = ExecuteStatement(L"Update " + metaDatabasePrefix + L"kv_wrk_task_run " + L"SET wtr_audit_status = '" +
                       DoubleSingleQuotesInRecord(outcome.auditStatus) + L"', wtr_run_status = '" +
                       DoubleSingleQuotesInRecord(outcome.runStatus) + L"', wtr_return_msg = '" +
                       CutAndDoubleSingleQuotesInRecord(outcome.returnMessage, kReturnMessageWidth) +
                       L"', wtr_completed = current_timestamp " +
                       L", wtr_elapsed_hh = EXTRACT(HOUR FROM (current_timestamp - CAST(wtr_started AS TIMESTAMP) "
                       L"DAY(4) to SECOND)) " +
                       L", wtr_elapsed_mi = EXTRACT(MINUTE FROM (current_timestamp - CAST(wtr_started AS TIMESTAMP) "
                       L"DAY(4) to SECOND)) " +
                       L" where wtr_job_key = " + jobKeyText + L" and wtr_sequence = " + sequenceText +
                       L" and wtr_task_key = " + taskKeyText,
                   statement, 2, L"F", L"update final task status (JT0100)");
  if (written == 0) {
    // The task ends all the same: its statuses with a fixed message (the audit row just written
    // says why the full update failed), so that no task stays running for ever. When that fails
    // too, the task stays marked running with this thread's number, and only this thread knows
    // that it ended.
    taskLeftRunning |= ExecuteStatement(L"Update " + metaDatabasePrefix + L"kv_wrk_task_run SET wtr_audit_status = '" +
                         DoubleSingleQuotesInRecord(outcome.auditStatus) + L"', wtr_run_status = '" +
                         DoubleSingleQuotesInRecord(outcome.runStatus) + L"', wtr_return_msg = '" +
                         kUnrecordedReturnMessage + L"', wtr_completed = current_timestamp where wtr_job_key = " +
                         jobKeyText + L" and wtr_sequence = " + sequenceText + L" and wtr_task_key = " + taskKeyText,
                     statement, 2, L"F", L"update final task status with a fixed message (JT0100)") == 0;
  }
  FreeStatement(statement);
}

}  // namespace Kelvarin
