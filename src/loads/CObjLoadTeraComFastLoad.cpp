// The FastLoad and MultiLoad loaders of the file load, and the copy of a loader utility's output
// into the repository's error log through bteq.

#include "loads/CObjLoadTeraCom.h"
#include "loads/FastLoadScript.h"
#include "loads/MultiLoadScript.h"
#include "loads/UtilityLogCopy.h"
#include "loads/UtilityLogon.h"
#include "metacom/AttributeOptions.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "scripts/CommandInterpreterProcess.h"
#include "scripts/MadeWork.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::QuoteForShell;

// The number after `marker` in an output line, with "=" and ":" left out.
std::int32_t CountAfter(const std::wstring& line, std::size_t at, std::size_t markerLength) {
  std::wstring rest;
  for (wchar_t c : line.substr(at + markerLength)) {
    if (c != L':' && c != L'=') rest.push_back(c);
  }
  return ReadAttributeNumber(Platform::Trim(rest));
}

}  // namespace

Platform::Lookup<Platform::Present> CObjLoadTeraCom::AddLoadLogCounts(const std::wstring& logFile) {
  return Platform::ForEachOutputLine(logFile, [this](const std::wstring& line) {
    if (std::size_t at = line.find(L"Total Inserts Applied"); at != std::wstring::npos) {
      rowsInserted += CountAfter(line, at, 21);
    } else if (std::size_t inserts = line.find(L"Inserts:"); inserts != std::wstring::npos) {
      rowsInserted += CountAfter(line, inserts, 8);
    }
    if (std::size_t at = line.find(L"Updates:"); at != std::wstring::npos) {
      rowsUpdated += ReadAttributeNumber(Platform::Trim(line.substr(at + 8)));
    }
  });
}

void CObjLoadTeraCom::TellCountsUnread(const std::wstring& why, bool failIncompleteLoad) {
  if (failIncompleteLoad) {
    resultCode = -3;
  } else if (resultCode == 1) {
    resultCode = -1;
  }
  resultText += L" The row counts could not be read: " + why;
}

void CObjLoadTeraCom::ReportUnread(const Platform::Lookup<Platform::Present>& read, const std::wstring& file,
                                   std::int32_t kind) {
  if (read.IsFailed()) Report(kind, Platform::UnreadFileText(file, read.Failure()));
}

bool CObjLoadTeraCom::FastLoad(FileLoadRun& run) { return LoaderUtilityLoad(run, false); }
bool CObjLoadTeraCom::MultiLoad(FileLoadRun& run) { return LoaderUtilityLoad(run, true); }

bool CObjLoadTeraCom::MakeLoaderUtilityLoad(FileLoadRun& run, bool multiLoad) {
  const Platform::Lookup<std::int32_t> sequence = GetNextSequence();
  if (sequence.IsFailed()) return Fail(sequence.Failure());
  run.sequence = sequence.Value();
  LoaderRun& made = run.made;
  // The name and the number apart, so that no two loads' work files share a name.
  const std::wstring base = Format(L"kvl_%s_%d", run.object.name, run.sequence);
  made.controlScript = Platform::WorkFilePath(run.workDirectory, base + L".ctl");
  const std::wstring shellFile = Platform::WorkFilePath(run.workDirectory, base + L".sh");
  made.outputFile = Platform::WorkFilePath(run.workDirectory, base + L".aud");
  made.errorFile = Platform::WorkFilePath(run.workDirectory, base + L".err");
  // The script names the data file: a stored name is known now, a pattern's file is found only once
  // the load runs, and all the rest of the script is judged here.
  if (const std::optional<std::wstring> refusal = LoaderScriptRefusal(run, multiLoad, NamedDataFile(run))) {
    return Fail(*refusal);
  }
  made.shell = MakeWorkFile(shellFile, LoaderShellLine(multiLoad ? L"mload -b" : L"fastload",
                                                       frame->dataWarehouseDatabase, made.controlScript,
                                                       run.options.characterSet, made.outputFile, made.errorFile));
  made.start = CredentialsRun(shellFile, frame->metaUserName, frame->metaPassword);
  const std::optional<std::wstring> refusal = FirstRefusal({made.shell.Refusal(), made.start.Refusal()});
  return !refusal || Fail(*refusal);
}

