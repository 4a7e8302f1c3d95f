/*
 * Runs an external program for one tabular object and gathers what it left behind. Run checks the
 * settings and the program file, has BuildCommandLine name two log files and compose the command,
 * starts the process, waits, and then reads both files into the runner's members. The outcome
 * tells the caller which message fits: MissingMessage for a program that is not there,
 * NotRunMessage for a refusal or a failed wait. Run appends to its line lists and does not clear
 * an earlier refusal, so each run needs a fresh runner.
 */
#include "target/TabularToolRunner.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include "metacom/EnumerationTexts.h"
#include "metacom/EnvironmentToken.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/Time.h"
#include "scripts/CommandInterpreterProcess.h"
#include "target/ToolResultFiles.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

// The option and its value as one shell word pair: --name='value'.
std::wstring Option(const wchar_t* name, const std::wstring& value) {
  return Format(L"--%s=%s ", name, QuoteForShell(value));
}

// Empty when the system names none: the files then go to the current directory.
// The folder of the tool's log files; failed when TMPDIR (or /tmp) is no folder, so that the files
// are never written to whatever the current folder is.
Platform::Lookup<std::wstring> TemporaryDirectory() {
  // The overload with an error code reports a missing folder through it instead of throwing, which
  // lets the failure travel in the returned Lookup.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) {
    return Platform::Lookup<std::wstring>::Failed(L"the temporary folder could not be found: " +
                                                  Platform::FromUtf8(error.message()));
  }
  return Platform::Lookup<std::wstring>::Found(Platform::FromUtf8(folder.string()));
}

// Keeps a tool file's lines up to the runner's limits and counts the rest, so that memory does
// not grow with what the tool writes.
class KeptToolLines {
 public:
  explicit KeptToolLines(std::vector<std::wstring>& lines) : lines_(lines) {}
  void operator()(const std::wstring& line) {
    if (lines_.size() < TabularToolRunner::kMostKeptLines) {
      // A long line is cut without a note; only whole lines beyond the limit are counted.
      lines_.push_back(line.substr(0, TabularToolRunner::kLongestKeptLine));
    } else {
      ++left_;
    }
  }
  // Call this once, after the file has been read. Its note is added past the limit, so the list
  // can hold one line more than kMostKeptLines.
  void SayWhatIsLeft(const std::wstring& file) {
    if (left_ > 0) lines_.push_back(Format(L"%d more lines are in the file \"%s\".", left_, file));
  }

 private:
  std::vector<std::wstring>& lines_;
  std::size_t left_ = 0;
};

// The program's own folder with its "/".
Platform::Lookup<std::wstring> ProgramDirectory() {
  const Platform::Lookup<std::filesystem::path> folder = Platform::ProgramFolder();
  if (folder.IsFailed()) return Platform::Lookup<std::wstring>::FailedAs(folder);
  return Platform::Lookup<std::wstring>::Found(Platform::FromUtf8(folder.Value().string()) + L"/");
}

}  // namespace

// Both records are kept by address and must outlive the runner. The folder is looked up once here;
// a failure is stored and surfaces only when Run is called.
TabularToolRunner::TabularToolRunner(const structKvlObject& objectRecord, const structKvlTarget& targetRecord)
    : programDirectory(ProgramDirectory()), object(&objectRecord), target(&targetRecord) {}

std::wstring TabularToolRunner::ToolFileName() const {
  const std::int32_t version = LookupSqlServerVersionByYear(target->connection.attributeValues.msasClientVersion);
  // A year the lookup does not know, giving a number below 1, falls back to KvlTab11; a version of
  // 15 gives KvlTab15.
  return Format(L"KvlTab%d", version < 1 ? 11 : version);
}

std::wstring TabularToolRunner::NotRunMessage() const {
  // A refusal means no process was started, so it takes precedence over the exit code, which then
  // says nothing.
  if (!refusal.empty()) return refusal;
  return Format(L"The Kelvarin MSAS Tabular executable exited with the code %d. Wait error code %d.", exitCode,
                waitError);
}

std::wstring TabularToolRunner::MissingMessage() const {
  // Needs a folder that was found. Run ensures this by returning NotRun for a failed lookup before
  // it can return Missing.
  return L"The Kelvarin MSAS Tabular executable was not found. " +
         Format(L"Looked in the %s directory.", programDirectory.Value());
}

Platform::Lookup<std::wstring> TabularToolRunner::BuildCommandLine(std::wstring& detailLog, std::wstring& auditLog) const {
  const Platform::Lookup<std::wstring> detail = MakeTabularLogFileName(object->name, L"err");
  const Platform::Lookup<std::wstring> audit = MakeTabularLogFileName(object->name, L"aud");
  if (detail.IsFailed()) return detail;
  if (audit.IsFailed()) return audit;
  // The two output names are set only once both could be made, so on failure the caller's strings
  // stay untouched.
  detailLog = detail.Value();
  auditLog = audit.Value();
  std::wstring line = QuoteForShell(programDirectory.Value() + ToolFileName()) + L" --environment-meta-options " +
                      Option(L"meta-dsn", MakeEnvironmentToken(L"ORV_META_DSN")) +
                      Option(L"meta-database", MakeEnvironmentToken(L"ORV_META_DB")) +
                      Option(L"meta-schema", MakeEnvironmentToken(L"ORV_META_SCHEMA")) +
                      Option(L"meta-db-type", Format(L"%d", repositoryType)) + Option(L"audit-log", auditLog) +
                      Option(L"detail-log", detailLog);
  // User and password are only tested for being present; what goes on the command line is the
  // token made from the variable's name, not the member's text.
  if (!user.empty()) line += Option(L"meta-user", MakeEnvironmentToken(L"ORV_META_USER"));
  if (!password.empty()) line += Option(L"meta-password", MakeEnvironmentToken(L"ORV_META_PWD"));
  // Each option ends with a space, so Run can append the operation directly.
  return Platform::Lookup<std::wstring>::Found(line +
                                               Option(L"meta-dsn-arch", MakeEnvironmentToken(L"ORV_META_DSN_ARCH")));
}

