// Exports run on this machine by a host script or by the Integration Services runner. They share
// their steps with the script load and the Integration Services load; the export gives its own
// object, source table and connection to the script and its own texts to the runner's messages.

#include <set>

#include "dao/Scripts/ScrLineTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "exports/CObjExportTeraCom.h"
#include "loads/RunnerProgram.h"
#include "loads/WindowsScriptRun.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "target/TargetOperations.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {

// Runs an export outside the database and turns the files the run leaves behind into resultCode,
// resultText and messages reported to the owner. Both methods first settle the connection, then
// run their script or runner with a number from GetNextSequence, and read the result files last.
// ExpWinScript returns 1 once the script has run and its files were gone through, so the script's
// own outcome stands in resultCode alone. SsisExport also judges the outcome itself and ends in
// Fail when SsisRunnerFailure gives a text.
std::int32_t CObjExportTeraCom::ExpWinScript(std::int32_t key, std::int32_t connectionKey, std::int32_t scriptKey,
                                             const ScriptType& scriptType, const std::wstring& name, std::int32_t) {
  if (connectionKey == 0) return Fail(L"No connection defined for Export.");
  CKvlMetaCom& meta = *frame->metaCom;
  // For failed metadata reads only: the statement is remembered before Fail, and the repository's
  // error follows the text, which is why these texts end in a line break. Refusals with no failed
  // statement behind them call Fail directly.
  auto failWithMeta = [&](const std::wstring& text) {
    frame->RememberMessage(meta.LastStatement);
    return Fail(text + meta.LastError);
  };
  structKvlConnection connection;
  connection.connectionKey = connectionKey;
  if (!meta.GetConnectionInfo(connection, true)) return failWithMeta(L"The specified Connection could not be found!\n");
  structKvlObject exportObject;
  exportObject.objectKey = key;
  if (meta.LookupObject(exportObject, true, false) != KvlObjectLookupResult::Found) {
    return failWithMeta(L"Attempt to find export object information has failed!\n");
  }
  // A set, so a table named by several columns counts once. Exactly one name must remain, because
  // the source object and its connection are both derived from it.
  std::set<std::wstring> sourceTables;
  if (!meta.GetExportSourceTable(key, sourceTables, true)) {
    return failWithMeta(L"Attempt to find source tables has failed!\n");
  }
  if (sourceTables.empty()) return Fail(L"No source tables defined for Export.");
  if (sourceTables.size() > 1) return Fail(L"Multiple source tables defined for Export.");
  // Looked up by name, as the set holds no key; the lookup supplies the connectionKey used for the
  // source connection below.
  structKvlObject sourceObject;
  sourceObject.name = *sourceTables.begin();
  if (meta.LookupObject(sourceObject, true, false) != KvlObjectLookupResult::Found) {
    return failWithMeta(L"Attempt to find source object information has failed!\n");
  }
  structKvlConnection sourceConnection;
  sourceConnection.connectionKey = sourceObject.connectionKey;
  if (!meta.GetConnectionInfo(sourceConnection, true)) {
    return failWithMeta(L"Attempt to find source connection has failed!\n");
  }
  // No key is set here: the default one asks for the connection that the failure text calls the
  // meta-repository.
  structKvlConnection warehouse;
  if (!meta.GetConnectionInfo(warehouse, true)) {
    return failWithMeta(L"Attempt to find meta-repository connection has failed!\n");
  }

  // Drawn only after the lookups have passed, so an export refused above uses up no number.
  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  const ScriptRunSettings settings = MakeScriptRunSettings(*frame, connection, workDirectoryOverride, sequence.Value(),
                                                           auditJobKey, jobName, auditTaskKey, taskName, key, name);
  ScriptEnvironment environment;
  AddScriptRunConnections(environment, *frame, settings, connection, warehouse);
  environment.AddExportObject(exportObject, sourceObject, sourceConnection, frame->targetOperations.get());
  AddScriptRunJob(environment, settings, schedulerLog);
  environment.AddParameters(exportObject, meta);

  // The script's lines are read from the repository whenever the writer asks for them.
  TwoConnectionMetadataDaoFactory factory(frame->environment, frame->connection1, frame->connection1);
  // Holds the factory by reference, so the factory must outlive the run below.
  const ScriptLineSource lineSource = [&factory, scriptKey]() -> Dao::RowSet<std::wstring> {
    return Dao::TransformRowSet(factory.CreateScrLineTable(nullptr)->GetByObjectKey(scriptKey),
                                &Dao::ScrLineTableRow::GetLine);
  };
  const std::optional<HostScriptWrapper> wrapper =
      RunScriptUnderWrapper(*frame, settings, L"kvlb_", name, scriptType, environment, lineSource, factory);
  // Without a wrapper there are no result files to read, and resultCode and resultText are not set
  // here.
  if (!wrapper) return 0;

  // Blank lines are dropped and the others end in exactly one line break: "  5 rows  " is reported
  // as "5 rows\n".
  auto report = [&](std::int32_t type, const std::wstring& line) {
    const std::wstring message = Platform::Trim(line);
    if (!message.empty()) owner->ReportMessage(type, key, L"", L"Export", message + L"\n", L"", 0);
  };
  // Both files are read as they come, a line at a time: a script may write any amount.
  const auto auditRead = ReadScriptResultFile(wrapper->auditPath, resultCode, resultText,
                                              [&](const std::wstring& line) { report(1, line); }, false);
  // An audit file read in part gives no outcome but its failure.
  if (auditRead.IsFailed()) {
    resultCode = -3;
    resultText = Platform::UnreadFileText(wrapper->auditPath, auditRead.Failure());
  }
  resultText += L"\n";
  // Needs the audit result, so the error file comes second. Code 1 gives type 2, -1 gives 4, and
  // anything else gives 5, including the -3 set above.
  const std::int32_t errorType = resultCode == 1 ? 2 : resultCode == -1 ? 4 : 5;
  const auto errorsRead =
      Platform::ForEachOutputLine(wrapper->errorPath, [&](const std::wstring& line) { report(errorType, line); });
  // An unreadable error file adds a message but leaves resultCode as the audit file set it.
  if (errorsRead.IsFailed()) report(errorType, Platform::UnreadFileText(wrapper->errorPath, errorsRead.Failure()));
  return 1;
}

