// The TPT loader of the file load: the job script run by tbuild, the job log read through
// tlogview for the row counts, and the check that every row sent arrived.

#include "loads/CObjLoadTeraCom.h"
#include "loads/TptJobScript.h"
#include "loads/TptJobVariablesFile.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "job_host/IBroWnd.h"
#include "scripts/CommandInterpreterProcess.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

// The longest text of tbuild's command line that the repository's parameters may make.
constexpr int kLongestTbuildText = 4000;

}  // namespace

bool CObjLoadTeraCom::MakeTptLoad(FileLoadRun& run) {
  run.sequence = GetNextSequence();
  LoaderRun& made = run.made;
  const std::wstring base = Format(L"kvl_%s_%d", run.object.name, run.sequence);
  made.controlScript = Platform::WorkFilePath(run.workDirectory, base + L".ctl");
  made.shellFile = Platform::WorkFilePath(run.workDirectory, base + L".sh");
  made.viewerFile = Platform::WorkFilePath(run.workDirectory, base + L"_2.sh");
  made.outputFile = Platform::WorkFilePath(run.workDirectory, base + L".aud");
  made.errorFile = Platform::WorkFilePath(run.workDirectory, base + L".err");
  // The job script names the data file: a stored name is known now, a pattern's file is found only
  // once the load runs.
  if (const std::optional<std::wstring> refusal = TptJobRefusal(run, NamedDataFile(run))) return Fail(*refusal);
  made.variables = std::make_unique<TptJobVariablesFile>(
      std::vector<std::pair<std::wstring, std::wstring>>{{L"KVL_USER", frame->metaUserName},
                                                         {L"KVL_PWD", frame->metaPassword}});
  if (!made.variables->Written()) return Fail(made.variables->Failure());
  made.start = {L"sh " + QuoteForShell(made.shellFile) + L" > " + QuoteForShell(made.outputFile) + L" 2> " +
                    QuoteForShell(made.errorFile),
                {},
                made.variables->Descriptors()};
  // tbuild's and tlogview's options take the parameters a trigger found once the load runs may
  // write: all else of them is judged here.
  const std::optional<MadeFile> shell = TbuildShellFile(run);
  if (!shell) return false;
  const std::optional<MadeFile> viewer = TptViewerFile(run, L"");
  if (!viewer) return false;
  const std::optional<std::wstring> refusal = FirstRefusal(
      {shell->Refusal(), made.start.Refusal(), viewer->Refusal(), CommandRefusal(TptViewerStart(run))});
  return !refusal || Fail(*refusal);
}

std::optional<std::wstring> CObjLoadTeraCom::TptJobRefusal(const FileLoadRun& run,
                                                           const std::wstring& loadedFile) const {
  return FirstRefusal({LineBreakRefusal(TptScriptNames(TptLoadInput(run, loadedFile))),
                       TptJobFile(run, loadedFile).Refusal()});
}

TptJobInput CObjLoadTeraCom::TptLoadInput(const FileLoadRun& run, const std::wstring& loadedFile) const {
  const structKvlLoadTable& table = run.loadTable;
  TptJobInput input;
  input.options = run.options;
  input.tableName = run.object.name;
  input.shortName = run.object.shortName;
  input.database = run.object.database;
  input.workDatabase = run.object.tempDatabase.empty() ? run.object.database : run.object.tempDatabase;
  input.tdpid = frame->dataWarehouseDatabase;
  input.fileDelimiter = table.fileDelimiter;
  input.fileHeaderLine = table.fileHeaderLine;
  input.fileParsed = table.fileParsed;
  input.fileFormat = table.fileFormat;
  input.loadedFile = loadedFile;
  input.columns = run.columns;
  return input;
}

MadeFile CObjLoadTeraCom::TptJobFile(const FileLoadRun& run, const std::wstring& loadedFile) const {
  // The parameters go into the script's own text; the data file stands as found.
  return MakeWorkFile(run.made.controlScript,
                      BuildTptJobScript(TptLoadInput(run, loadedFile)).WithParameters(run.parameters));
}

bool CObjLoadTeraCom::SubstituteTbuildText(std::wstring& text, std::wstring_view what) {
  // Substituted once: a parameter that cannot be read fails the load with its reason.
  std::wstring substituted = text;
  if (!SubstituteParameters(substituted)) return false;
  if (substituted.size() <= static_cast<std::size_t>(kLongestTbuildText)) {
    text = std::move(substituted);
    return true;
  }
  // Left as it stands, the text would reach tbuild with its parameters' tokens in place of them.
  return Fail(CKvlMetaCom::SubstitutionTooLongText(kLongestTbuildText) +
              Format(L" The %s would be %d characters long with the repository's parameters put in: nothing is loaded.",
                     std::wstring(what), static_cast<long long>(substituted.size())));
}

