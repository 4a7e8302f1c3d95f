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

// Prepares all that can be settled before the load runs: file names, job variables, start command
// and refusals. TptLoad relies on the result, above all on the job variables file, which it uses
// without checking that it exists.
bool CObjLoadTeraCom::MakeTptLoad(FileLoadRun& run) {
  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  run.sequence = sequence.Value();
  LoaderRun& made = run.made;
  // Object SALES with sequence 42 gives kvl_SALES_42.ctl for the job script, .sh for tbuild's
  // start, _2.sh for tlogview's, and .aud and .err for what both programs print.
  const std::wstring base = Format(L"kvl_%s_%d", run.object.name, run.sequence);
  made.controlScript = Platform::WorkFilePath(run.workDirectory, base + L".ctl");
  made.shellFile = Platform::WorkFilePath(run.workDirectory, base + L".sh");
  made.viewerFile = Platform::WorkFilePath(run.workDirectory, base + L"_2.sh");
  made.outputFile = Platform::WorkFilePath(run.workDirectory, base + L".aud");
  made.errorFile = Platform::WorkFilePath(run.workDirectory, base + L".err");
  // The job script names the data file: a stored name is known now, a pattern's file is found only
  // once the load runs.
  if (const std::optional<std::wstring> refusal = TptJobRefusal(run, NamedDataFile(run))) return Fail(*refusal);
  // The user and password go into this file, not onto tbuild's command line. The run owns it,
  // because the start command holds its descriptors and the shell file its path until tbuild has
  // ended.
  made.variables = std::make_unique<TptJobVariablesFile>(
      std::vector<std::pair<std::wstring, std::wstring>>{{L"KVL_USER", frame->metaUserName},
                                                         {L"KVL_PWD", frame->metaPassword}});
  if (!made.variables->Written()) return Fail(made.variables->Failure());
  // The single > starts both files afresh for tbuild; TptViewerStart appends to them afterwards.
  made.start = {L"sh " + QuoteForShell(made.shellFile) + L" > " + QuoteForShell(made.outputFile) + L" 2> " +
                    QuoteForShell(made.errorFile),
                {},
                made.variables->Descriptors()};
  // tbuild's and tlogview's options take the parameters a trigger found once the load runs may
  // write: all else of them is judged here.
  if (!SubstituteFileTbuildValues(run)) return false;
  // The viewer script is judged with an empty job log name, as that name is known only from
  // tbuild's output. Nothing judged here is written yet.
  const std::optional<std::wstring> refusal =
      FirstRefusal({TbuildShellFile(run).Refusal(), made.start.Refusal(), TptViewerFile(run, L"").Refusal(),
                    CommandRefusal(TptViewerStart(run))});
  return !refusal || Fail(*refusal);
}

// Asked twice: by MakeTptLoad with the name known beforehand, and by TptLoad with the path of the
// file found. Names are checked for line breaks first, then the whole script text is judged.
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
  // Without a temporary database the job's work tables go into the load table's own database.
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
  // Works on the copy, so the caller's text is unchanged whenever this method fails.
  if (!SubstituteParameters(substituted)) return false;
  // The limit is inclusive and applies to the text after substitution: 4000 characters pass, 4001
  // fail the load.
  if (substituted.size() <= static_cast<std::size_t>(kLongestTbuildText)) {
    text = std::move(substituted);
    return true;
  }
  // Left as it stands, the text would reach tbuild with its parameters' tokens in place of them.
  return Fail(CKvlMetaCom::SubstitutionTooLongText(kLongestTbuildText) +
              Format(L" The %s would be %d characters long with the repository's parameters put in: nothing is loaded.",
                     std::wstring(what), static_cast<long long>(substituted.size())));
}

bool CObjLoadTeraCom::SubstituteTbuildValues(const std::wstring& memorySize, const structKvlLoadTable& table,
                                             const std::wstring& defaultJobName, bool loadTableRead,
                                             TbuildValues& values) {
  // All four values are taken again from their stored texts. The file load calls this once when it
  // is made and once when it runs, and the second call must start from the parameter tokens, not
  // from values already put in.
  values = {memorySize, table.ljName.empty() ? defaultJobName : table.ljName, table.tbOptions, table.tlOptions};
  // The first failure stops the chain with its reason. Job name and tbuild options are skipped
  // when the load table's row was not read, because TbuildCommand does not use them then.
  return SubstituteTbuildText(values.memorySize, L"memory size (MEM_SIZE=)") &&
         (!loadTableRead || (SubstituteTbuildText(values.jobName, L"job name (LJNAME=)") &&
                             SubstituteTbuildText(values.options, L"tbuild options (TBOPT=)"))) &&
         SubstituteTbuildText(values.viewerOptions, L"tlogview options (TLOPT=)");
}

