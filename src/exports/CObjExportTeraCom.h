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
#include <string>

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
  // (0 when it cannot be drawn).
  std::int32_t GetNextSequence();
  // The file export through fexp: 1 when the utility ran (its outcome in the result code and
  // text), 0 when the export could not be prepared or run.
  std::int32_t FastExport(std::int32_t objectKey, std::int32_t connectionKey);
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
  // A road this build does not have: a failure the task reports as it is.
  bool RefuseRoad(const std::wstring& message);
  void Report(std::int32_t kind, const std::wstring& text);

  std::int32_t objectKey_ = 0;
};

}  // namespace Kelvarin
