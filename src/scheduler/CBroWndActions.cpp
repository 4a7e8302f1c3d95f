// The work of a task that lies outside the job thread: loads, exports, SQL blocks through the SQL
// runner program, Tabular updates, and the index actions through the target operations. Each
// turns what the outside work reports into the job thread's result text (or the task's outcome)
// and into audit and error rows.

#include <cerrno>
#include <functional>
#include <optional>

#include "exports/CObjExportTeraCom.h"
#include "exports/CObjTeraCom.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/EnvironmentToken.h"
#include "metacom/IndexList.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "target/TargetOperations.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::size_t kAuditCut = 1024;
constexpr std::int32_t kTabularDatabaseType = 12;
// The native error of a drop whose index does not exist.
constexpr SQLINTEGER kIndexDoesNotExist = -3526;
// The native error of a join-index drop whose index does not exist.
constexpr SQLINTEGER kObjectDoesNotExist = -3807;
const std::wstring kNoIndexSupport = L"Database type doesn't support indexes.";

std::wstring Cut(const std::wstring& text) { return text.substr(0, kAuditCut); }

// Takes the indexes of a list in turn until a step could not reach the target (`step` answers
// false): every index of the list is on that target, so those after it count as failed untried.
void TakeListedIndexes(const IndexList& list, std::int32_t& failed, const std::function<bool(std::size_t)>& step) {
  for (std::size_t i = 0; i < list.keys.size(); ++i) {
    if (!step(i)) {
      failed += static_cast<std::int32_t>(list.keys.size() - i - 1);
      return;
    }
  }
}

// The command as a shell would read it, for the log and the audit rows.
std::wstring DescribeCommand(const std::vector<std::string>& arguments, const std::wstring& output) {
  std::wstring text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += L" ";
    text += Platform::QuoteForShell(Platform::FromUtf8(argument));
  }
  return text + L" > " + Platform::QuoteForShell(output) + L" 2>&1";
}

// A companion program's run: its exit code, or nothing (the errno in `error`) when it could not
// be started or waited for; `outputFailure` says why its output file could not be made, so that
// it never started.
struct ProgramRun {
  std::optional<int> exitCode;
  int error = 0;
  std::wstring outputFailure;
  std::wstring refusal;  // why the start was refused before anything ran
};

// The message of a run that did not end with exit code 0, or nothing.
std::optional<std::wstring> ProgramRunFailure(const ProgramRun& run, const std::wstring& program,
                                              const std::wstring& output, const std::wstring& missingWhat) {
  if (!run.refusal.empty()) return run.refusal;
  if (!run.outputFailure.empty()) {
    // A missing work folder is no missing program: the file is what could not be made.
    return Format(L"The output file %s of %s could not be made: %s", Platform::EscapeControlCharacters(output), program,
                  run.outputFailure);
  }
  if (!run.exitCode) {
    return Format(L"Unexpected failure when issuing the 'system' command to run %s. Errno %d", program, run.error);
  }
  if (*run.exitCode == 0) return std::nullopt;
  return Format(L"Unexpected return %d when issuing the 'system' command.", *run.exitCode) + L"\nMay be due to no " +
         missingWhat + L" " + program + L" in the Kelvarin program directory, or errors as shown in the output.";
}

// Runs a companion program with both its output streams into `output` and waits for it; what it
// left running is ended before its outcome is read. An argument list, never a shell line: no
// value can change the command, and a password is only a reference to the variable the program
// reads from its environment.
ProgramRun RunProgramIntoFile(const std::vector<std::string>& arguments, const std::wstring& output) {
  ProgramRun run;
  const std::string outputPath = Platform::ToUtf8(output);
  // Made empty before the start, so that an output file that cannot be made is told from a
  // program that cannot be started.
  if (const Platform::FileWritten made = Platform::WriteTextFile(outputPath, L""); !made) {
    run.outputFailure = made.failure;
    return run;
  }
  Platform::SpawnOptions options;
  options.arguments = arguments;
  options.standardInput = "/dev/null";
  options.standardOutput = outputPath;
  options.errorToOutput = true;
  auto child = Platform::ChildProcess::Spawn(options, run.error, &run.refusal);
  if (child && child->WaitForRun(Platform::kInfinite, &run.error) == Platform::WaitResult::Exited) {
    run.exitCode = child->ExitCode();
  }
  return run;
}

}  // namespace

