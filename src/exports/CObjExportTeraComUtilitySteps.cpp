// The steps the file exports run by a Teradata utility share: the work directory read, the shell
// files run with the warehouse credentials in the child's environment, the compress and trigger
// steps, and the tools' output copied into the log.

#include "exports/CObjExportTeraCom.h"
#include "exports/FastExportScript.h"
#include "loads/UtilityLogon.h"
#include "metacom/KvlMetaCom.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "job_host/CMainFrameShared.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {

using Platform::QuoteForShell;

// Carries a file export from its repository settings to the log, one step at a time. A step that
// cannot go on records the reason through Fail or FailStatement and returns false or an empty
// optional, so the caller only has to stop. Each command line is written to files.shell and run
// from there, which means the steps share that file and must run one after another. The export's
// own run comes first, the compress and trigger steps append to the same output and error files,
// and CopyUtilityOutput reads both at the end.
bool CObjExportTeraCom::ReadFailed(const RepositoryRead& read, RepositoryRead::Outcome outcome,
                                   const std::wstring& query, const wchar_t* executeFailure,
                                   const wchar_t* fetchFailure) {
  // True means the read failed, the reverse of WriteWorkFile and the step methods, so callers
  // return their own failure value on it.
  if (outcome == RepositoryRead::Outcome::Done) return false;
  FailStatement(query, (outcome == RepositoryRead::Outcome::ExecuteFailed ? executeFailure : fetchFailure) +
                           read.Diagnostic().message);
  return true;
}

bool CObjExportTeraCom::FailSourceLookup(bool lookupFailed) {
  const std::wstring text = L"Cannot find source object information!\n";
  // An object that is merely missing has no failed statement to show; only a lookup that broke
  // down records its statement and diagnostic.
  if (!lookupFailed) return Fail(text);
  return FailStatement(frame->metaCom->LastStatement, text + frame->metaCom->LastErrorWithDiagnostic());
}

std::optional<std::wstring> CObjExportTeraCom::ReadWorkDirectory(const std::wstring& query,
                                                                  const wchar_t* executeFailure,
                                                                  const wchar_t* fetchFailure, const wchar_t* missing) {
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  const std::size_t folder = read.BindText(256);
  const RepositoryRead::Outcome outcome = read.Run(query);
  if (ReadFailed(read, outcome, query, executeFailure, fetchFailure)) return std::nullopt;
  // The row is required even when an override is set, so an unknown connection fails in either
  // case.
  if (read.RowCount() == 0) {
    Fail(missing);
    return std::nullopt;
  }
  // An override of blanks counts as none: "   " falls back to the stored folder, while " /tmp/w "
  // gives "/tmp/w". The stored folder is returned untrimmed and may be empty, which the caller has
  // to check.
  const std::wstring given = Platform::Trim(workDirectoryOverride);
  return given.empty() ? read.Text(folder) : given;
}

// Binds by position, so the query must select its columns in exactly the order of the fields list:
// 19 columns, or 21 with routineAndShortName, where the routine follows the format and the short
// name comes last.
std::optional<CObjExportTeraCom::ExportFileRow> CObjExportTeraCom::ReadExportFileRow(
    const std::wstring& query, bool routineAndShortName, const wchar_t* executeFailure, const wchar_t* fetchFailure,
    const wchar_t* missing) {
  ExportFileRow row;
  // Sized before the addresses of its elements go into fields; growing it later could move the
  // elements and leave those pointers dangling. Callers also index it without checking its size.
  row.triggerValues.resize(3);
  // Each field with the size of its buffer, in select-list order.
  std::vector<std::pair<std::wstring*, std::size_t>> fields = {
      {&row.fileName, 256},         {&row.filePath, 1024}, {&row.triggerName, 256}, {&row.triggerPath, 1024},
      {&row.triggerDelimiter, 10}, {&row.options, 4000},  {&row.format, 64}};
  if (routineAndShortName) fields.emplace_back(&row.routine, 64);
  for (std::wstring& value : row.triggerValues) fields.emplace_back(&value, 1024);
  fields.insert(fields.end(), {{&row.compressIndicator, 1},
                               {&row.compressName, 256},
                               {&row.compressPath, 1024},
                               {&row.compressArguments, 1024},
                               {&row.fileDelimiter, 10},
                               {&row.headerIndicator, 1},
                               {&row.enclosure, 12},
                               {&row.exportName, 64},
                               {&row.condition, 4000}});
  if (routineAndShortName) fields.emplace_back(&row.shortName, 64);

  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  std::vector<std::size_t> columns;
  // The columns are bound before the query runs, and the returned indexes are kept in step with
  // fields, so columns[i] belongs to fields[i] in the copy below.
  for (const auto& field : fields) columns.push_back(read.BindText(field.second));
  const RepositoryRead::Outcome outcome = read.Run(query);
  if (ReadFailed(read, outcome, query, executeFailure, fetchFailure)) return std::nullopt;
  if (read.RowCount() == 0) {
    Fail(missing);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i].first = read.Text(columns[i]);
  return row;
}