TabularToolOutcome TabularToolRunner::Run(const std::wstring& operation, std::int32_t timeoutMilliseconds) {
  if (object->name.empty() || dataSource.empty() || repositoryType == -1) return TabularToolOutcome::NotConfigured;
  if (programDirectory.IsFailed()) {
    refusal = L"The Kelvarin MSAS Tabular executable could not be looked for: " + programDirectory.Failure();
    return TabularToolOutcome::NotRun;
  }
  const std::wstring toolPath = programDirectory.Value() + ToolFileName();
  // The path is looked at before anything is started, which keeps a file that is absent (Missing)
  // apart from one whose state could not be read (NotRun with a refusal).
  const auto tool = Platform::StatusOfPath(Platform::ToUtf8(toolPath));
  if (tool.IsFailed()) {
    refusal = Format(L"The Kelvarin MSAS Tabular executable %s could not be looked at (%s).", toolPath, tool.Failure());
    return TabularToolOutcome::NotRun;
  }
  if (tool.IsAbsent() || tool.Value().IsDirectory()) return TabularToolOutcome::Missing;

  std::wstring detailLog, auditLog;
  const Platform::Lookup<std::wstring> line = BuildCommandLine(detailLog, auditLog);
  if (line.IsFailed()) {
    refusal = L"The Kelvarin MSAS Tabular executable was not run: its log files have no folder, as " + line.Failure();
    return TabularToolOutcome::NotRun;
  }
  std::shared_ptr<ICommandInterpreterProcess> process;
  try {
    // Only the object name is quoted here; the operation is placed as it stands and must already
    // be a valid piece of the command line.
    process = CreateCommandInterpreterProcess(line.Value() + operation + L" " + QuoteForShell(object->name));
  } catch (const CommandInterpreterProcessException& e) {
    refusal = e.GetPayload().refusal;
    return TabularToolOutcome::NotRun;
  }
  int waitErrno = 0;
  const Platform::WaitResult waited =
      process->ProcessHandle().WaitForRun(static_cast<std::uint32_t>(timeoutMilliseconds), &waitErrno);
  if (waited == Platform::WaitResult::Failed) waitError = static_cast<std::uint32_t>(waitErrno);
  std::uint32_t code = 0;
  // The exit code and signal are taken only from a process that has ended; after any other wait
  // result both members keep their earlier values.
  if (waited == Platform::WaitResult::Exited && process->GetExitCode(code)) {
    exitCode = code;
    signal = process->ProcessHandle().TerminatingSignal();
  }

  KeptToolLines results(resultLines);
  // The files are read whatever the wait returned, so lines written before a failed wait still
  // reach the caller. std::ref makes the reader use this very object; a copy would count the
  // surplus lines on its own and SayWhatIsLeft would see none.
  const auto audit = ReadScriptResultFile(auditLog, status, closingText, std::ref(results), true);
  if (audit.IsAbsent()) {
    resultLines.push_back(Format(L"Unable to open the audit file \"%s\"", auditLog));
    return TabularToolOutcome::NotRun;
  }
  if (audit.IsFailed()) {
    resultLines.push_back(Format(L"Unable to read the audit file \"%s\" (%s)", auditLog, audit.Failure()));
    return TabularToolOutcome::NotRun;
  }
  results.SayWhatIsLeft(auditLog);
  KeptToolLines log(logLines);
  const auto detail = Platform::ForEachOutputLine(detailLog, std::ref(log));
  log.SayWhatIsLeft(detailLog);
  // Unlike the audit file, an unreadable detail log only adds a line and leaves the outcome alone.
  if (detail.IsFailed()) {
    logLines.push_back(Format(L"Unable to read the log file \"%s\" (%s)", detailLog, detail.Failure()));
  }
  // Only a failed wait yields NotRun here; every other wait result counts as Ran, whatever the
  // exit code.
  return waited == Platform::WaitResult::Failed ? TabularToolOutcome::NotRun : TabularToolOutcome::Ran;
}

// The tick count is taken anew on each call, so the error and audit names of one run may differ in
// more than their extension. Keep the returned name; it cannot be rebuilt later.
Platform::Lookup<std::wstring> MakeTabularLogFileName(const std::wstring& objectName, const std::wstring& extension) {
  const Platform::Lookup<std::wstring> folder = TemporaryDirectory();
  if (folder.IsFailed()) return folder;
  return Platform::Lookup<std::wstring>::Found(Platform::WorkFilePath(
      folder.Value(), Format(L"kvl_tabular_%s_%d.%s", objectName, Platform::TickCount32(), extension)));
}

}  // namespace Kelvarin