std::optional<std::wstring> CObjLoadTeraCom::LoaderScriptRefusal(const FileLoadRun& run, bool multiLoad,
                                                                 const std::wstring& loadedFile) {
  // The script names the data file up to a ";" and one statement a line: a file name (often chosen
  // by whoever drops the file) holding either would end the name and add statements.
  if (loadedFile.find_first_of(L";\r\n") != std::wstring::npos) {
    return L"The load file " + loadedFile + L" cannot be loaded: its name holds a semicolon or a line break.";
  }
  return FirstRefusal({LineBreakRefusal(LoaderScriptNames(LoaderScriptInput(run, loadedFile), multiLoad)),
                       LoaderScriptFile(run, multiLoad, loadedFile).Refusal()});
}

FastLoadScriptInput CObjLoadTeraCom::LoaderScriptInput(const FileLoadRun& run, const std::wstring& loadedFile) {
  FastLoadScriptInput input;
  input.options = run.options.options;
  input.workDatabase = run.object.tempDatabase.empty() ? run.object.database : run.object.tempDatabase;
  input.shortName = run.object.shortName;
  input.database = run.object.database;
  input.tableName = run.object.name;
  input.fileDelimiter = run.loadTable.fileDelimiter;
  input.fileHeaderLine = run.loadTable.fileHeaderLine;
  input.fileParsed = run.loadTable.fileParsed;
  input.loadedFile = loadedFile;
  input.columns = run.columns;
  return input;
}

MadeFile CObjLoadTeraCom::LoaderScriptFile(const FileLoadRun& run, bool multiLoad, const std::wstring& loadedFile) {
  const FastLoadScriptInput input = LoaderScriptInput(run, loadedFile);
  // The parameters go into the script's own text; the data file stands as found.
  return MakeWorkFile(run.made.controlScript,
                      (multiLoad ? BuildMultiLoadControlScript(input) : BuildFastLoadControlScript(input))
                          .WithParameters(run.parameters));
}

