#pragma once
// The job thread's export object: one per job-thread process, made at start-up and used for every
// export task. The job thread copies the task's context into it before each call and reads the
// result text and code back after it.

#include <cstdint>
#include <string>

namespace Kelvarin {

class CMainFrameShared;
class IBroWnd;

class CObjExportTeraCom {
 public:
  CObjExportTeraCom();
  virtual ~CObjExportTeraCom();
  CObjExportTeraCom(const CObjExportTeraCom&) = delete;
  CObjExportTeraCom& operator=(const CObjExportTeraCom&) = delete;

  void SetMainFrame(CMainFrameShared* mainFrame) { frame = mainFrame; }

  // The export of one export object; its outcome is left in the result text and code, and a
  // failure's reason in the frame's last error text.
  bool Export(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second);

  CMainFrameShared* frame = nullptr;
  IBroWnd* owner = nullptr;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  std::wstring schedulerLog;
  std::wstring jobName;
  std::wstring taskName;
  std::wstring workDirectoryOverride;
  std::int32_t jobSequence = 0;
  std::int32_t auditTaskKey = 0;
  std::int32_t auditJobKey = 0;
};

}  // namespace Kelvarin