void CBroWnd::ReportJobClassOutcome(bool returned, bool skipDuplicateOfLastError) {
  const std::wstring unknown = L"No result was returned. Unknown status";
  if (returned) {
    if (resultCode == 1) {
      WriteAuditRow(resultText, L"S");
      if (currentLogLevel > 8) Log(resultText, 9);
      return;
    }
    if (resultCode == -1) {
      WriteAuditRow(resultText, L"W");
    } else {
      resultText = Platform::TrimRight(resultText);
      if (resultText.empty()) resultText = unknown;
      WriteAuditRow(resultText, L"E");
    }
    Log(resultText, 9);
    return;
  }
  const std::wstring& lastError = mainFrame->lastError;
  if (!lastError.empty()) {
    WriteAuditRow(lastError, L"E");
    Log(lastError, 5);
    Log(mainFrame->LastStatement(), 9);
  }
  if (resultText.empty()) {
    resultText = unknown;
    WriteAuditRow(resultText, L"E");
  } else if (!(skipDuplicateOfLastError && resultText == lastError)) {
    // What the job class read before it failed (a program's "done") is no success of the task.
    WriteAuditRow(resultText, resultCode == 1 || resultCode == -1 ? L"I" : L"E");
  }
  Log(resultText, 9);
  // Nothing after a failed call (the index build of a process action) takes it for a success.
  resultCode = -3;
}

void CBroWnd::PrepareJobClassCall(const std::wstring& action) {
  if (currentLogLevel > 8) {
    Log(Format(L"Action %s for Task %s, Type %d, Action %d, Object %d", action, taskName, objectType, actionType,
               objectKey),
        9);
  }
  mainFrame->lastError.clear();
  mainFrame->LastStatement().clear();
  resultText = L"No return information provided";
  resultCode = -3;
}

bool CBroWnd::RunLoad() {
  PrepareJobClassCall(L"Load");
  const bool returned = RunLoadTask(objectKey, taskName, 1, 0) != 0;
  ReportJobClassOutcome(returned, true);
  return returned;
}

bool CBroWnd::RunExport() {
  PrepareJobClassCall(L"Export");
  CObjExportTeraCom& exporter = *exportObject;
  exporter.resultText = resultText;
  exporter.resultCode = resultCode;
  exporter.schedulerLog = logFileName;
  exporter.jobName = scriptJobName;
  exporter.taskName = scriptTaskName;
  exporter.workDirectoryOverride = workDirectory;
  exporter.jobSequence = jobSequence;
  exporter.auditTaskKey = auditTaskKey;
  exporter.auditJobKey = auditJobKey;
  const bool returned = exporter.Export(objectKey, taskName, 1, 0);
  resultText = exporter.resultText;
  resultCode = exporter.resultCode;
  ReportJobClassOutcome(returned, false);
  return returned;
}

bool CBroWnd::RunRetroLoad() {
  PrepareJobClassCall(L"Retro Load");
  const std::wstring text = L"Select rt_source_connect_key  from " + mainFrame->metaDatabasePrefix +
                            L"kv_retro_tab where rt_obj_key = " + Format(L"%d", objectKey) +
                            (mainFrame->oracle != 0 ? L"" : L";");
  KvOdbcHandle statement = NewStatement(mainFrame->connection1);
  RepositoryRead read = NewRead(statement, mainFrame->connection1);
  read.BindInteger();
  auto outcome = read.Run(text);
  FreeStatement(statement);
  if (outcome != RepositoryRead::Outcome::Done) {
    // An unattended job thread shows no message box: the log and the last error carry it.
    mainFrame->LastStatement() = text;
    mainFrame->lastError = (outcome == RepositoryRead::Outcome::ExecuteFailed
                                ? L"Attempt to read retro connect key has failed!\n"
                                : L"Attempt to scan retro connect key has failed!\n") +
                           read.Diagnostic().message;
    Log(mainFrame->lastError, 2);
    return false;
  }
  // Without its row there is no source connection to copy from: the copy is not started.
  if (read.RowCount() == 0) {
    resultText = Format(L"The retro copy's row (kv_retro_tab, rt_obj_key = %d) could not be found: nothing was run.",
                        objectKey);
    Log(resultText, 2);
    return false;
  }
  const bool returned = RunNativeLoadTask(objectKey, taskName, 1, 0, read.Integer(1), 22) != 0;
  ReportJobClassOutcome(returned, false);
  return returned;
}

