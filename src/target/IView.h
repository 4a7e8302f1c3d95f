#pragma once
// How the target operations report to the program that hosts them: informational, warning and
// error lines, audit and error rows, the statement that ran, messages about the running task,
// waits, questions and a few settings. EmptyViewBase gives the neutral answers: no question is
// ever asked, connects wait 300 seconds, no optional setting is set.

#include <cstdint>
#include <optional>
#include <string>

namespace Kelvarin::TargetAccess {

// The context of the running task as SQL-block runs and the load pre-action see it. The target
// operations read and write only the result text, the result code and the carried number.
struct TaskContext {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t sequence = 0;
  std::wstring category;  // "Load" for a load pre-action
  std::wstring name;
  std::int32_t number = 0;
  std::int32_t objectKey = 0;
  std::wstring resultText;
  std::int32_t resultCode = 0;  // 1 success, -1 success with warnings, other values failure
  std::int32_t carried = 0;     // passed unchanged with every task message about the context
  std::int32_t last = 0;
};

class IView {
 public:
  virtual ~IView() = default;

  virtual void ShowMessage(const std::wstring& text) = 0;
  virtual bool WriteAuditLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                             std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                             const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey) = 0;
  virtual void ShowWarning(const std::wstring& text) = 0;
  virtual void ShowError(const std::wstring& text) = 0;
  virtual bool WriteErrorLog(const std::wstring& status, const std::wstring& jobName, const std::wstring& taskName,
                             std::int32_t sequence, const std::wstring& message, const std::wstring& code,
                             const std::wstring& detail, std::int32_t taskKey, std::int32_t jobKey,
                             const std::wstring& trailing) = 0;
  virtual void ShowSqlStatement(const std::wstring& text) = 0;
  // Types 2 information, 4 warning, 5 error.
  virtual void ReportTaskMessage(std::int32_t type, std::int32_t objectKey, const std::wstring& objectName,
                                 const std::wstring& kind, const std::wstring& message, const std::wstring& detail,
                                 std::int32_t number) = 0;
  // A long step starts; always followed by EndWait, also when the step fails.
  virtual void BeginWait(const std::wstring& text, bool connecting) = 0;
  virtual void EndWait() = 0;
  virtual bool IsInteractive() = 0;
  virtual std::int32_t GetLoginTimeout() = 0;
  virtual std::int32_t GetRetryLoginTimeout() = 0;
  virtual std::optional<std::int32_t> GetSpareOption() = 0;
  // 0 means yes.
  virtual std::int32_t AskQuestion(const std::wstring& question) = 0;
  virtual std::optional<std::int32_t> GetOracleNoLoggingOption() = 0;
  virtual TaskContext GetTaskContext() = 0;
};

class EmptyViewBase : public IView {
 public:
  static constexpr std::int32_t kLoginTimeoutSeconds = 300;

  void ShowSqlStatement(const std::wstring&) override {}
  void BeginWait(const std::wstring&, bool) override {}
  void EndWait() override {}
  bool IsInteractive() override { return false; }
  std::int32_t GetLoginTimeout() override { return kLoginTimeoutSeconds; }
  std::int32_t GetRetryLoginTimeout() override { return kLoginTimeoutSeconds; }
  std::optional<std::int32_t> GetSpareOption() override { return std::nullopt; }
  std::int32_t AskQuestion(const std::wstring&) override { return 1; }
  std::optional<std::int32_t> GetOracleNoLoggingOption() override { return std::nullopt; }
};

}  // namespace Kelvarin::TargetAccess
