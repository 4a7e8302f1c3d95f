// The companion runners shared by the loads and the exports: their log, their start and the
// Integration Services runner's command line.

#include "loads/RunnerProgram.h"

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/EnvironmentToken.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/RepositoryStatement.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {
namespace {

// Quoted after the token is made, so that the shell passes the whole token as one argument.
std::wstring EnvironmentTokenArgument(std::wstring_view name) {
  return Platform::QuoteForShell(MakeEnvironmentToken(name));
}

}  // namespace

// The log's first line is a status number and the lines after it are messages. The class drawn
// from that status is handed on with every message, so it has to be settled before the first one.
// An empty file leaves the status unset and calls `message` not once.
RunnerLog ReadRunnerLogFile(const std::wstring& path,
                            const std::function<void(std::int32_t outcomeClass, const std::wstring&)>& message) {
  RunnerLog log;
  std::size_t number = 0;
  log.read = Platform::ForEachOutputLine(path, [&](const std::wstring& line) {
    if (++number == 1) {
      log.status = ReadAttributeNumber(line);
      // A status of -2 gives failure, 1 gives success, and any other number, 0 included, gives a
      // warning.
      if (*log.status == -3 || *log.status == -2) {
        log.outcomeClass = kRunnerOutcomeFailure;
      } else if (*log.status == 1) {
        log.outcomeClass = kRunnerOutcomeSuccess;
      } else {
        log.outcomeClass = kRunnerOutcomeWarning;
      }
      return;
    }
    // The second line is kept untrimmed as the result text and, unless blank, also goes out below
    // as a message.
    if (number == 2) log.resultText = line;
    const std::wstring trimmed = Platform::Trim(line);
    if (!trimmed.empty()) message(log.outcomeClass, trimmed);
  });
  return log;
}

std::int32_t RunRunnerCommand(const std::wstring& command) {
  int error = 0;
  // A command that yields no return code comes back as kRunnerNotStarted, which SsisRunnerFailure
  // tests for; the error number is dropped.
  return RunSystemCommand(command, {}, error).value_or(kRunnerNotStarted);
}

bool ReadSsisRunnerConnection(CMainFrameShared& frame, const std::wstring& connectionRole, std::int32_t connectionKey,
                              structKvlConnection& connection) {
  connection.connectionKey = connectionKey;
  if (auto failure = frame.metaCom->ReadNeededConnection(connection, connectionRole + L" connection")) {
    frame.LastStatement() = frame.metaCom->LastStatement;
    frame.lastError = *failure;
    return false;
  }
  // MakeSsisRunner would turn an empty directory into "/" and build the log's path from that, so
  // the connection is refused here.
  if (connection.workDir.empty()) {
    frame.lastError =
        L"The work directory for the " + connectionRole + L" connection has not been set. Unable to proceed";
    return false;
  }
  return true;
}

// Builds the command and the log's path but starts nothing. Each way out without a run sets
// lastError first, so the caller can report it as it stands.
std::optional<SsisRunnerRun> MakeSsisRunner(CMainFrameShared& frame, const SsisRunnerCall& call,
                                            const structKvlConnection& connection,
                                            const std::function<Platform::Lookup<std::int32_t>()>& nextSequence) {
  std::wstring work = connection.workDir;
  // "/data/work" becomes "/data/work/"; the log's path and the directory argument of the command
  // both use this form.
  if (!Platform::EndsWith(work, L"/")) work += L"/";
  const std::wstring text = L"SELECT ta_text_1, ta_text_4 FROM " + frame.metaDatabasePrefix +
                            L"kv_table_attributes WHERE ta_obj_key = 0 AND   ta_type = 'M' ;";
  OwnedStatement statement(frame.connection1);
  RepositoryRead read(frame.environment, frame.connection1, statement.Handle());
  // Bound before Run and in the order of the select's columns: exchanging the two would read the
  // architecture as the edition.
  const std::size_t editionColumn = read.BindText(256), architectureColumn = read.BindText(256);
  const RepositoryRead::Outcome outcome = read.Run(text);
  if (outcome != RepositoryRead::Outcome::Done) {
    frame.LastStatement() = text;
    frame.lastError = (outcome == RepositoryRead::Outcome::ExecuteFailed ? L"Attempt to find connection has failed!"
                                                                         : L"Attempt to read SSIS Version has failed!") +
                      read.Diagnostic().message;
    return std::nullopt;
  }
  // A query that worked but found no row has no diagnostic to show, so it gets its own message.
  if (read.RowCount() == 0) {
    frame.lastError = L"The SSIS Version could not be found";
    return std::nullopt;
  }
  SsisRunnerRun run;
  // Asked for only once the version row is there. The refusals further down come after
  // nextSequence has been called.
  const Platform::Lookup<std::int32_t> sequence = nextSequence();
  if (sequence.IsFailed()) {
    frame.lastError = sequence.Failure();
    return std::nullopt;
  }
  run.run = sequence.Value();
  const std::int32_t edition = LookupSsisVersionByName(read.Text(editionColumn));
  if (edition < 1) {
    frame.lastError = L"An Integration Services " + call.kind +
                      L" has been requested, however the SSIS version is not set.";
    return std::nullopt;
  }
  // A null architecture, or a text that does not read as 64 bits, selects the 32-bit runner.
  const bool wide = !read.IsNull(architectureColumn) &&
                    DsnArchitectureFromText(read.Text(architectureColumn)) == DsnArchitecture::Bits64;

  using Platform::Format;
  using Platform::QuoteForShell;
  // For the name "stage" and run 42 the file name is "kvl_stage_42.log", so runs with different
  // numbers keep separate logs.
  run.logFile = Platform::WorkFilePath(work, Format(L"kvl_%s_%d.log", call.name, run.run));
  // An edition of 15 on 64 bits starts "KvlSLD15_64". The arguments carry no names, so their order
  // must hold; run 42 of object 7 gives "42 42 7" after the name. "2>&1" has to follow the
  // redirection to the log, or error output would miss the file.
  run.command = QuoteForShell(frame.programDirectory + Format(L"KvlSLD%d_%s", edition, wide ? L"64" : L"32")) +
                L" " + call.verb + L" " + EnvironmentTokenArgument(L"ORV_META_DSN") + L" " +
                EnvironmentTokenArgument(L"ORV_META_DB") + L" " + EnvironmentTokenArgument(L"ORV_META_SCHEMA") + L" " +
                EnvironmentTokenArgument(L"ORV_META_USER") + L" " + EnvironmentTokenArgument(L"ORV_META_PWD") + L" " +
                QuoteForShell(call.name) + Format(L" %d %d %d ", run.run, run.run, call.objectKey) +
                QuoteForShell(work) + Format(L" %d ", CKvlMetaCom::GetLogLevelForObject(connection)) +
                EnvironmentTokenArgument(L"ORV_META_DSN_ARCH") + L" > " + QuoteForShell(run.logFile) + L" 2>&1";
  // Checked on the finished text, quoting and redirection included, before anything can start it.
  if (const std::optional<std::wstring> refusal = CommandRefusal(run.command)) {
    frame.lastError = *refusal;
    return std::nullopt;
  }
  return run;
}

// Only the return code is stored; the log is read and judged separately.
void RunMadeSsisRunner(SsisRunnerRun& run) { run.returned = RunRunnerCommand(run.command); }

std::optional<SsisRunnerRun> RunSsisRunner(CMainFrameShared& frame, const SsisRunnerCall& call,
                                           const structKvlConnection& connection,
                                           const std::function<Platform::Lookup<std::int32_t>()>& nextSequence) {
  // An empty result means that nothing was started and lastError holds the reason. A filled one
  // says only that the command was tried, not that it succeeded.
  std::optional<SsisRunnerRun> run = MakeSsisRunner(frame, call, connection, nextSequence);
  if (run) RunMadeSsisRunner(*run);
  return run;
}

// A log whose reading failed is reported with its reason, otherwise the text says that it could
// not be opened. Both end with the command.
std::wstring RunnerLogUnread(std::wstring_view program, std::int32_t returned, const std::wstring& logFile,
                             const Platform::Lookup<Platform::Present>& logRead, const std::wstring& command) {
  const std::wstring head = Platform::Format(L"%s: Return code:%d. ", std::wstring(program), returned);
  if (logRead.IsFailed()) return head + Platform::UnreadFileText(logFile, logRead.Failure()) + command;
  return head + Platform::Format(L"Unable to open log file(%s).", logFile) + command;
}

// The order of the tests decides which text is given. An unread log comes first, as the outcome
// class is drawn from it. A log status of -2 then fails the run even when the command returned 0,
// while status 1 with return code 3 still fails as an unexpected return. A warning with return
// code 0 is no failure.
std::optional<std::wstring> SsisRunnerFailure(const SsisRunnerCall& call, const SsisRunnerRun& run,
                                              const Platform::Lookup<Platform::Present>& logRead,
                                              std::int32_t outcomeClass) {
  using Platform::Format;
  if (!logRead.IsFound()) return RunnerLogUnread(L"KvlSSIS", run.returned, run.logFile, logRead, run.command);
  if (outcomeClass == kRunnerOutcomeFailure) return call.kind + L" Failed.";
  // Tested ahead of the general check for a non-zero code, so that a command that gave no code
  // keeps its own text.
  if (run.returned == kRunnerNotStarted) {
    return Format(L"KvlSSIS: returned an unspecified failure code. %d.", run.returned);
  }
  if (run.returned != 0) return Format(L"Unexpected return %d when issuing the 'system' command.", run.returned);
  return std::nullopt;
}

}  // namespace Kelvarin