std::int32_t CBroWnd::RunSqlBlock(const std::wstring& name, std::int32_t sequence, std::int32_t, std::int32_t) {
  const std::optional<std::wstring> refusal = ProcedureNameRefusal(name);
  const Platform::Lookup<std::int32_t> found =
      refusal ? Platform::Lookup<std::int32_t>::Absent() : GetObjectKeyByName(name);
  const std::int32_t key = found.IsFound() ? found.Value() : 0;
  if (key <= 0) {
    mainFrame->lastError.clear();
    mainFrame->LastStatement().clear();
    resultText = refusal ? *refusal
                 : found.IsFailed()
                     ? Format(L"Procedure %s could not be looked up: %s", name, found.Failure())
                     : Format(L"Failed to locate procedure %s.", name);
    resultCode = -3;
    if (found.IsFailed()) {
      Log(resultText, 2);
      WriteAuditRow(Cut(resultText), L"E");
    }
    return 0;
  }
  std::wstring work = workDirectory;
  if (!Platform::EndsWith(work, L"/")) work += L"/";
  const std::wstring sqlOutput = Platform::WorkFilePath(work, L"Kvl" + taskKeyText + L"_SQLOut.log");
  const std::wstring resultFile = Platform::WorkFilePath(work, L"Kvl" + taskKeyText + L"_SQL.log");
  const std::wstring program = mainFrame->programDirectory + L"KvlSQL";
  const std::vector<std::string> arguments = {Platform::ToUtf8(program),
                       Platform::ToUtf8(mainFrame->metaDataSource),
                       Platform::ToUtf8(metaUserName),
                       Platform::ToUtf8(MakeEnvironmentToken(L"ORV_META_PWD")),
                       Platform::ToUtf8(mainFrame->metaDatabasePrefix),
                       std::to_string(sequence),
                       std::to_string(currentLogLevel),
                       Platform::ToUtf8(work),
                       Platform::ToUtf8(sqlOutput),
                       "update",
                       std::to_string(key),
                       std::to_string(objectType)};
  const std::wstring command = DescribeCommand(arguments, resultFile);
  Log(command, 9);
  if (const auto failure =
          ProgramRunFailure(RunProgramIntoFile(arguments, resultFile), program, resultFile, L"Kelvarin executable")) {
    const std::wstring& message = *failure;
    if (currentLogLevel > 1) Log(message, 2);
    WriteAuditRow(Cut(message), L"E");
    WriteAuditRow(Cut(command), L"E");
    resultText = message;
    resultCode = -3;
    return 0;
  }
  mainFrame->lastError.clear();
  mainFrame->LastStatement().clear();
  resultText = L"No return information provided";
  resultCode = -3;
  const auto resultRead =
      ReadToolResult(resultFile, [this](const std::wstring& line) { WriteErrorRow(Cut(line), L"I"); });
  if (!resultRead.IsFound()) {
    resultText = ToolResultUnread(resultFile, resultRead);
    resultCode = -3;
    WriteAuditRow(Cut(command), L"E");
    return 0;
  }
  Platform::DeleteFile(Platform::ToUtf8(resultFile));
  const auto outputRead = Platform::ForEachOutputLine(
      sqlOutput, [this](const std::wstring& line) { WriteErrorRow(Cut(Platform::TrimRight(line)), L"I"); });
  // Kept when it was not read whole, for the lines the error log lacks.
  if (outputRead.IsFound()) Platform::DeleteFile(Platform::ToUtf8(sqlOutput));
  if (outputRead.IsFailed()) WriteErrorRow(Cut(Platform::UnreadFileText(sqlOutput, outputRead.Failure())), L"I");
  return 1;
}

std::int32_t CBroWnd::RunTabularUpdate(std::wstring& auditStatus, std::wstring& runStatus,
                                       std::wstring& returnMessage) {
  structKvlObject object;
  object.objectKey = objectKey;
  object.objectType = objectType;
  const KvlObjectLookupResult lookup = metaCom->LookupObject(object, false, false);
  if (lookup != KvlObjectLookupResult::Found) {
    auditStatus = L"E";
    runStatus = L"E";
    // An object the repository does not hold says so as much as one that could not be read.
    returnMessage = L"Unable to retrieve the object's info so that an update can be run: " +
                    metaCom->LastErrorWithDiagnostic();
    Log(returnMessage, 2);
    WriteAuditRow(Cut(returnMessage), L"E");
    return 1;
  }
  if (object.databaseType != kTabularDatabaseType) return 2;
  if (currentLogLevel > 8) {
    mainFrame->WriteLog(Format(L"Running tabular update for Job %d, Task %d, Sequence %d, Table %s", jobKey,
                               currentTaskKey, jobSequence, object.name),
                        9);
  }
  if (RunTabularUpdateTool(object)) {
    auditStatus = L"S";
    runStatus = L"C";
    returnMessage = L"Tabular update successful.";
    return 0;
  }
  auditStatus = L"E";
  runStatus = L"E";
  returnMessage = L"Tabular update failed.";
  return 1;
}

