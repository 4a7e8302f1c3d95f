#pragma once
// The job thread's load object: one per job-thread process, made at start-up and used for every
// load task and BTEQ procedure the thread runs. The job thread copies the task's context into it
// before each call and reads the result text and code back after it.

#include <cstdint>
#include <string>

namespace Kelvarin {

class CMainFrameShared;
class IBroWnd;
class IResultMessageReporter;

class CObjLoadTeraCom {
 public:
  explicit CObjLoadTeraCom(IResultMessageReporter* reporter);
  virtual ~CObjLoadTeraCom();
  CObjLoadTeraCom(const CObjLoadTeraCom&) = delete;
  CObjLoadTeraCom& operator=(const CObjLoadTeraCom&) = delete;

  void SetMainFrame(CMainFrameShared* mainFrame) { frame = mainFrame; }

  // The load of one load table; its outcome is left in the result text and code, and a failure's
  // reason in the frame's last error text.
  bool Load(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second);
  std::int32_t NativeLoad(std::int32_t objectKey, const std::wstring& taskName, std::int32_t first, std::int32_t second,
                          std::int32_t sourceConnectionKey, std::int32_t objectType);
  // True when the procedure's BTEQ script was written, run and ended without a failure code.
  bool RunBteqProcedure(const std::wstring& procedureName, std::int32_t sequence, std::int32_t objectKey,
                        std::int32_t number);

  CMainFrameShared* frame = nullptr;
  IBroWnd* owner = nullptr;
  std::wstring resultText;
  std::int32_t resultCode = 0;
  std::wstring schedulerLog;
  std::wstring workDirectoryOverride;
  std::int32_t jobSequence = 0;
  std::int32_t taskKey = 0;
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::int32_t jobKey = 0;
  std::int32_t auditJobKey = 0;
  std::int32_t auditTaskKey = 0;
  std::wstring metaUserName;
  std::wstring metaPassword;
  std::wstring jobName;
  std::wstring taskName;
  IResultMessageReporter* reporter = nullptr;

 private:
  // A road this build does not have: a failure the task reports as it is.
  bool RefuseRoad(const std::wstring& message);
};

}  // namespace Kelvarin