std::wstring CObjLoadTeraCom::TbuildCommand(const std::wstring& script, const std::wstring& variablesFile,
                                            const TbuildValues& values, bool loadTableRead,
                                            const std::wstring& unreadJobName) {
  // The trailing blank lets the next option or a caller's redirection follow directly. With memory
  // size 64M and job name SALES, the options come in the order -f, -v, -h 64M, -j SALES.
  std::wstring command = L"tbuild -f " + QuoteForShell(script) + L" -v " + QuoteForShell(variablesFile) + L" ";
  if (!values.memorySize.empty()) command += L"-h " + QuoteForShell(values.memorySize) + L" ";
  if (loadTableRead) {
    command += L"-j " + QuoteForShell(values.jobName) + L" ";
    // The options are one stored text holding several words, so they are quoted word by word;
    // quoted whole they would reach tbuild as a single argument.
    if (!values.options.empty()) command += QuotedShellWords(values.options);
  } else if (!unreadJobName.empty()) {
    // Without the load table's row the name is passed as a bare argument, without -j. An empty
    // name adds nothing.
    command += QuoteForShell(unreadJobName);
  }
  return command;
}

bool CObjLoadTeraCom::SubstituteFileTbuildValues(FileLoadRun& run) {
  return SubstituteTbuildValues(run.options.memorySize, run.loadTable, run.object.name, run.loadTableRead,
                                run.made.tbuild);
}

MadeFile CObjLoadTeraCom::TbuildShellFile(const FileLoadRun& run) {
  // Needs the job variables file to exist and the tbuild values to be substituted, as both go into
  // the command.
  return MakeWorkFile(run.made.shellFile, TbuildCommand(run.made.controlScript, run.made.variables->Path(),
                                                        run.made.tbuild, run.loadTableRead, run.object.name) +
                                              L"\n");
}

MadeFile CObjLoadTeraCom::TptViewerFile(const FileLoadRun& run, const std::wstring& jobLog) {
  return MakeWorkFile(run.made.viewerFile,
                      L"tlogview -l " + QuoteForShell(jobLog) + L" " + QuotedShellWords(run.made.tbuild.viewerOptions) +
                          L"\n");
}

std::wstring CObjLoadTeraCom::TptViewerStart(const FileLoadRun& run) {
  // Appending keeps tbuild's own output in front of the report, so TptLoad can read both from one
  // file.
  return L"sh " + QuoteForShell(run.made.viewerFile) + L" >> " + QuoteForShell(run.made.outputFile) + L" 2>> " +
         QuoteForShell(run.made.errorFile);
}