bool CBroWnd::RunTabularUpdateTool(const structKvlObject& object) {
  std::vector<std::wstring> informationLines;
  std::vector<std::wstring> errorLines;
  bool succeeded = false;
  structKvlTarget target;
  target.targetKey = object.targetKey;
  if (!metaCom->GetTargetInfo(target)) {
    const std::wstring reason = metaCom->LastErrorWithDiagnostic();
    errorLines.push_back(reason.empty() ? L"Failed to get target info" : L"Failed to get target info: " + reason);
  } else {
    TabularToolRunner runner = Target().MakeTabularToolRunner(object, target);
    switch (runner.Run(L"--update-table", TabularToolRunner::kTimeoutMilliseconds)) {
      case TabularToolOutcome::Ran:
        informationLines = runner.resultLines;
        informationLines.push_back(runner.closingText);
        errorLines = runner.logLines;
        succeeded = runner.status == 1;
        break;
      case TabularToolOutcome::NotRun:
        errorLines.push_back(runner.NotRunMessage());
        break;
      case TabularToolOutcome::NotConfigured:
        errorLines.push_back(
            L"Unable to extract tabular metadata from the Data Warehouse due to a missing required parameter.");
        break;
      case TabularToolOutcome::Missing:
        errorLines.push_back(runner.MissingMessage());
        break;
    }
  }
  const wchar_t* status = succeeded ? L"I" : L"E";
  for (const std::wstring& line : informationLines) WriteAuditRow(Cut(line), status);
  for (const std::wstring& line : errorLines) WriteErrorRow(Cut(line), status);
  return succeeded;
}

std::int32_t CBroWnd::ProcessCube(std::int32_t key, const std::wstring& name, std::int32_t action) {
  return RunCubeTool(key, name, action, L"_cube.log");
}

std::int32_t CBroWnd::ProcessOlapObject(std::int32_t key, const std::wstring& name, std::int32_t action) {
  return RunCubeTool(key, name, action, L"_cube10.log");
}

std::int32_t CBroWnd::RunCubeTool(std::int32_t key, const std::wstring& name, std::int32_t action,
                                  const std::wstring& logSuffix) {
  // A run that fails reports this run's failure, never the result of an earlier task.
  mainFrame->lastError.clear();
  mainFrame->LastStatement().clear();
  resultText = L"No return information provided";
  resultCode = -3;
  std::wstring tool;
  std::wstring failure;
  if (!metaCom->GetCubeTool(mainFrame->programDirectory, name, key, tool, failure)) {
    if (currentLogLevel > 1) Log(failure, 2);
    WriteAuditRow(Cut(failure), L"E");
    mainFrame->lastError = failure;
    return 0;
  }
  std::wstring work = workDirectory;
  if (!Platform::EndsWith(work, L"/")) work += L"/";
  const std::wstring logFile = Platform::WorkFilePath(work, L"Task" + taskKeyText + logSuffix);
  // The password is only the name of the variable the tool reads it from.
  const std::vector<std::string> arguments = {Platform::ToUtf8(mainFrame->programDirectory + tool),
                                              action == 2 ? "create" : "process",
                                              Platform::ToUtf8(mainFrame->metaDataSource),
                                              Platform::ToUtf8(metaUserName),
                                              Platform::ToUtf8(MakeEnvironmentToken(L"ORV_META_PWD")),
                                              Platform::ToUtf8(name),
                                              "0",
                                              "0",
                                              std::to_string(key),
                                              Platform::ToUtf8(mainFrame->metaDatabasePrefix),
                                              Platform::ToUtf8(DsnArchitectureToText(dsnArchitecture))};
  Log(DescribeCommand(arguments, logFile), 9);
  if (const auto failure = ProgramRunFailure(RunProgramIntoFile(arguments, logFile), tool, logFile,
                                             L"Kelvarin cube image")) {
    const std::wstring& message = *failure;
    Log(message, 2);
    WriteAuditRow(Cut(message), L"E");
    mainFrame->lastError = message;
    return 0;
  }
  if (const auto read = ReadToolResult(logFile, [this](const std::wstring& line) { WriteAuditRow(Cut(line), L"I"); });
      !read.IsFound()) {
    const std::wstring message = ToolResultUnread(logFile, read);
    // A result read in part is none.
    resultCode = -3;
    Log(message, 2);
    WriteAuditRow(Cut(message), L"E");
    mainFrame->lastError = message;
    return 0;
  }
  return 1;
}

std::wstring CBroWnd::ToolResultUnread(const std::wstring& path, const Platform::Lookup<Platform::Present>& read) {
  if (read.IsFailed()) return Format(L"Failure to access audit file %s. %s", path, read.Failure());
  return Format(L"Failure to access audit file %s. Errno %d", path, ENOENT);
}