bool CObjExportTeraCom::WriteWorkFile(const ExportWorkFiles& files, const std::wstring& path,
                                      const std::wstring& text) {
  const Platform::FileWritten written = Platform::WriteTextFile(Platform::ToUtf8(path), text);
  if (written) return true;
  // With an end of "\nhas failed!" the message reads: An attempt to create the file, the path, has
  // failed!, and the system's reason, each on its own line.
  return Fail(L"An attempt to create the file\n" + path + files.createFailedEnd + L"\n" + written.failure);
}

// Empty when the program is missing, the shell file cannot be written or the command cannot be
// issued. A nonzero exit code is still a value, and judging it is left to the caller.
std::optional<std::int32_t> CObjExportTeraCom::RunExportShell(const ExportWorkFiles& files, const std::wstring& line,
                                                              std::wstring_view program,
                                                              const std::vector<int>& descriptors) {
  if (const auto missing = MissingProgram({program}, L"This export needs")) {
    Fail(*missing);
    return std::nullopt;
  }
  if (!WriteWorkFile(files, files.shell, line + L"\n")) return std::nullopt;
  int error = 0;
  const std::optional<std::int32_t> exitCode =
      RunWithCredentials(files.shell, frame->metaUserName, frame->metaPassword, error, descriptors);
  if (!exitCode) {
    // Cleared so that this failure is not shown with a statement left over from an earlier step.
    frame->LastStatement().clear();
    Fail(Platform::Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  return exitCode;
}

// Feeds the utility the logon line and then the script through one pipe, so the logon need not
// stand in the script file. The && holds the script back if the logon line cannot be printed. With
// append and bteq the line ends, quoting aside, as: | bteq >> output 2>> errors. A pipeline's exit
// status is that of its last command, here the utility.
std::wstring CObjExportTeraCom::UtilityShellLine(const ExportWorkFiles& files, const std::wstring& script,
                                                 const std::wstring& utility, bool append) const {
  const std::wstring redirect = append ? L">> " : L"> ";
  return L"(" + UtilityLogonPrintf(L".LOGON", frame->dataWarehouseDatabase) + L" && cat " + QuoteForShell(script) +
         L") | " + utility + L" " + redirect + QuoteForShell(files.output) + L" 2" + redirect +
         QuoteForShell(files.errors);
}

bool CObjExportTeraCom::RunCompressStep(const ExportWorkFiles& files, const std::wstring& path,
                                        const std::wstring& name, const std::wstring& arguments) {
  // Empty arguments skip the expansion, and the program then runs with none.
  const std::wstring expanded = arguments.empty() ? std::wstring() : ExpandCompressArguments(arguments, files.dataFile);
  if (!WriteWorkFile(files, files.shell, QuoteForShell(ExportFolderPrefix(path) + name) + L" " + expanded + L"\n")) {
    return false;
  }
  int error = 0;
  // Appends, since a plain > would wipe what the export wrote to these files. Unlike
  // RunExportShell, this call is not given the warehouse user and password.
  if (!RunSystemCommand(L"sh " + QuoteForShell(files.shell) + L" >>" + QuoteForShell(files.output) + L" 2>>" +
                            QuoteForShell(files.errors),
                        {}, error)) {
    return Fail(Platform::Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  return true;
}

bool CObjExportTeraCom::RunTriggerStep(const ExportWorkFiles& files, const std::wstring& scriptFile,
                                       const std::wstring& script) {
  if (!WriteWorkFile(files, scriptFile, script)) return false;
  // Appends for the same reason as the compress step. Whatever exit code bteq gives, the step
  // counts as done; it fails only when no exit code was obtained.
  return RunExportShell(files, UtilityShellLine(files, scriptFile, L"bteq", true), L"bteq").has_value();
}

void CObjExportTeraCom::CopyUtilityOutput(const ExportWorkFiles& files) {
  // A line at a time: the utilities' output grows with what they export.
  const auto outputRead =
      Platform::ForEachOutputLine(files.output, [this](const std::wstring& line) { Report(1, line + L"\n"); });
  // A missing output file is reported as an error of its own, whereas the error file below has no
  // such check.
  if (outputRead.IsAbsent()) Report(5, L"No return status");
  if (outputRead.IsFailed()) Report(5, Platform::UnreadFileText(files.output, outputRead.Failure()) + L"\n");
  const auto errorsRead =
      Platform::ForEachOutputLine(files.errors, [this](const std::wstring& line) { Report(5, line + L"\n"); });
  if (errorsRead.IsFailed()) Report(5, Platform::UnreadFileText(files.errors, errorsRead.Failure()) + L"\n");
}

}  // namespace Kelvarin
