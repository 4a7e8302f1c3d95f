// Loads run by a companion program of the product: the native load through the remote-execution
// program and the Integration Services load through the edition's runner. Each is started by
// the command interpreter with its output sent to a log whose first line is the status, the
// second the result text and the rest messages. The repository credentials never stand on the
// command line: the programs get references to the variables the frame exported at start-up.

#include "loads/CObjLoadTeraCom.h"
#include "loads/RunnerProgram.h"
#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/EnvironmentToken.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/ChildProgramArguments.h"
#include "job_host/IResultMessageReporter.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr std::int32_t kNativeEventLevel = 3;

// The one description of a load to the shared runner code. MakeSsisLoad builds it with the load's
// key, and RunSsisLoad builds it again with key 0 when it asks for the failure text.
SsisRunnerCall SsisLoadCall(std::int32_t key, const std::wstring& name) { return {L"load", L"Load", key, name}; }

}  // namespace

// The outcome is left in members as well as in the return value: outcomeClass is replaced on each
// call, while the returned lookup tells only whether the log could be read. Callers must therefore
// test the lookup first and then outcomeClass.
Platform::Lookup<Platform::Present> CObjLoadTeraCom::ReadRunnerLog(const std::wstring& logPath,
                                                                   const std::wstring& name,
                                                                   const std::wstring& category,
                                                                   std::int32_t runNumber) {
  const RunnerLog log = ReadRunnerLogFile(logPath, [&](std::int32_t outcome, const std::wstring& message) {
    // Success is written as kind 1, a warning as 3 and every other outcome as 4. The messages are
    // passed on from within the log read, so they are reported even when the caller then fails the
    // load.
    const std::int32_t kind = outcome == kOutcomeSuccess ? 1 : outcome == kOutcomeWarning ? 3 : 4;
    reporter->WriteResultMessage(kind, name, category, message, runNumber);
  });
  outcomeClass = log.outcomeClass;
  // A log without a status or a result text leaves the member as it was, rather than clearing it.
  if (log.status) resultCode = *log.status;
  if (log.resultText) resultText = *log.resultText;
  return log.read;
}

// Everything that can be refused is settled by the first two steps, so a failure there returns 0
// before a file is written or a program started. The return value is 1 for a completed load.
std::int32_t CObjLoadTeraCom::NativeLoad(std::int32_t key, const std::wstring& name, std::int32_t, std::int32_t,
                                         std::int32_t connectionKey, std::int32_t loadObjectType) {
  std::wstring work;
  NativeLoadRun run;
  if (!ReadNativeLoadFolder(connectionKey, work) || !MakeNativeLoad(key, name, work, loadObjectType, run)) return 0;
  return RunNativeLoad(name, run);
}

