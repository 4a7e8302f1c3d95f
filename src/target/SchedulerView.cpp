/*
 * Turns the view's calls into calls on the metadata access object. The two log calls pass their
 * arguments on in the same order and return its answer unchanged. The task context is built afresh
 * on each call from the job context that object holds at that moment.
 */
#include "target/SchedulerView.h"

#include "metacom/KvlMetaCom.h"

namespace Kelvarin::TargetAccess {

bool SchedulerView::WriteAuditLog(const std::wstring& status, const std::wstring& jobName,
                                  const std::wstring& taskName, std::int32_t sequence, const std::wstring& message,
                                  const std::wstring& code, const std::wstring& detail, std::int32_t taskKey,
                                  std::int32_t jobKey) {
  return metaCom_.WriteAuditLog(status, jobName, taskName, sequence, message, code, detail, taskKey, jobKey);
}

bool SchedulerView::WriteErrorLog(const std::wstring& status, const std::wstring& jobName,
                                  const std::wstring& taskName, std::int32_t sequence, const std::wstring& message,
                                  const std::wstring& code, const std::wstring& detail, std::int32_t taskKey,
                                  std::int32_t jobKey, const std::wstring& trailing) {
  return metaCom_.WriteErrorLog(status, jobName, taskName, sequence, message, code, detail, taskKey, jobKey,
                                trailing);
}

TaskContext SchedulerView::GetTaskContext() {
  const CKvlMetaComBase::JobContext& job = metaCom_.GetJobContext();
  TaskContext context;
  // The job context keeps its outer values in two arrays, of which slots 0 and 1 are read: the
  // leading ones become first and second, the trailing ones carried and last.
  context.first = job.leadingValues[0];
  context.second = job.leadingValues[1];
  context.sequence = job.sequence;
  // Category takes the job's name and name the task's, while number is the task key and objectKey
  // the job key.
  context.category = job.jobName;
  context.name = job.taskName;
  context.number = job.taskKey;
  context.objectKey = job.jobKey;
  context.resultText = job.resultMessage;
  context.resultCode = job.resultCode;
  context.carried = job.trailingValues[0];
  context.last = job.trailingValues[1];
  return context;
}

}  // namespace Kelvarin::TargetAccess
