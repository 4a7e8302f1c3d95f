#pragma once
// A view of the target operations that shows and writes nothing, for tests that look only at the
// target operations' own state.

#include "target/IView.h"

namespace Kelvarin::TargetAccess {

class SilentView final : public EmptyViewBase {
 public:
  void ShowMessage(const std::wstring&) override {}
  bool WriteAuditLog(const std::wstring&, const std::wstring&, const std::wstring&, std::int32_t, const std::wstring&,
                     const std::wstring&, const std::wstring&, std::int32_t, std::int32_t) override {
    return true;
  }
  void ShowWarning(const std::wstring&) override {}
  void ShowError(const std::wstring&) override {}
  bool WriteErrorLog(const std::wstring&, const std::wstring&, const std::wstring&, std::int32_t, const std::wstring&,
                     const std::wstring&, const std::wstring&, std::int32_t, std::int32_t,
                     const std::wstring&) override {
    return true;
  }
  void ReportTaskMessage(std::int32_t, std::int32_t, const std::wstring&, const std::wstring&, const std::wstring&,
                         const std::wstring&, std::int32_t) override {}
  TaskContext GetTaskContext() override { return {}; }
};

}  // namespace Kelvarin::TargetAccess