bool CObjLoadTeraCom::ReadNativeLoadFolder(std::int32_t connectionKey, std::wstring& work) {
  const std::wstring text = L"Select dc_work_dir, dc_type FROM " + MetaPrefix() + L"kv_dbc_connect where dc_obj_key = " +
                            Format(L"%d;", connectionKey);
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  // The bindings follow the order of the select list, so a change to one needs the same change to
  // the other.
  const std::size_t workColumn = read.BindText(256), typeColumn = read.BindText(1);
  switch (read.Run(text)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailStatement(text, L"Attempt to find connection has failed!" + read.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailStatement(text, L"Attempt to read connection has failed!" + read.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  // A read that finds no row still ends as Done, so the missing connection has to be caught here,
  // before the column texts are used.
  if (read.RowCount() == 0) return Fail(L"The specified Connection could not be found");
  switch (GetConnectionTypeCode(read.Text(typeColumn))) {
    case ConnectionType::Odbc: work = read.Text(workColumn); break;
    case ConnectionType::Hadoop: work = frame->defaultWorkDirectory; break;
    default: return Fail(L"The connection is neither an ODBC nor a HADOOP connection. Unable to proceed.");
  }
  // This covers both kinds of connection: an ODBC one without its own directory and a Hadoop one
  // when the frame's default is empty.
  if (work.empty()) return Fail(L"The work directory for the source connection has not been set. Unable to proceed");
  // The program is handed the data-warehouse database id: one that could not be read is not handed
  // on as if it were empty.
  return frame->dataWarehouseDatabaseFailure.empty() || Fail(frame->dataWarehouseDatabaseFailure);
}

// Only prepares the run: the script's text, both commands and the file actions are made and
// checked here, and RunNativeLoad carries them out.
bool CObjLoadTeraCom::MakeNativeLoad(std::int32_t key, const std::wstring& name, const std::wstring& work,
                                     std::int32_t loadObjectType, NativeLoadRun& run) {
  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  run.run = sequence.Value();
  // The sequence number keeps the files of separate runs of one load apart. For name SALES and
  // sequence 57 the work directory gets kvl_SALES_57.log, kvl_SALES_57.sh and kvl_SALES_57.dat.
  const std::wstring base = Format(L"kvl_%s_%d", name, run.run);
  run.logFile = Platform::WorkFilePath(work, base + L".log");
  const std::wstring shellFile = Platform::WorkFilePath(work, base + L".sh");
  run.dataFile = Platform::WorkFilePath(work, base + L".dat");
  // This command becomes the content of the script, while run.start only runs that script. Error
  // output is redirected after standard output, so both end up in the log.
  run.command =
      QuoteForShell(frame->programDirectory + L"KvlOdl") + L" " +
      BuildChildProgramArguments(loadObjectType, key, name, L"PROCESS", run.run, kNativeEventLevel, true, std::nullopt,
                                 std::nullopt, frame->dataWarehouseDatabase, ChildProgramArgumentForm::Positional) +
      L"> " + QuoteForShell(run.logFile) + L" 2>&1";
  run.shellFile = MakeWorkFile(shellFile, run.command + L"\n");
  run.start = {L"sh " + QuoteForShell(shellFile), {}, {}};
  if (const std::optional<std::wstring> refusal = FirstRefusal({run.shellFile.Refusal(), run.start.Refusal()})) {
    return Fail(*refusal);
  }
  // The actions are made before the load starts, so one that cannot be made stops the run while
  // nothing has been loaded.
  return MakeFileActions(key, name, run.dataFile, false, run.run, run.actions);
}

// The log is judged before the program's return value, since it says more about what went wrong; a
// return value of 0 does not rescue a load whose log reports failure.
std::int32_t CObjLoadTeraCom::RunNativeLoad(const std::wstring& name, const NativeLoadRun& run) {
  if (const std::optional<std::wstring> failure = run.shellFile.Write()) return Fail(*failure);
  const std::int32_t returned = RunRunnerCommand(run.start.command);
  if (const auto logRead = ReadRunnerLog(run.logFile, name, L"Native Load", run.run); !logRead.IsFound()) {
    return Fail(RunnerLogUnread(L"KvlODL", returned, run.logFile, logRead, run.command));
  }
  if (outcomeClass == kOutcomeFailure) return Fail(L"Load Failed.");
  // Tested ahead of the general check below, so that a program that did not start gets its own
  // message.
  if (returned == kRunnerNotStarted) return Fail(Format(L"KvlODL: returned an unspecified failure code. %d.", returned));
  if (returned != 0) return Fail(Format(L"Unexpected return %d when issuing the 'system' command.", returned));
  // The load itself has succeeded by now, so failed actions are reported as a warning and the
  // result stays 1.
  if (!RunMadeFileActions(name, run.dataFile, run.run, run.actions)) {
    reporter->WriteResultMessage(3, name, L"Native Load", L"After Load Actions Failed", 0);
  }
  return 1;
}

std::int32_t CObjLoadTeraCom::SsisLoad(std::int32_t key, const std::wstring& name, std::int32_t, std::int32_t,
                                       std::int32_t connectionKey) {
  structKvlConnection connection;
  std::optional<SsisRunnerRun> run;
  if (!ReadSsisLoadConnection(connectionKey, connection) || !MakeSsisLoad(key, name, connection, run)) return 0;
  // The optional is filled whenever MakeSsisLoad returns true, which is what allows it to be
  // dereferenced here.
  return RunSsisLoad(name, *run);
}

bool CObjLoadTeraCom::ReadSsisLoadConnection(std::int32_t connectionKey, structKvlConnection& connection) {
  return ReadSsisRunnerConnection(*frame, L"source", connectionKey, connection);
}

bool CObjLoadTeraCom::MakeSsisLoad(std::int32_t key, const std::wstring& name, const structKvlConnection& connection,
                                   std::optional<SsisRunnerRun>& run) {
  run = MakeSsisRunner(*frame, SsisLoadCall(key, name), connection, [this] { return GetNextSequence(); });
  return run.has_value();
}

std::int32_t CObjLoadTeraCom::RunSsisLoad(const std::wstring& name, SsisRunnerRun& run) {
  RunMadeSsisRunner(run);
  // Must stay ahead of the failure check, which is passed the outcomeClass that this read sets;
  // otherwise it would judge the value left by an earlier step.
  const auto logRead = ReadRunnerLog(run.logFile, name, L"Integration Services Load", run.run);
  if (const std::optional<std::wstring> failure =
          SsisRunnerFailure(SsisLoadCall(0, name), run, logRead, outcomeClass)) {
    return Fail(*failure);
  }
  return 1;
}

}  // namespace Kelvarin
