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

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

constexpr int kLongestTbuildText = 4000;

}  // namespace

bool CObjLoadTeraCom::TptLoad(FileLoadRun& run) {
  if (const auto missing = MissingProgram({L"tbuild", L"tlogview"}, L"This load needs")) return Fail(*missing);
  run.sequence = GetNextSequence();
  const std::wstring base = Format(L"kvl_%s_%d", run.object.name, run.sequence);
  const std::wstring controlScript = Platform::WorkFilePath(run.workDirectory, base + L".ctl");
  const std::wstring shellFile = Platform::WorkFilePath(run.workDirectory, base + L".sh");
  const std::wstring viewerFile = Platform::WorkFilePath(run.workDirectory, base + L"_2.sh");
  const std::wstring outputFile = Platform::WorkFilePath(run.workDirectory, base + L".aud");
  const std::wstring errorFile = Platform::WorkFilePath(run.workDirectory, base + L".err");
  const FoundDataFile& loaded = run.dataFiles.front();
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
  input.loadedFile = loaded.directory + loaded.name;
  input.columns = run.columns;
  if (const std::optional<std::wstring> refusal = LineBreakRefusal(TptScriptNames(input))) return Fail(*refusal);
  // The parameters file is read again for the script's own text; the data file stands as found.
  const std::wstring script =
      BuildTptJobScript(input).WithParameters(ReadLoadParameters(Platform::ToUtf8(run.parametersFile)));
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(controlScript), script); !written) {
    return Fail(L"An attempt to create the file " + controlScript + L" has failed!\n" + written.failure);
  }
  // Each value that may hold parameters is substituted alone, before it is quoted for the shell.
  auto substituted = [&](std::wstring text) {
    frame->metaCom->SubstituteParametersWithin(text, kLongestTbuildText);
    return text;
  };
  TptJobVariablesFile variables({{L"KVL_USER", frame->metaUserName}, {L"KVL_PWD", frame->metaPassword}});
  if (!variables.Written()) return Fail(variables.Failure());
  std::wstring command = L"tbuild -f " + QuoteForShell(controlScript) + L" -v " + QuoteForShell(variables.Path()) + L" ";
  if (!run.options.memorySize.empty()) command += L"-h " + QuoteForShell(substituted(run.options.memorySize)) + L" ";
  if (run.loadTableRead) {
    command += L"-j " + QuoteForShell(substituted(table.ljName.empty() ? run.object.name : table.ljName)) + L" ";
    if (!table.tbOptions.empty()) command += QuotedShellWords(substituted(table.tbOptions));
  } else {
    command += QuoteForShell(run.object.name);
  }
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(shellFile), command + L"\n"); !written) {
    return Fail(L"An attempt to create the file " + shellFile + L" has failed!\n" + written.failure);
  }
  int error = 0;
  const std::optional<std::int32_t> exitCode =
      RunSystemCommand(L"sh " + QuoteForShell(shellFile) + L" > " + QuoteForShell(outputFile) + L" 2> " +
                           QuoteForShell(errorFile),
                       {}, error, variables.Descriptors());
  variables.Remove();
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

  const std::wstring viewer =
      L"tlogview -l " + QuoteForShell(jobLog) + L" " + QuotedShellWords(owner->SubstituteParameters(table.tlOptions));
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(viewerFile), viewer + L"\n"); !written) {
    return Fail(L"An attempt to create the file " + viewerFile + L" has failed!\n" + written.failure);
  }
  const std::int32_t viewerCode = RunSystemCommand(L"sh " + QuoteForShell(viewerFile) + L" >> " +
                                                       QuoteForShell(outputFile) + L" 2>> " + QuoteForShell(errorFile),
                                                   {}, error)
                                      .value_or(-1);

  TptJobCounts counts;
  if (!Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) {
        if (viewerCode != 0 || run.options.logDetail) Report(0, line);
        ReadTptReportLine(line, counts);
      })) {
    Report(4, L"No return status");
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
