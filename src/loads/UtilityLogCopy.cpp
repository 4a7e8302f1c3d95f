#include "loads/UtilityLogCopy.h"

#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// A request is closed once its statements pass this many characters.
constexpr std::size_t kLongestRequest = 60000;
// "INSERT " in front of every statement: a statement that continues a request starts at "INTO".
constexpr std::size_t kInsertWord = 7;

}  // namespace

std::wstring BuildLogCopySql(const std::vector<std::wstring>& lines, const LogCopyContext& c) {
  std::wstring text;
  std::wstring pending;
  std::size_t total = 0;
  for (const std::wstring& line : lines) {
    std::wstring message = Platform::TrimRight(line);
    if (Platform::EndsWith(message, L"')")) {
      message = Platform::TrimRight(message.substr(0, message.size() - 2)) + L"'||X'0A')";
    }
    const std::wstring statement = Platform::Format(
        L"INSERT INTO %skv_wrk_error_log(wd_time_stamp,wd_sequence,wd_job,wd_task,wd_status,wd_message,wd_task_key,"
        L"wd_job_key) VALUES (CURRENT_TIMESTAMP,%d,'%s','%s','I','%s',%d,%d)",
        c.metaDatabasePrefix, c.sequence, DoubleSingleQuotes(c.jobName), DoubleSingleQuotes(c.taskName),
        DoubleSingleQuotes(message), c.auditTaskKey, c.auditJobKey);
    total += statement.size();
    if (total > kLongestRequest) {
      if (!pending.empty()) text += pending + L";\n";
      pending.clear();
      total = 0;
    }
    if (pending.empty()) {
      pending = statement;
    } else {
      text += pending + L";INSERT\n";
      pending = statement.substr(kInsertWord);
    }
  }
  if (!pending.empty()) text += pending + L";\n";
  if (!lines.empty()) {
    text += Platform::Format(
        L"UPDATE %skv_wrk_job_run SET wjr_detail_count=wjr_detail_count+%d WHERE wjr_job_key=%d AND wjr_sequence=%d;",
        c.metaDatabasePrefix, static_cast<std::int32_t>(lines.size()), c.auditJobKey, c.sequence);
  }
  return text;
}

}  // namespace Kelvarin