Platform::Lookup<Platform::Present> CBroWnd::ReadToolResult(
    const std::wstring& path, const std::function<void(const std::wstring&)>& furtherLine) {
  std::size_t number = 0;
  return Platform::ForEachOutputLine(path, [&](const std::wstring& read) {
    const std::wstring line = Platform::TrimRight(read);
    if (number == 0) {
      // A first line that is not a number reads 0, which the task reports as an error.
      resultCode = 0;
      ParseLeadingInteger(Platform::TrimLeft(line), resultCode);
    } else if (number == 1) {
      resultText = line;
    } else {
      furtherLine(line);
    }
    ++number;
  });
}

// ---- Join indexes ----

std::int32_t CBroWnd::CreateJoinIndex(std::int32_t key) {
  const Platform::Lookup<std::wstring> found = GetObjectName(key);
  if (found.IsFailed()) return FailJoinIndexTask(L"The join index's name could not be read: " + found.Failure());
  const std::wstring name = found.ValueOr(L"");
  const std::wstring text = teradataObject->CreateJoinIndex(key, name, ObjectType::JoinIndex);
  if (text.empty()) return FailJoinIndexTask(mainFrame->lastError);
  KvOdbcHandle statement = NewStatement(connection2);
  if (!Succeeded(ExecuteText(statement, text))) {
    const std::wstring message = L"Attempt to create join index has failed!. " +
                                 ReadFirstDiagnostic(environment, connection2, statement).message;
    Log(message, 2);
    Log(text, 2);
    WriteAuditRow(Cut(message), L"E");
    FreeStatement(statement);
    return -1;
  }
  FreeStatement(statement);
  WriteAuditRow(Cut(Platform::TrimRight(name) + L" created"), L"I");
  structKvlObject object;
  object.objectKey = key;
  const KvlObjectLookupResult lookup = metaCom->LookupObject(object, false, false);
  // Statistics that cannot be run for want of the object's record are said, never passed over.
  if (lookup == KvlObjectLookupResult::Failed) {
    const std::wstring reason = L"The join index's statistics were not collected: " + metaCom->LastErrorWithDiagnostic();
    Log(reason, 2);
    WriteAuditRow(Cut(reason), L"W");
  } else if (lookup == KvlObjectLookupResult::Found) {
    std::wstring report;
    TargetAccess::TargetOperations& target = Target();
    if (!target.RunObjectStatistics(object, true, report, false)) {
      const std::wstring reason = TargetFailureText();
      Log(reason, 2);
      Log(target.LastSql, 2);
      Log(report, 2);
      WriteAuditRow(Cut(reason), L"W");
    }
  }
  return 1;
}

std::int32_t CBroWnd::DropJoinIndex(std::int32_t key) {
  structKvlObject object;
  object.objectKey = key;
  // Without its record the statement would name no join index, or one elsewhere.
  if (metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    return FailJoinIndexTask(metaCom->LastErrorWithDiagnostic());
  }
  const std::wstring text =
      L"Drop join index " + (object.database.empty() ? L"" : object.database + L".") + object.name;
  const std::wstring name = Platform::TrimRight(object.name);
  KvOdbcHandle statement = NewStatement(connection1);
  const bool dropped = Succeeded(ExecuteText(statement, text));
  if (dropped) {
    WriteAuditRow(Cut(name + L" dropped"), L"I");
  } else {
    const OdbcDiagnostic diagnostic = ReadFirstDiagnostic(environment, connection1, statement);
    if (diagnostic.nativeError == kObjectDoesNotExist) {
      WriteAuditRow(Cut(name + L" does not exist. No action. Statement was: " + text), L"I");
    } else {
      WriteAuditRow(Cut(Format(L"Attempt to drop join index %s has failed (%d)!. %s", name,
                               diagnostic.nativeError, diagnostic.message)),
                    L"W");
      WriteAuditRow(Cut(L"Statement was: " + text), L"I");
    }
  }
  FreeStatement(statement);
  return dropped ? 1 : -1;
}

std::int32_t CBroWnd::FailJoinIndexTask(const std::wstring& reason) {
  Log(reason, 2);
  WriteAuditRow(Cut(reason), L"E");
  mainFrame->lastError = reason;
  return 0;
}

// ---- Index actions ----

bool CBroWnd::SupportsIndexes(std::int32_t databaseType) {
  return databaseType != DatabaseType::Netezza && databaseType != DatabaseType::Multidimensional &&
         databaseType != DatabaseType::Tabular;
}

TargetAccess::TargetOperations& CBroWnd::Target() { return *mainFrame->targetOperations; }

std::wstring CBroWnd::TargetFailureText() {
  const std::wstring& said = Target().LastError;
  if (!Platform::Trim(said).empty()) return said;
  return Format(L"The %s of task %s got no reason from its target operation.", TaskRoad(), taskName);
}