// True means the job was run and its outcome stands in resultCode and resultText, which may still
// tell of a failed load. False is returned when a step before or between the programs could not be
// done.
bool CObjLoadTeraCom::TptLoad(FileLoadRun& run) {
  if (const auto missing = MissingProgram({L"tbuild", L"tlogview"}, L"This load needs")) return Fail(*missing);
  const LoaderRun& made = run.made;
  const std::wstring& outputFile = made.outputFile;
  const std::wstring& errorFile = made.errorFile;
  // Needs at least one found data file; the first one is what the job script names.
  const FoundDataFile& loaded = run.dataFiles.front();
  const std::wstring loadedFile = loaded.directory + loaded.name;
  if (const std::optional<std::wstring> refusal = TptJobRefusal(run, loadedFile)) return Fail(*refusal);
  // Repeated because a trigger may have written the parameters since the load was made. It must
  // come before TbuildShellFile, which builds its command from these values.
  if (!SubstituteFileTbuildValues(run)) return false;
  // The viewer's script is not among these, as the job log it names does not exist yet.
  for (const MadeFile& file : {TptJobFile(run, loadedFile), TbuildShellFile(run)}) {
    if (const std::optional<std::wstring> failure = file.Write()) return Fail(*failure);
  }
  int error = 0;
  const std::optional<std::int32_t> exitCode = made.start.Run(error);
  // Removed before the start is checked, so the password file goes even when tbuild could not be
  // started.
  made.variables->Remove();
  if (!exitCode) {
    frame->LastStatement().clear();
    return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  // The exit code gives the first verdict; the row counts below can still change it.
  const UtilityOutcome outcome = MapUtilityExitCode(*exitCode, L"TPT");
  resultCode = outcome.resultCode;
  resultText = outcome.text;
  MoveFailedLoadFiles(run, *exitCode);

  // tbuild's and tlogview's output is read a line at a time, once for each use: it grows with the
  // job's rows.
  auto jobLog = FindTptJobLog(errorFile);
  // Standard output is searched only when the error file holds no job log name. A search that
  // failed is not repeated there but reported with its reason.
  if (jobLog.IsAbsent()) jobLog = FindTptJobLog(outputFile);
  if (!jobLog.IsFound()) {
    Report(4, jobLog.IsAbsent() ? L"No TPT error log file" : jobLog.Failure());
    ReportUnread(Platform::ForEachOutputLine(errorFile, [this](const std::wstring& line) { Report(4, line); }),
                 errorFile, 4);
    // Without a job log there are no counts to compare, so the result stays as the exit code gave
    // it.
    return true;
  }

  if (const std::optional<std::wstring> failure = TptViewerFile(run, jobLog.Value()).Write()) return Fail(*failure);
  const std::optional<std::int32_t> viewed = RunSystemCommand(TptViewerStart(run), {}, error);
  // A viewer that could not be started counts as -1, so one test for nonzero covers both kinds of
  // failure below.
  const std::int32_t viewerCode = viewed.value_or(-1);

  TptJobCounts counts;
  // One pass serves two uses: each line is searched for counts, and is also reported when tlogview
  // failed or detailed logging is on.
  const auto report = Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) {
    if (viewerCode != 0 || run.options.logDetail) Report(0, line);
    ReadTptReportLine(line, counts);
  });
  if (report.IsAbsent()) {
    Report(4, L"No return status");
  } else if (report.IsFailed()) {
    TellCountsUnread(Platform::UnreadFileText(outputFile, report.Failure()), run.options.failIncompleteLoad);
  } else if (viewerCode != 0) {
    // The counts are tlogview's: without them no count is known, nor whether every row sent arrived.
    TellCountsUnread(viewed ? Format(L"tlogview ended with return code %d.", viewerCode)
                            : Format(L"tlogview could not be started (Errno %d).", error),
                     run.options.failIncompleteLoad);
  } else {
    rowsRead = counts.rowsSent;
    rowsInserted = counts.rowsInserted;
    rowsUpdated = counts.rowsUpdated;
    rowsDeleted = counts.rowsDeleted;
    // With 1000 rows sent, 990 inserted and 5 updated, 1000 is more than 995 and the load is
    // incomplete. The older executor is allowed a difference of one row, so 1000 sent and 999
    // arrived passes for it.
    if (rowsRead > rowsInserted + rowsUpdated + rowsDeleted + (counts.oldExecutor ? 1 : 0)) {
      // With the option set, a shortfall fails the load and puts the whole output into the
      // messages. Otherwise only a clean 1 drops to -1, so a worse code from tbuild is kept.
      if (run.options.failIncompleteLoad) {
        resultCode = -3;
        ReportUnread(Platform::ForEachOutputLine(outputFile, [this](const std::wstring& line) { Report(0, line); }),
                     outputFile, 0);
      } else if (resultCode == 1) {
        resultCode = -1;
      }
      resultText += L"Not all rows loaded.";
    }
    // Sent and inserted rows are told even when 0, updated and deleted ones only when there are
    // some.
    resultText += Format(L" %d rows sent.", rowsRead) + Format(L" %d rows inserted.", rowsInserted);
    if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
    if (rowsDeleted > 0) resultText += Format(L" %d rows deleted.", rowsDeleted);
  }
  ReportUnread(Platform::ForEachOutputLine(errorFile,
                                           [this](const std::wstring& line) {
                                             // Lines with the job log marker served to find the
                                             // log and are left out of the messages.
                                             if (line.find(kTptJobLogMarker) == std::wstring::npos) Report(1, line);
                                           }),
               errorFile, 1);
  return true;
}

}  // namespace Kelvarin
