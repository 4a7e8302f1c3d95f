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

}  // namespace

bool CObjLoadTeraCom::ReadRunnerLog(const std::wstring& logPath, const std::wstring& name,
                                    const std::wstring& category, std::int32_t runNumber) {
  const RunnerLog log = ReadRunnerLogFile(logPath, [&](std::int32_t outcome, const std::wstring& message) {
    const std::int32_t kind = outcome == kOutcomeSuccess ? 1 : outcome == kOutcomeWarning ? 3 : 4;
    reporter->WriteResultMessage(kind, name, category, message, runNumber);
  });
  outcomeClass = log.outcomeClass;
  if (log.status) resultCode = *log.status;
  if (log.resultText) resultText = *log.resultText;
  return log.opened;
}

std::int32_t CObjLoadTeraCom::NativeLoad(std::int32_t key, const std::wstring& name, std::int32_t, std::int32_t,
                                         std::int32_t connectionKey, std::int32_t loadObjectType) {
  std::wstring work;
  if (!ReadNativeLoadFolder(connectionKey, work)) return 0;
  return RunNativeLoad(key, name, work, loadObjectType);
}

bool CObjLoadTeraCom::ReadNativeLoadFolder(std::int32_t connectionKey, std::wstring& work) {
  const std::wstring text = L"Select dc_work_dir, dc_type FROM " + MetaPrefix() + L"kv_dbc_connect where dc_obj_key = " +
                            Format(L"%d;", connectionKey);
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  const std::size_t workColumn = read.BindText(256), typeColumn = read.BindText(1);
  switch (read.Run(text)) {
    case RepositoryRead::Outcome::ExecuteFailed:
      return FailStatement(text, L"Attempt to find connection has failed!" + read.Diagnostic().message);
    case RepositoryRead::Outcome::FetchFailed:
      return FailStatement(text, L"Attempt to read connection has failed!" + read.Diagnostic().message);
    case RepositoryRead::Outcome::Done: break;
  }
  if (read.RowCount() == 0) return Fail(L"The specified Connection could not be found");
  switch (GetConnectionTypeCode(read.Text(typeColumn))) {
    case ConnectionType::Odbc: work = read.Text(workColumn); break;
    case ConnectionType::Hadoop: work = frame->defaultWorkDirectory; break;
    default: return Fail(L"The connection is neither an ODBC nor a HADOOP connection. Unable to proceed.");
  }
  if (work.empty()) return Fail(L"The work directory for the source connection has not been set. Unable to proceed");
  // The program is handed the data-warehouse database id: one that could not be read is not handed
  // on as if it were empty.
  return frame->dataWarehouseDatabaseFailure.empty() || Fail(frame->dataWarehouseDatabaseFailure);
}

std::int32_t CObjLoadTeraCom::RunNativeLoad(std::int32_t key, const std::wstring& name, const std::wstring& work,
                                            std::int32_t loadObjectType) {
  const std::int32_t run = GetNextSequence();
  const std::wstring base = Format(L"kvl_%s_%d", name, run);
  const std::wstring logFile = Platform::WorkFilePath(work, base + L".log");
  const std::wstring shellFile = Platform::WorkFilePath(work, base + L".sh");
  const std::wstring dataFile = Platform::WorkFilePath(work, base + L".dat");
  const std::wstring command =
      QuoteForShell(frame->programDirectory + L"KvlOdl") + L" " +
      BuildChildProgramArguments(loadObjectType, key, name, L"PROCESS", run, kNativeEventLevel, true, std::nullopt,
                                 std::nullopt, frame->dataWarehouseDatabase, ChildProgramArgumentForm::Positional) +
      L"> " + QuoteForShell(logFile) + L" 2>&1";
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(shellFile), command + L"\n"); !written) {
    return Fail(L"An attempt to create the file " + shellFile + L" has failed!\n" + written.failure);
  }
  const std::int32_t returned = RunRunnerCommand(L"sh " + QuoteForShell(shellFile));
  if (!ReadRunnerLog(logFile, name, L"Native Load", run)) {
    return Fail(Format(L"KvlODL: Return code:%d. Unable to open log file(%s).", returned, logFile) + command);
  }
  if (outcomeClass == kOutcomeFailure) return Fail(L"Load Failed.");
  if (returned == kRunnerNotStarted) return Fail(Format(L"KvlODL: returned an unspecified failure code. %d.", returned));
  if (returned != 0) return Fail(Format(L"Unexpected return %d when issuing the 'system' command.", returned));
  if (!RunFileActions(key, name, dataFile, false, run)) {
    reporter->WriteResultMessage(3, name, L"Native Load", L"After Load Actions Failed", 0);
  }
  return 1;
}

std::int32_t CObjLoadTeraCom::SsisLoad(std::int32_t key, const std::wstring& name, std::int32_t, std::int32_t,
                                       std::int32_t connectionKey) {
  structKvlConnection connection;
  if (!ReadSsisLoadConnection(connectionKey, connection)) return 0;
  return RunSsisLoad(key, name, connection);
}

bool CObjLoadTeraCom::ReadSsisLoadConnection(std::int32_t connectionKey, structKvlConnection& connection) {
  return ReadSsisRunnerConnection(*frame, L"source", connectionKey, connection);
}

std::int32_t CObjLoadTeraCom::RunSsisLoad(std::int32_t key, const std::wstring& name,
                                          const structKvlConnection& connection) {
  const SsisRunnerCall call{L"load", L"Load", key, name};
  const std::optional<SsisRunnerRun> run =
      RunSsisRunner(*frame, call, connection, [this] { return GetNextSequence(); });
  if (!run) return 0;
  const bool logOpened = ReadRunnerLog(run->logFile, name, L"Integration Services Load", run->run);
  if (const std::optional<std::wstring> failure = SsisRunnerFailure(call, *run, logOpened, outcomeClass)) {
    return Fail(*failure);
  }
  return 1;
}

}  // namespace Kelvarin