void CBroWnd::LogTargetFailure(const std::wstring& auditStatus) {
  const std::wstring reason = TargetFailureText();
  Log(reason, 2);
  Log(Target().LastSql, 2);
  WriteAuditRow(Cut(reason), auditStatus);
}

bool CBroWnd::LookupIndexedObject(structKvlObject& object) {
  object.objectKey = objectKey;
  if (metaCom->LookupObject(object, false, false) == KvlObjectLookupResult::Found) return true;
  TargetAccess::TargetOperations& target = Target();
  target.CopyMetadataError();
  // A lookup that failed without a word still names what could not be read.
  if (Platform::Trim(target.LastError).empty()) {
    target.LastError =
        Format(L"The object (key - %d) could not be looked up, and the lookup gave no reason.", objectKey);
  }
  return false;
}

bool CBroWnd::ReadIndexList(IndexList& list, bool byIndexKey, bool preDropOnly, bool dueOnly) {
  list.key = objectKey;
  if (metaCom->GetIndexHeaders(byIndexKey, list, preDropOnly, dueOnly, true)) return true;
  Target().CopyMetadataError();
  return false;
}

CBroWnd::IndexDrop CBroWnd::DropListedIndex(const structKvlObject& object, std::int32_t indexKey,
                                            const std::wstring& name) {
  TargetAccess::TargetOperations& target = Target();
  if (target.DropIndex(object, indexKey, true)) {
    if (detailFlag) WriteErrorRow(Cut(Format(L"Index %s Dropped.", name)), L"I");
    return IndexDrop::Dropped;
  }
  if (target.targetUnreached) return IndexDrop::Unreached;
  if (target.nativeError == kIndexDoesNotExist) {
    if (detailFlag) WriteErrorRow(Cut(Format(L"Index %s does not exist. No action.", name)), L"I");
    return IndexDrop::Missing;
  }
  return IndexDrop::Failed;
}

CBroWnd::IndexBuild CBroWnd::BuildListedIndex(const structKvlObject& object, std::int32_t indexKey,
                                              const std::wstring& name, bool dropFirst, bool warnOnDetail,
                                              std::int32_t& dropped) {
  TargetAccess::TargetOperations& target = Target();
  if (dropFirst) {
    switch (DropListedIndex(object, indexKey, name)) {
      case IndexDrop::Dropped: ++dropped; break;
      case IndexDrop::Missing: break;
      case IndexDrop::Failed: {
        // A drop that could not read what it drops sent nothing: the index is not created over
        // one that may still be there.
        if (target.indexUnread) {
          LogTargetFailure(L"E");
          return IndexBuild::Failed;
        }
        const std::wstring reason = TargetFailureText();
        Log(reason, 2);
        Log(target.LastSql, 2);
        if (!warnOnDetail || detailFlag) WriteAuditRow(Cut(reason), L"W");
        break;
      }
      // The create could not reach the target either.
      case IndexDrop::Unreached: LogTargetFailure(L"E"); return IndexBuild::Unreached;
    }
  }
  if (target.CreateIndex(object, indexKey, true)) {
    if (detailFlag) WriteErrorRow(Cut(Format(L"Index %s Created.", name)), L"I");
    return ReportTargetWarning() ? IndexBuild::BuiltWithWarning : IndexBuild::Built;
  }
  LogTargetFailure(L"E");
  return target.targetUnreached ? IndexBuild::Unreached : IndexBuild::Failed;
}

void CBroWnd::BuildListedIndexes(const structKvlObject& object, const IndexList& list, bool dropAll,
                                 bool warnOnDetail, std::int32_t& built, std::int32_t& failed,
                                 std::int32_t& dropped, bool& warned) {
  TakeListedIndexes(list, failed, [&](std::size_t i) {
    const bool dropFirst = dropAll || list.preDropFlags[i] == 0;
    switch (BuildListedIndex(object, static_cast<std::int32_t>(list.keys[i]), list.names[i], dropFirst, warnOnDetail,
                             dropped)) {
      case IndexBuild::Built: ++built; return true;
      case IndexBuild::BuiltWithWarning:
        ++built;
        warned = true;
        return true;
      case IndexBuild::Failed: ++failed; return true;
      case IndexBuild::Unreached: ++failed; return false;
    }
    return true;
  });
}

void CBroWnd::DropListedIndexes(const structKvlObject& object, const IndexList& list, std::uint32_t& dropped,
                                std::int32_t& failed) {
  TakeListedIndexes(list, failed, [&](std::size_t i) {
    const IndexDrop drop = DropListedIndex(object, static_cast<std::int32_t>(list.keys[i]), list.names[i]);
    switch (drop) {
      case IndexDrop::Dropped: ++dropped; break;
      case IndexDrop::Missing: break;
      case IndexDrop::Failed:
      case IndexDrop::Unreached:
        LogTargetFailure(L"E");
        ++failed;
        break;
    }
    return drop != IndexDrop::Unreached;
  });
}