bool CObjLoadTeraCom::LoaderUtilityLoad(FileLoadRun& run, bool multiLoad) {
  if (const auto missing = MissingProgram({multiLoad ? L"mload" : L"fastload"}, L"This load needs")) {
    return Fail(*missing);
  }
  const LoaderRun& made = run.made;
  const std::wstring& outputFile = made.outputFile;
  const std::wstring& errorFile = made.errorFile;
  const FoundDataFile& loaded = run.dataFiles.front();
  const std::wstring loadedFile = loaded.directory + loaded.name;
  if (const std::optional<std::wstring> refusal = LoaderScriptRefusal(run, multiLoad, loadedFile)) {
    return Fail(*refusal);
  }
  for (const MadeFile& file : {LoaderScriptFile(run, multiLoad, loadedFile), made.shell}) {
    if (const std::optional<std::wstring> failure = file.Write()) return Fail(*failure);
  }

  int error = 0;
  const std::optional<std::int32_t> exitCode = made.start.Run(error);
  if (!exitCode) {
    frame->LastStatement().clear();
    return Fail(Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }

  const auto outputRead = AddLoadLogCounts(outputFile);
  const UtilityOutcome outcome = MapUtilityExitCode(*exitCode, multiLoad ? L"multiload" : L"fastload");
  resultCode = outcome.resultCode;
  resultText = outcome.text;
  if (outputRead.IsFailed()) {
    TellCountsUnread(Platform::UnreadFileText(outputFile, outputRead.Failure()), run.options.failIncompleteLoad);
  } else if (*exitCode >= 0 && *exitCode <= 4) {
    if (rowsInserted > 0) resultText += Format(L" %d rows inserted.", rowsInserted);
    if (rowsUpdated > 0) resultText += Format(L" %d rows updated.", rowsUpdated);
  }

  MoveFailedLoadFiles(run, *exitCode);

  if (!outputRead.IsAbsent()) {
    if ((*exitCode != 0 || run.options.logDetail) &&
        !CopyUtilityLog(outputFile, multiLoad ? auditTaskKey : taskKey, workDirectoryOverride)) {
      return false;
    }
  } else {
    Report(4, L"No return status");
  }
  // MultiLoad's error output is a warning, FastLoad's information.
  const std::int32_t errorKind = multiLoad ? 3 : 1;
  ReportUnread(Platform::ForEachOutputLine(errorFile, [&](const std::wstring& line) { Report(errorKind, line); }),
               errorFile, errorKind);
  return true;
}

void CObjLoadTeraCom::MoveFailedLoadFiles(const FileLoadRun& run, std::int32_t exitCode) {
  if (exitCode < 8 || run.loadTable.filePathRename.empty() || run.dataErrorDirectory.empty()) return;
  const FoundDataFile& loaded = run.dataFiles.front();
  if (loaded.found) MoveReported(loaded.directory + loaded.name, run.dataErrorDirectory + loaded.name, false);
  if (!run.loadTable.triggerPathRename.empty() && run.triggerFound) {
    MoveReported(run.loadTable.triggerPath + run.triggerActualName, run.dataErrorDirectory + run.triggerActualName,
                 false);
  }
}

bool CObjLoadTeraCom::CopyUtilityLog(const std::wstring& outputFile, std::int32_t firstNumber,
                                     const std::wstring& folder) {
  // The logon line piped into bteq names the system and carries the user and password between
  // double quotes (a script load's log reaches here unchecked).
  if (auto refusal = WarehouseLogonRefusal(*frame, metaUserName, metaPassword, LogonCredentialQuoting::DotCommand)) {
    return Fail(*refusal);
  }
  const std::wstring base = Format(L"kvld_%d_%d", firstNumber, jobSequence);
  const std::wstring sqlFile = Platform::WorkFilePath(folder, base + L".sql");
  const std::wstring shellFile = Platform::WorkFilePath(folder, base + L".sh");
  const std::wstring errorFile = Platform::WorkFilePath(folder, base + L".err");
  const std::wstring logFile = Platform::WorkFilePath(folder, base + L".log");
  // Written as the output is read, a line at a time.
  LogCopySql sql({frame->metaDatabasePrefix, jobSequence, jobName, taskName, auditTaskKey, auditJobKey});
  Platform::TextFileWriter writer(Platform::ToUtf8(sqlFile), Platform::TextFileWriter::Mode::Create);
  const bool opened = writer.IsOpen();
  std::optional<std::wstring> unread;
  if (opened) {
    const auto read =
        Platform::ForEachOutputLine(outputFile, [&](const std::wstring& line) { writer.Write(sql.Add(line)); });
    if (read.IsFailed()) unread = Platform::UnreadFileText(outputFile, read.Failure());
    writer.Write(sql.Finish());
  }
  if (!opened || !writer.Close()) {
    return Fail(L"Bteq Load failed! Unable to create SQL file " + sqlFile + L". Cannot continue.\n" + writer.Failure());
  }
  // What was read is copied; the rest is said to be missing.
  if (unread) Report(3, L"The copy of the utility's output into the error log may be incomplete: " + *unread);
  if (sql.Lines() == 0) return true;
  if (const auto missing = MissingProgram({L"bteq"}, L"The copy of the utility's output needs")) return Fail(*missing);
  // The shell ends as bteq ended, so that a copy that failed is told.
  const std::wstring shell = L"(" + UtilityLogonPrintf(L".Logon", frame->dataWarehouseDatabase) +
                             L" && printf '%s\\n' " + QuoteForShell(L".run file " + sqlFile) + L") | bteq > " +
                             QuoteForShell(logFile) + L" 2>&1\nstatus=$?\necho $status > " + QuoteForShell(errorFile) +
                             L"\nexit $status\n";
  if (const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(shellFile), shell); !written) {
    return Fail(L"Bteq Load failed! Unable to create batch file to issue SQL commands. Cannot continue.\n" +
                written.failure);
  }
  int error = 0;
  const std::optional<std::int32_t> exitCode = RunWithCredentials(shellFile, metaUserName, metaPassword, error);
  if (!exitCode) {
    return Fail(L"Bteq Load failed! Unexpected failure when issuing the following DOS batch file command.");
  }
  // The load's own outcome stands; its output may be missing from the error log, and is still in its file.
  if (*exitCode != 0) {
    Report(3, Format(L"The copy of the utility's output into the error log may be incomplete: bteq ended with return "
                     L"code %d (its own output is in %s). The utility's output is in %s.",
                     *exitCode, logFile, outputFile));
  }
  return true;
}

}  // namespace Kelvarin
