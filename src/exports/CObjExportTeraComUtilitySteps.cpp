// The steps the file exports run by a Teradata utility share: the work directory read, the shell
// files run with the warehouse credentials in the child's environment, the compress and trigger
// steps, and the tools' output copied into the log.

#include "exports/CObjExportTeraCom.h"
#include "exports/FastExportScript.h"
#include "loads/FastLoadScript.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "scheduler/shared/CMainFrameShared.h"
#include "scripts/CommandInterpreterProcess.h"

namespace Kelvarin {

using Platform::QuoteForShell;

bool CObjExportTeraCom::ReadFailed(const RepositoryRead& read, RepositoryRead::Outcome outcome,
                                   const std::wstring& query, const wchar_t* executeFailure,
                                   const wchar_t* fetchFailure) {
  if (outcome == RepositoryRead::Outcome::Done) return false;
  FailStatement(query, (outcome == RepositoryRead::Outcome::ExecuteFailed ? executeFailure : fetchFailure) +
                           read.Diagnostic().message);
  return true;
}

std::optional<std::wstring> CObjExportTeraCom::ReadWorkDirectory(const std::wstring& query,
                                                                  const wchar_t* executeFailure,
                                                                  const wchar_t* fetchFailure, const wchar_t* missing) {
  OwnedStatement statement(frame->connection1);
  RepositoryRead read(frame->environment, frame->connection1, statement.Handle());
  const std::size_t folder = read.BindText(256);
  const RepositoryRead::Outcome outcome = read.Run(query);
  if (ReadFailed(read, outcome, query, executeFailure, fetchFailure)) return std::nullopt;
  if (read.RowCount() == 0) {
    Fail(missing);
    return std::nullopt;
  }
  const std::wstring given = Platform::Trim(workDirectoryOverride);
  return given.empty() ? read.Text(folder) : given;
}

bool CObjExportTeraCom::WriteWorkFile(const ExportWorkFiles& files, const std::wstring& path,
                                      const std::wstring& text) {
  if (Platform::WriteTextFile(Platform::ToUtf8(path), text)) return true;
  return Fail(L"An attempt to create the file\n" + path + files.createFailedEnd);
}

std::optional<std::int32_t> CObjExportTeraCom::RunExportShell(const ExportWorkFiles& files,
                                                              const std::wstring& line) {
  if (!WriteWorkFile(files, files.shell, line + L"\n")) return std::nullopt;
  int error = 0;
  const std::optional<std::int32_t> exitCode =
      RunWithCredentials(files.shell, frame->metaUserName, frame->metaPassword, error);
  if (!exitCode) {
    frame->LastStatement().clear();
    Fail(Platform::Format(L"Unexpected failure when issuing the 'system' command. Errno %d", error));
  }
  return exitCode;
}

std::wstring CObjExportTeraCom::UtilityShellLine(const ExportWorkFiles& files, const std::wstring& script,
                                                 const std::wstring& utility, bool append) const {
  const std::wstring redirect = append ? L">> " : L"> ";
  return L"(" + UtilityLogonPrintf(L".LOGON", frame->dataWarehouseDatabase) + L" && cat " + QuoteForShell(script) +
         L") | " + utility + L" " + redirect + QuoteForShell(files.output) + L" 2" + redirect +
         QuoteForShell(files.errors);
}

bool CObjExportTeraCom::RunCompressStep(const ExportWorkFiles& files, const std::wstring& path,
                                        const std::wstring& name, const std::wstring& arguments) {
  const std::wstring expanded = arguments.empty() ? std::wstring() : ExpandCompressArguments(arguments, files.dataFile);
  if (!WriteWorkFile(files, files.shell, QuoteForShell(ExportFolderPrefix(path) + name) + L" " + expanded + L"\n")) {
    return false;
  }
  int error = 0;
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
  return RunExportShell(files, UtilityShellLine(files, scriptFile, L"bteq", true)).has_value();
}

void CObjExportTeraCom::CopyUtilityOutput(const ExportWorkFiles& files) {
  std::vector<std::wstring> lines;
  if (Platform::ReadTextLines(Platform::ToUtf8(files.output), lines)) {
    for (const std::wstring& line : lines) Report(1, line + L"\n");
  } else {
    Report(5, L"No return status");
  }
  lines.clear();
  Platform::ReadTextLines(Platform::ToUtf8(files.errors), lines);
  for (const std::wstring& line : lines) Report(5, line + L"\n");
}

}  // namespace Kelvarin