CBroWnd::IndexStep CBroWnd::PreDropIndexes(std::uint32_t& dropped, std::int32_t& failed) {
  dropped = 0;
  failed = 0;
  structKvlObject object;
  if (!LookupIndexedObject(object)) return IndexStep::Failed;
  if (!SupportsIndexes(object.databaseType)) return IndexStep::NoIndexSupport;
  IndexList list;
  if (!ReadIndexList(list, false, true, false)) return IndexStep::Failed;
  DropListedIndexes(object, list, dropped, failed);
  return IndexStep::Done;
}

CBroWnd::IndexStep CBroWnd::BuildIndexes(std::uint32_t& built, std::int32_t& failed, std::int32_t& dropped,
                                          bool& warned) {
  built = 0;
  failed = 0;
  dropped = 0;
  warned = false;
  structKvlObject object;
  if (!LookupIndexedObject(object)) return IndexStep::Failed;
  if (!SupportsIndexes(object.databaseType)) return IndexStep::NoIndexSupport;
  IndexList list;
  if (!ReadIndexList(list, objectType == ObjectType::Index, false, true)) return IndexStep::Failed;
  // A pre-dropped index is gone already; any other is dropped first, and a failed drop is no failure.
  std::int32_t builtCount = 0;
  BuildListedIndexes(object, list, false, true, builtCount, failed, dropped, warned);
  built = static_cast<std::uint32_t>(builtCount);
  return IndexStep::Done;
}

bool CBroWnd::PreDropIndexesBeforeProcess(TaskOutcome& outcome) {
  std::uint32_t dropped = 0;
  std::int32_t failed = 0;
  if (PreDropIndexes(dropped, failed) != IndexStep::Failed) return true;
  // Which indexes the work would find in its way is not known: it does not run. The return message
  // gives the audit row's reason, never a failure that said nothing.
  LogTargetFailure(L"E");
  outcome.Set(L"E", L"E", L"Failed to identify Pre drop Indexes: " + TargetFailureText());
  return false;
}

void CBroWnd::BuildIndexesAfterProcess(TaskOutcome& outcome) {
  std::uint32_t built = 0;
  std::int32_t failed = 0;
  std::int32_t dropped = 0;
  bool warned = false;
  // Nothing to build is no failure: the outcome of the work stands, a whole one as a warning when an
  // index was built with one (its reason written as an audit row "W").
  if (BuildIndexes(built, failed, dropped, warned) != IndexStep::Failed) {
    if (warned && outcome.auditStatus == L"S") outcome.auditStatus = L"W";
    return;
  }
  outcome.auditStatus = L"E";
  outcome.runStatus = L"E";
  WriteAuditRow(L"Build of indexes FAILED", L"E");
}

void CBroWnd::ReportNoIndexSupport() {
  Log(kNoIndexSupport, 2);
  WriteAuditRow(kNoIndexSupport, L"E");
}

void CBroWnd::DropIndexesAction(TaskOutcome& outcome) {
  structKvlObject object;
  if (!LookupIndexedObject(object)) return outcome.Set(L"E", L"E", L"Drop of indexes FAILED");
  if (!SupportsIndexes(object.databaseType)) {
    ReportNoIndexSupport();
    return outcome.Set(L"E", L"E", kNoIndexSupport);
  }
  // A list that cannot be read is no empty list: nothing was dropped.
  IndexList list;
  if (!ReadIndexList(list, false, false, false)) {
    LogTargetFailure(L"E");
    return outcome.Set(L"E", L"E", L"Drop of indexes FAILED");
  }
  std::uint32_t dropped = 0;
  std::int32_t failed = 0;
  DropListedIndexes(object, list, dropped, failed);
  if (failed > 0) return outcome.Set(L"E", L"E", L"Drop of indexes FAILED");
  outcome.Set(L"S", L"C", Format(L"Index drop completed. %d indexes dropped.", dropped));
}

bool CBroWnd::ReportFailedIndexStep(IndexStep step) {
  switch (step) {
    case IndexStep::NoIndexSupport: ReportNoIndexSupport(); return true;
    case IndexStep::Failed: LogTargetFailure(L"E"); return true;
    case IndexStep::Done: return false;
  }
  return false;
}

