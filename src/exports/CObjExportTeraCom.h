#pragma once
// The job thread's export object: one per job-thread process, made at start-up and used for every
// export task. The job thread copies the task's context into it before each call and reads the
// result text and code back after it.
//
// An export reads its export row with its connection and host script, runs the pre-action SQL,
// hands the work to the routine its export type and connection type choose (FastExport or TPT
// file export, host-script export, Integration Services export) and, after a routine that ran,
// runs the post-export procedure; the worse of the two outcomes stands. A refusal or a failure
// leaves its reason in the frame's last error text (and a failed statement in its last statement)
// and makes Export return false.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exports/ExportWorkFiles.h"
#include "job_host/RepositoryStatement.h"

namespace Kelvarin {

class CMainFrameShared;
class IBroWnd;
class ScriptType;

class CObjExportTeraCom {
 public:
  CObjExportTeraCom();
  virtual ~CObjExportTeraCom();
  CObjExportTeraCom(const CObjExportTeraCom&) = delete;
  CObjExportTeraCom& operator=(const CObjExportTeraCom&) = delete;

  void SetMainFrame(CMainFrameShared* mainFrame) { frame = mainFrame; }

  // The export of one export object. The two numbers (the caller's message flags) change nothing:
  // this program shows no message boxes.
  bool Export(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second);
  // The job sequence when there is one, else a new sequence of this session from the repository
  // (failed, with the reason, when it cannot be drawn).
  Platform::Lookup<std::int32_t> GetNextSequence();
  // The file export through fexp: 1 when the utility ran (its outcome in the result code and
  // text), 0 when the export could not be prepared or run.
  std::int32_t FastExport(std::int32_t objectKey, std::int32_t connectionKey);
  // The file export through a tbuild job: true when tbuild ended with 0 or 4 (the outcome in the
  // result code and text); false with the reason in the frame's last error, and result code -3
  // when tbuild failed.
  bool TptExport(std::int32_t objectKey, std::int32_t connectionKey);
  // The export by the host script on this machine, run under its wrapper: 1 when the script ran
  // (its outcome in the result code and text), 0 when it could not be prepared or run. The last
  // number is not read.
  std::int32_t ExpWinScript(std::int32_t objectKey, std::int32_t connectionKey, std::int32_t scriptKey,
                            const ScriptType& scriptType, const std::wstring& name, std::int32_t unused);
  // The export through the Integration Services runner of the repository's edition: 1 when it
  // ran, its log was read and it ended well; 0 with the reason in the frame's last error. The two
  // numbers are not read.
  std::int32_t SsisExport(std::int32_t objectKey, const std::wstring& name, std::int32_t first, std::int32_t second,
                          std::int32_t connectionKey);

  CMainFrameShared* frame = nullptr;
  IBroWnd* owner = nullptr;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  std::wstring schedulerLog;
  std::wstring workDirectoryOverride;
  std::int32_t jobSequence = 0;
  std::int32_t auditJobKey = 0;
  std::int32_t auditTaskKey = 0;
  std::wstring jobName;
  std::wstring taskName;

 private:
  bool Fail(const std::wstring& message);
  bool FailStatement(const std::wstring& statement, const std::wstring& message);
  void Report(std::int32_t kind, const std::wstring& text);

  // The steps the utility-run file exports share.
  // The export's source object not found: "Cannot find source object information!"; one that could
  // not be looked up (`lookupFailed`): the same with the lookup's reason after it.
  bool FailSourceLookup(bool lookupFailed);
  // A read that did not end well fails the export with the step's text and the driver's message;
  // true then.
  bool ReadFailed(const RepositoryRead& read, RepositoryRead::Outcome outcome, const std::wstring& query,
                  const wchar_t* executeFailure, const wchar_t* fetchFailure);
  // The connection's work directory as read by `query`, or the work-directory override when that
  // is not blank; nullopt when the read failed or found no row (`missing`).
  std::optional<std::wstring> ReadWorkDirectory(const std::wstring& query, const wchar_t* executeFailure,
                                                const wchar_t* fetchFailure, const wchar_t* missing);
  // The file settings of an export's kv_export_tab row, as stored.
  struct ExportFileRow {
    std::wstring fileName, filePath, triggerName, triggerPath, triggerDelimiter, options, format, routine;
    std::vector<std::wstring> triggerValues;  // three
    std::wstring compressIndicator, compressName, compressPath, compressArguments, fileDelimiter, headerIndicator,
        enclosure, exportName, condition, shortName;
  };
  // The row `query` selects in the order of the fields above, the routine and the short name only
  // when `routineAndShortName`; nullopt when the read failed or found no row (`missing`).
  std::optional<ExportFileRow> ReadExportFileRow(const std::wstring& query, bool routineAndShortName,
                                                 const wchar_t* executeFailure, const wchar_t* fetchFailure,
                                                 const wchar_t* missing);
  bool WriteWorkFile(const ExportWorkFiles& files, const std::wstring& path, const std::wstring& text);
  // Writes the shell line and runs it with the warehouse credentials in the child's environment
  // and the `descriptors` inherited by it: its exit code, or nullopt when it could not be written
  // or run, or `program`, the utility it runs, is not on the PATH (the frame's last error says
  // which).
  std::optional<std::int32_t> RunExportShell(const ExportWorkFiles& files, const std::wstring& line,
                                             std::wstring_view program, const std::vector<int>& descriptors = {});
  // The logon and `script` piped into `utility`, its output and errors written into (or, when
  // `append`, after) the export's output files.
  std::wstring UtilityShellLine(const ExportWorkFiles& files, const std::wstring& script, const std::wstring& utility,
                                bool append) const;
  // The compress program run on the data file, its output after the export's; its exit code
  // counts for nothing.
  bool RunCompressStep(const ExportWorkFiles& files, const std::wstring& path, const std::wstring& name,
                       const std::wstring& arguments);
  // The BTEQ script written into `scriptFile` and run; BTEQ's exit code counts for nothing.
  bool RunTriggerStep(const ExportWorkFiles& files, const std::wstring& scriptFile, const std::wstring& script);
  // The tools' output lines into the error log ("I"), their error lines into the audit log ("E").
  void CopyUtilityOutput(const ExportWorkFiles& files);

  std::int32_t objectKey_ = 0;
};

}  // namespace Kelvarin
