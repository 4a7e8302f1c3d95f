/*
 * Works out where an export's files lie, refuses names its script cannot hold, and judges whether
 * a run really produced its data file. MakeExportWorkFiles fixes the paths, and ScriptFileRefusal
 * checks one before it is written into a script. StampBeforeExport has to be called before the
 * utility starts, because MapExportRun compares that stamp with a new one afterwards. Lookup
 * results keep "no file" apart from "could not be looked at" all the way through.
 */
#include "exports/ExportWorkFiles.h"

#include "exports/FastExportScript.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {

// "/data/out  " becomes "/data/out/", and a folder of blanks becomes empty, which
// MakeExportWorkFiles takes as not given.
std::wstring ExportFolderPrefix(const std::wstring& folder) {
  std::wstring text = Platform::TrimRight(folder);
  if (!text.empty() && text.back() != L'/') text += L"/";
  return text;
}

std::wstring ExportWorkFiles::WorkFile(std::wstring_view extension) const {
  return Platform::WorkFilePath(workDirectory, base + std::wstring(extension));
}

ExportWorkFiles MakeExportWorkFiles(const ExportFileSettings& s) {
  ExportWorkFiles files;
  // The directory and base must be set before the WorkFile calls, which read both. Export name
  // sales with sequence 7 gives "kvl_sales_7.ctl" for the script.
  files.workDirectory = s.workDirectory;
  // The name and the number apart, so that no two exports' work files share a name.
  files.base = Platform::Format(L"kvl_%s_%d", s.exportName, s.sequence);
  files.control = files.WorkFile(L".ctl");
  files.shell = files.WorkFile(L".sh");
  files.output = files.WorkFile(L".aud");
  files.errors = files.WorkFile(L".err");
  files.createFailedEnd = s.createFailedEnd;
  // A name given that holds a NUL stays as it is, for the export to refuse (ScriptFileRefusal):
  // made safe like a work file's, it would name a file nobody named.
  auto named = [&](const std::wstring& folder, const std::wstring& name) {
    // Tokens are expanded before the NUL test, so the test sees the final name.
    const std::wstring expanded = ExpandExportNameTokens(name, s.sequence, s.when, s.keepEmptyTokens);
    return expanded.find(L'\0') == std::wstring::npos ? Platform::WorkFilePath(folder, expanded)
                                                       : Platform::JoinPath(folder, expanded);
  };
  // The prefix is tested for empty, not the raw setting, so a path of blanks also falls back to
  // the work directory.
  const std::wstring filePath = ExportFolderPrefix(s.filePath);
  files.dataFile = s.fileName.empty() ? Platform::WorkFilePath(filePath.empty() ? s.workDirectory : filePath,
                                                               files.base + L".dat")
                                      : named(filePath.empty() ? s.workDirectory : filePath, s.fileName);
  const std::wstring triggerPath = ExportFolderPrefix(s.triggerPath);
  if (!s.triggerName.empty()) {
    files.triggerFile = named(triggerPath.empty() ? s.workDirectory : triggerPath, s.triggerName);
  } else if (!triggerPath.empty()) {
    files.triggerFile = Platform::WorkFilePath(triggerPath, files.base + L".trg");
  }
  return files;
}

std::optional<std::wstring> ScriptFileRefusal(std::wstring_view kind, const std::wstring& path,
                                              std::wstring_view refused) {
  // The NUL check comes first and applies whatever `refused` holds.
  if (auto refusal = Platform::PathNulRefusal(std::wstring(kind) + L" name", Platform::ToUtf8(path),
                                              L"nothing is written.")) {
    return refusal;
  }
  const std::size_t at = path.find_first_of(refused);
  if (at == std::wstring::npos) return std::nullopt;
  // Names the first refused character in the path. Anything but a double quote or semicolon is
  // called a line break, so `refused` should hold no other kinds of character.
  const wchar_t* what = path[at] == L'"' ? L"a double quote" : path[at] == L';' ? L"a semicolon" : L"a line break";
  return L"The " + std::wstring(kind) + L" " + Platform::EscapeControlCharacters(path) +
         L" cannot be named in the utility's script: its name holds " + what + L". Nothing is written.";
}

Platform::Lookup<FileStamp> StampOfFile(const std::wstring& path) {
  using Answer = Platform::Lookup<FileStamp>;
  const auto status = Platform::StatusOfPath(Platform::ToUtf8(path));
  if (!status.IsFound()) return status.IsAbsent() ? Answer::Absent() : Answer::FailedAs(status);
  const Platform::PathStatus& s = status.Value();
  // A directory or other special file is a failure, not an absence; otherwise it would pass for a
  // data file not yet written.
  if (!s.IsRegularFile()) return Answer::Failed(Platform::NotRegularFileText(s.kind));
  return Answer::Found(FileStamp{s.device, s.inode, s.size, s.writtenSeconds, s.writtenNanoseconds});
}

Platform::Lookup<std::optional<FileStamp>> StampBeforeExport(const std::wstring& dataFile) {
  using Answer = Platform::Lookup<std::optional<FileStamp>>;
  const auto stamp = StampOfFile(dataFile);
  if (stamp.IsFailed()) {
    return Answer::Failed(L"The data file " + dataFile + L" could not be looked at (" + stamp.Failure() +
                          L"): nothing is exported.");
  }
  // A missing file is a good answer here, found but holding nothing; the first export to a new
  // name is normal.
  return Answer::Found(stamp.IsFound() ? std::optional<FileStamp>(stamp.Value()) : std::nullopt);
}

ExportExitOutcome MapExportRun(std::int32_t exitCode, const std::wstring& utility, const std::wstring& dataFile,
                               const std::optional<FileStamp>& before) {
  ExportExitOutcome outcome = MapExportExitCode(exitCode, utility);
  const auto after = StampOfFile(dataFile);
  // Codes already mapped to -3 keep their own text; the file check can only turn 1 or -1 into a
  // failure.
  if (outcome.code != -3 && after.IsFailed()) {
    outcome = {-3,
               L"Export Failed.  The data file " + dataFile + L" could not be looked at (" + after.Failure() + L")"};
  } else if (outcome.code != -3 && (after.IsAbsent() || after.Value() == before)) {
    // An empty `before` equals no stamp, so a newly created file passes. A file left by an earlier
    // run with an unchanged stamp fails, even after exit code 0.
    outcome = {-3, L"Export Failed.  The data file " + dataFile + L" was not written by " + utility};
  }
  return outcome;
}

// Exit code 4 is a success with warnings and gives -1; codes not listed, such as 1, count as
// failures.
ExportExitOutcome MapExportExitCode(std::int32_t exitCode, const std::wstring& utility) {
  switch (exitCode) {
    case 0: return {1, L"Export Completed Normally"};
    case 4: return {-1, L"Export Completed Normally, with warnings from " + utility};
    case 8: return {-3, L"Export Failed.  A user error occurred in " + utility};
    case 12: return {-3, L"Export Failed.  A fatal error occurred in " + utility};
    case 16: return {-3, L"Export Failed.  No message destination available from " + utility};
    default: return {-3, L"No result returned from " + utility};
  }
}

}  // namespace Kelvarin