void CBroWnd::PreDropIndexesAction(TaskOutcome& outcome) {
  std::uint32_t dropped = 0;
  std::int32_t failed = 0;
  if (ReportFailedIndexStep(PreDropIndexes(dropped, failed))) {
    return outcome.Set(L"E", L"E", L"Failed to identify Pre drop Indexes");
  }
  if (failed > 0) return outcome.Set(L"E", L"E", L"Pre drop of indexes FAILED");
  outcome.Set(L"S", L"C", Format(L"Index pre drop completed. %d indexes dropped.", dropped));
}

void CBroWnd::BuildIndexesAction(TaskOutcome& outcome) {
  std::uint32_t built = 0;
  std::int32_t failed = 0;
  std::int32_t dropped = 0;
  bool warned = false;
  if (ReportFailedIndexStep(BuildIndexes(built, failed, dropped, warned)) || failed > 0) {
    return outcome.Set(L"E", L"E", L"Build of indexes FAILED");
  }
  outcome.Set(warned ? L"W" : L"S", L"C", Format(L"Index build completed. %d indexes built.", built));
}

void CBroWnd::RebuildAllIndexesAction(TaskOutcome& outcome) {
  structKvlObject object;
  if (!LookupIndexedObject(object)) return outcome.Set(L"E", L"E", L"Build all indexes FAILED");
  if (!SupportsIndexes(object.databaseType)) {
    ReportNoIndexSupport();
    return outcome.Set(L"E", L"E", kNoIndexSupport);
  }
  IndexList list;
  if (!ReadIndexList(list, false, false, false)) {
    WriteAuditRow(Cut(TargetFailureText()), L"E");
    return outcome.Set(L"E", L"E", L"Failed to determine Build all indexes.");
  }
  // Every index is dropped first; the drops are not counted.
  std::int32_t built = 0;
  std::int32_t failed = 0;
  std::int32_t dropped = 0;
  bool warned = false;
  BuildListedIndexes(object, list, true, false, built, failed, dropped, warned);
  if (failed > 0) return outcome.Set(L"E", L"E", L"Build all indexes FAILED");
  outcome.Set(warned ? L"W" : L"S", L"C", Format(L"Build all completed. %d indexes built.", built));
}

void CBroWnd::DropIndexObject(TaskOutcome& outcome) {
  TargetAccess::TargetOperations& target = Target();
  structKvlObject object;
  const bool found = LookupIndexedObject(object);
  // No drop is sent to a database type without indexes, so no failure of the target's says why: the
  // reason is reported as a create of such an index reports it.
  if (found && !SupportsIndexes(object.databaseType)) {
    ReportNoIndexSupport();
    return outcome.Set(L"E", L"E", L"Drop of object FAILED");
  }
  const bool dropped = found && target.DropIndex(object, objectKey, true);
  if (target.completedWithWarnings) {
    Log(L"Drop completed with warning(s).", 2);
    LogTargetFailure(L"W");
    return outcome.Set(L"W", L"C", L"Drop completed with warning(s).");
  }
  if (dropped) return outcome.Set(L"S", L"C", L"Drop completed. Index dropped.");
  LogTargetFailure(L"E");
  outcome.Set(L"E", L"E", L"Drop of object FAILED");
}

void CBroWnd::CreateIndexObject(TaskOutcome& outcome) {
  TargetAccess::TargetOperations& target = Target();
  target.ClearMessages();
  structKvlObject object;
  const bool found = LookupIndexedObject(object);
  if (found && !SupportsIndexes(object.databaseType)) {
    ReportNoIndexSupport();
    return outcome.Set(L"E", L"E", L"Create of object FAILED");
  }
  // Built on the target, as the drop is; built only as text, the task would report an index
  // that does not exist.
  bool created = found && target.CommentsCanBeSet(object) && target.CreateIndex(object, objectKey, true);
  // As after the create of a table: each warning is written when it arises and outlives the
  // steps after it, and a step that fails after one fails the create.
  bool warned = ReportTargetWarning();
  if (created) {
    if (!ApplyCommentsAfterCreate(object)) warned = true;
    std::int32_t built = 0, failed = 0, dropped = 0;
    created = target.BuildIndexes(object, false, true, built, failed, dropped, false, false);
    if (ReportTargetWarning()) warned = true;
  }
  if (created) RunStatisticsAfterCreate(object);
  if (!created) {
    LogTargetFailure(L"E");
    return outcome.Set(L"E", L"E", L"Create of object FAILED");
  }
  if (warned) {
    Log(L"Create completed with warning(s).", 2);
    return outcome.Set(L"W", L"C", L"Create completed with warning(s).");
  }
  WriteAuditRow(Cut(Platform::TrimRight(taskName) + L" created"), L"I");
  outcome.Set(L"S", L"C", L"Create completed. Index built.");
}

}  // namespace Kelvarin