std::optional<MadeFile> CObjLoadTeraCom::TbuildShellFile(const FileLoadRun& run) {
  const structKvlLoadTable& table = run.loadTable;
  // Each value that may hold parameters is substituted alone, before it is quoted for the shell.
  std::wstring memorySize = run.options.memorySize;
  std::wstring jobName = table.ljName.empty() ? run.object.name : table.ljName;
  std::wstring options = table.tbOptions;
  if (!SubstituteTbuildText(memorySize, L"memory size (MEM_SIZE=)") ||
      (run.loadTableRead && (!SubstituteTbuildText(jobName, L"job name (LJNAME=)") ||
                             !SubstituteTbuildText(options, L"tbuild options (TBOPT=)")))) {
    return std::nullopt;
  }
  std::wstring command = L"tbuild -f " + QuoteForShell(run.made.controlScript) + L" -v " +
                         QuoteForShell(run.made.variables->Path()) + L" ";
  if (!memorySize.empty()) command += L"-h " + QuoteForShell(memorySize) + L" ";
  if (run.loadTableRead) {
    command += L"-j " + QuoteForShell(jobName) + L" ";
    if (!options.empty()) command += QuotedShellWords(options);
  } else {
    command += QuoteForShell(run.object.name);
  }
  return MakeWorkFile(run.made.shellFile, command + L"\n");
}

std::optional<MadeFile> CObjLoadTeraCom::TptViewerFile(const FileLoadRun& run, const std::wstring& jobLog) {
  std::wstring options = run.loadTable.tlOptions;
  if (!SubstituteParameters(options)) return std::nullopt;
  return MakeWorkFile(run.made.viewerFile,
                      L"tlogview -l " + QuoteForShell(jobLog) + L" " + QuotedShellWords(options) + L"\n");
}

std::wstring CObjLoadTeraCom::TptViewerStart(const FileLoadRun& run) {
  return L"sh " + QuoteForShell(run.made.viewerFile) + L" >> " + QuoteForShell(run.made.outputFile) + L" 2>> " +
         QuoteForShell(run.made.errorFile);
}

bool CObjLoadTeraCom::TptLoad(FileLoadRun& run) {
  if (const auto missing = MissingProgram({L"tbuild", L"tlogview"}, L"This load needs")) return Fail(*missing);
  const LoaderRun& made = run.made;
  const std::wstring& outputFile = made.outputFile;
  const std::wstring& errorFile = made.errorFile;
  const FoundDataFile& loaded = run.dataFiles.front();
  const std::wstring loadedFile = loaded.directory + loaded.name;
  if (const std::optional<std::wstring> refusal = TptJobRefusal(run, loadedFile)) return Fail(*refusal);
  const std::optional<MadeFile> shell = TbuildShellFile(run);
  if (!shell) return false;
  for (const MadeFile& file : {TptJobFile(run, loadedFile), *shell}) {
    if (const std::optional<std::wstring> failure = file.Write()) return Fail(*failure);
  }
  int error = 0;
  const std::optional<std::int32_t> exitCode = made.start.Run(error);
  made.variables->Remove();
  if (!exitCode) {
    frame->LastStatement().clear();
    return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  const UtilityOutcome outcome = MapUtilityExitCode(*exitCode, L"TPT");
  resultCode = outcome.resultCode;
  resultText = outcome.text;
  MoveFailedLoadFiles(run, *exitCode);

  // tbuild's and tlogview's output is read a line at a time, once for each use: it grows with the
  // job's rows.
  std::wstring jobLog = FindTptJobLog(errorFile);
  if (jobLog.empty()) jobLog = FindTptJobLog(outputFile);
  if (jobLog.empty()) {
    Report(4, L"No TPT error log file");
    Platform::ForEachOutputLine(errorFile, [this](const std::wstring& line) { Report(4, line); });
    return true;
  }

  const std::optional<MadeFile> viewer = TptViewerFile(run, jobLog);
  if (!viewer) return false;
  if (const std::optional<std::wstring> failure = viewer->Write()) return Fail(*failure);
  const std::optional<std::int32_t> viewed = RunSystemCommand(TptViewerStart(run), {}, error);
  const std::int32_t viewerCode = viewed.value_or(-1);

  TptJobCounts counts;
  if (!Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) {
        if (viewerCode != 0 || run.options.logDetail) Report(0, line);
        ReadTptReportLine(line, counts);
      })) {
    Report(4, L"No return status");
  } else if (viewerCode != 0) {
    // The counts are tlogview's: without them no count is known, nor whether every row sent arrived.
    if (run.options.failIncompleteLoad) {
      resultCode = -3;
    } else if (resultCode == 1) {
      resultCode = -1;
    }
    resultText += L" The row counts could not be read: " +
                  (viewed ? Format(L"tlogview ended with return code %d.", viewerCode)
                          : Format(L"tlogview could not be started (Errno %d).", error));
  } else {
    rowsRead = counts.rowsSent;
    rowsInserted = counts.rowsInserted;
    rowsUpdated = counts.rowsUpdated;
    rowsDeleted = counts.rowsDeleted;
    if (rowsRead > rowsInserted + rowsUpdated + rowsDeleted + (counts.oldExecutor ? 1 : 0)) {
      if (run.options.failIncompleteLoad) {
        resultCode = -3;
        Platform::ForEachOutputLine(outputFile, [this](const std::wstring& line) { Report(0, line); });
      } else if (resultCode == 1) {
        resultCode = -1;
      }
      resultText += L"Not all rows loaded.";
    }
    resultText += Format(L" %d rows sent.", rowsRead) + Format(L" %d rows inserted.", rowsInserted);
    if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
    if (rowsDeleted > 0) resultText += Format(L" %d rows deleted.", rowsDeleted);
  }
  Platform::ForEachOutputLine(errorFile, [this](const std::wstring& line) {
    if (line.find(kTptJobLogMarker) == std::wstring::npos) Report(1, line);
  });
  return true;
}

}  // namespace Kelvarin