std::int32_t CObjExportTeraCom::SsisExport(std::int32_t key, const std::wstring& name, std::int32_t, std::int32_t,
                                           std::int32_t connectionKey) {
  structKvlConnection connection;
  if (!ReadSsisRunnerConnection(*frame, L"destination", connectionKey, connection)) return 0;
  const SsisRunnerCall call{L"export", L"Export", key, name};
  // The sequence is handed over as a callback, so RunSsisRunner decides when a number is drawn.
  const std::optional<SsisRunnerRun> run =
      RunSsisRunner(*frame, call, connection, [this] { return GetNextSequence(); });
  if (!run) return 0;
  // The outcome class is also the report type: 2 an audit row "I", 4 "W", 5 "E".
  const RunnerLog log = ReadRunnerLogFile(run->logFile, [&](std::int32_t outcomeClass, const std::wstring& message) {
    owner->ReportMessage(outcomeClass, key, name, L"Integration Services Export", message, L"", run->run);
  });
  // A status or text that the log lacks leaves the member's earlier value in place.
  if (log.status) resultCode = *log.status;
  if (log.resultText) resultText = *log.resultText;
  // Checked last, so the log's messages are already reported and resultCode is set even when the
  // export fails here.
  if (const std::optional<std::wstring> failure = SsisRunnerFailure(call, *run, log.read, log.outcomeClass)) {
    return Fail(*failure);
  }
  return 1;
}

}  // namespace Kelvarin
