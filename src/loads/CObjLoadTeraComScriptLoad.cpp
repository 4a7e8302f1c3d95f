// Script loads over Unix and Hadoop connections: the remote-execution program runs the load
// table's script on its host and writes a result log (return code, result text, further messages)
// that becomes the load's result.

#include "loads/CObjLoadTeraCom.h"
#include "metacom/AttributeOptions.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/ChildProgramArguments.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

constexpr std::int32_t kLoadTableObjectType = 8;
constexpr std::int32_t kRemoteEventLevel = 3;

}  // namespace

// Making comes first and refuses what it can before a file is written or a program started. The &&
// keeps a refused load from running, and the run object carries the file names and command from
// one step to the other.
bool CObjLoadTeraCom::UnixScriptLoad(std::int32_t key) {
  UnixScriptRun run;
  return MakeUnixScriptLoad(key, run) && RunUnixScriptLoad(run);
}

bool CObjLoadTeraCom::MakeUnixScriptLoad(std::int32_t key, UnixScriptRun& run) {
  structKvlObject object;
  object.objectKey = key;
  if (frame->metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    return FailStatement(frame->metaCom->LastStatement, frame->metaCom->LastErrorWithDiagnostic());
  }
  // One number is drawn for the whole run. It goes into the three file names and into the child
  // program's arguments: an object named SALES with sequence 42 gets SALES_42.sh, SALES_42.log and
  // SALES_42.err.
  const Platform::Lookup<std::int32_t> drawn = GetNextSequence();
  if (drawn.IsFailed()) return Fail(drawn.Failure());
  const std::int32_t sequence = drawn.Value();
  const std::wstring base = Platform::Format(L"%s_%d", object.name, sequence);
  // The job's work folder when the command line names one.
  const std::wstring& work =
      Platform::Trim(workDirectoryOverride).empty() ? frame->defaultWorkDirectory : workDirectoryOverride;
  const std::wstring shellFile = Platform::WorkFilePath(work, base + L".sh");
  run.logFile = Platform::WorkFilePath(work, base + L".log");
  run.errorFile = Platform::WorkFilePath(work, base + L".err");
  // Standard output goes to the log that RunUnixScriptLoad reads back as the result, and standard
  // error to its own file, so that stray messages cannot displace the return code on the log's
  // first line.
  run.command =
      Platform::QuoteForShell(frame->programDirectory + L"KvlOdl") + L" " +
      BuildChildProgramArguments(kLoadTableObjectType, key, object.name, L"Load", sequence, kRemoteEventLevel, true,
                                 std::nullopt, std::nullopt, std::nullopt, ChildProgramArgumentForm::LongOptions) +
      L" > " + Platform::QuoteForShell(run.logFile) + L" 2> " + Platform::QuoteForShell(run.errorFile);
  run.shellFile = {shellFile, run.command + L"\n", L"Unexpected system error when executing program KvlOdl\n"};
  run.start = {L"sh " + Platform::QuoteForShell(shellFile), {}, {}};
  // The script's text and the command that starts it are both judged here, while nothing has been
  // written yet.
  const std::optional<std::wstring> refusal = FirstRefusal({run.shellFile.Refusal(), run.start.Refusal()});
  return !refusal || Fail(*refusal);
}

bool CObjLoadTeraCom::RunUnixScriptLoad(const UnixScriptRun& run) {
  int error = 0;
  std::optional<std::int32_t> exitCode;
  const std::optional<std::wstring> unwritten = run.shellFile.Write();
  if (!unwritten) exitCode = run.start.Run(error);
  // Empty both when the shell file could not be written and when the start failed; only the first
  // has a text of its own. An exit code of any value goes on to the log, which decides the
  // outcome.
  if (!exitCode) {
    Report(4, unwritten.value_or(L"Unexpected system error when executing program KvlOdl"));
    frame->RememberMessage(run.command);
    return false;
  }

  // Failure is the starting point, so an absent or empty log ends as a failed load.
  std::int32_t status = kOutcomeFailure;
  std::int32_t kind = 4;
  Platform::TextFileReader log;
  const auto logOpened = log.Open(Platform::ToUtf8(run.logFile));
  if (logOpened.IsFound()) {
    std::wstring line;
    if (log.ReadLine(line, Platform::kLongestOutputLine)) {
      resultCode = ReadAttributeNumber(line);
      if (resultCode == 1) {
        // A first line of 1 is success, -2 and -3 keep the failure, and any other number, such as
        // -1, is a warning, for which the method still returns true.
        status = kOutcomeSuccess;
        kind = 1;
      } else if (resultCode != -2 && resultCode != -3) {
        status = kOutcomeWarning;
        kind = 3;
      }
      // The second line becomes the result text. Later lines are only reported, at the same level.
      if (log.ReadLine(line, Platform::kLongestOutputLine)) {
        resultText = line;
        Report(kind, line);
        while (log.ReadLine(line, Platform::kLongestOutputLine)) Report(kind, line);
      }
    }
  }
  // A log that could not be read whole gives no outcome.
  const std::wstring logUnread = logOpened.IsFailed() ? logOpened.Failure() : log.ReadFailure();
  // This overrides even a first line of 1, since the rest of the log is unknown.
  if (!logUnread.empty()) {
    status = kOutcomeFailure;
    resultCode = -3;
    resultText = Platform::UnreadFileText(run.logFile, logUnread);
    Report(4, resultText);
  }
  // The error file's lines are passed on for information and do not change the status.
  ReportUnread(Platform::ForEachOutputLine(run.errorFile, [this](const std::wstring& line) { Report(0, line); }),
               run.errorFile, 0);
  if (status != kOutcomeFailure) return true;
  Report(4, L"Load Failed");
  return false;
}

}  // namespace Kelvarin
