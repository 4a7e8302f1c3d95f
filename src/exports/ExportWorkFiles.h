#pragma once
// The files of a file export run by a Teradata utility (FastExport or TPT): the work files in the
// work directory, named "kvl_" + export name + "_" + sequence + extension, and the data and
// trigger files from their name templates; and the utility's exit code as the export's outcome.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Lookup.h"

namespace Kelvarin {

// A folder as the export writes names after it: trailing blanks gone, "/" at the end when not empty.
std::wstring ExportFolderPrefix(const std::wstring& folder);

struct ExportFileSettings {
  std::wstring workDirectory;  // with its "/"
  std::wstring exportName;
  std::int32_t sequence = 0;
  std::time_t when = 0;  // the time of the name templates' date tokens
  std::wstring fileName;
  std::wstring filePath;
  std::wstring triggerName;
  std::wstring triggerPath;
  bool keepEmptyTokens = false;  // "$$" in a name template stays as written
  // How the message of a work file that cannot be written ends.
  std::wstring createFailedEnd;
};

struct ExportWorkFiles {
  std::wstring workDirectory;
  std::wstring base;     // "kvl_" + export name + "_" + sequence
  std::wstring control;  // the utility's script
  std::wstring shell;    // the one-line shell file of each step
  std::wstring output;   // the tools' standard output
  std::wstring errors;   // the tools' error output
  std::wstring dataFile;
  std::wstring triggerFile;  // empty: no trigger file
  std::wstring createFailedEnd;

  // A further work file of the base name; names from outside text cannot leave the folder.
  std::wstring WorkFile(std::wstring_view extension) const;
};

// The data file is the file name template expanded (or base + ".dat") in the file path (or the
// work directory). The trigger file is the trigger name template expanded in the trigger path
// (or the work directory), or base + ".trg" in the trigger path when only that is given, so that
// it never takes the data file's name; none when neither is given. A name expanded is made safe as
// a work file's (Platform::WorkFilePath), unless it holds a NUL: it is then kept as given, to be
// refused.
ExportWorkFiles MakeExportWorkFiles(const ExportFileSettings& settings);

// The refusal of a file (`kind`: "export file", "trigger file") whose path holds a NUL, which would
// name another file (Platform::PathNulRefusal), or one of the characters `refused` that would end
// its name in a utility's script early or start a line of its own there; nothing when it holds
// none.
std::optional<std::wstring> ScriptFileRefusal(std::wstring_view kind, const std::wstring& path,
                                              std::wstring_view refused);

struct ExportExitOutcome {
  std::int32_t code;  // 1, -1 or -3
  std::wstring text;
};
// The outcome of a utility's exit code; `utility` ("fast export", "TPT export") ends the texts.
ExportExitOutcome MapExportExitCode(std::int32_t exitCode, const std::wstring& utility);
// What a file was before a utility ran (device, inode, size, last write to the nanosecond), so
// that a file the run wrote can be told from one an earlier run left.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t writtenSeconds = 0;
  std::int64_t writtenNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
// The file's stamp: absent when there is no file; failed with the system's reason, or what it is
// when it is no regular file.
Platform::Lookup<FileStamp> StampOfFile(const std::wstring& path);
// The data file's stamp before a run: nothing when there is no file; failed with "The data file
// <path> could not be looked at (<reason>): nothing is exported." when its stamp could not be
// taken.
Platform::Lookup<std::optional<FileStamp>> StampBeforeExport(const std::wstring& dataFile);

// The outcome of a utility's exit code, except that a run that reports success without having
// written the data file where the export meant it to be (`before` is the file's stamp from before
// the run), or whose data file cannot be looked at, is a failure.
ExportExitOutcome MapExportRun(std::int32_t exitCode, const std::wstring& utility, const std::wstring& dataFile,
                               const std::optional<FileStamp>& before);

}  // namespace Kelvarin
