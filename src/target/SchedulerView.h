#pragma once
// The view of a job-thread process: audit and error rows go to the repository through the
// metadata access object, and the running task's context is the one that object keeps. The
// lines and task messages are the host's concern (CMainFrame::SchedulerTargetView).

#include "target/IView.h"

namespace Kelvarin {
class CKvlMetaCom;
}

namespace Kelvarin::TargetAccess {

class SchedulerView : public EmptyViewBase {
 public:
  // The metadata access object must outlive the view.
  explicit SchedulerView(CKvlMetaCom& metaCom) : metaCom_(metaCom) {}

  bool WriteAuditLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                     std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                     const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey) override;
  bool WriteErrorLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                     std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                     const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey,
                     const std::wstring& trailing) override;
  TaskContext GetTaskContext() override;

 protected:
  CKvlMetaCom& metaCom_;
};

}  // namespace Kelvarin::TargetAccess
