/*
 * Turns output lines into INSERT statements and holds back the latest one in pending_, because its
 * ending depends on what follows: another statement of the same request, or the request's end. Add
 * must see the lines in order, and Finish, called once after them, releases the last statement.
 */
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

std::wstring LogCopySql::Add(const std::wstring& line) {
  const LogCopyContext& c = context_;
  std::wstring message = Platform::TrimRight(line);
  if (Platform::EndsWith(message, L"')")) {
    message = Platform::TrimRight(message.substr(0, message.size() - 2)) + L"'||X'0A')";
  }
  const std::wstring statement = Platform::Format(
      L"INSERT INTO %skv_wrk_error_log(wd_time_stamp,wd_sequence,wd_job,wd_task,wd_status,wd_message,wd_task_key,"
      L"wd_job_key) VALUES (CURRENT_TIMESTAMP,%d,'%s','%s','I','%s',%d,%d)",
      c.metaDatabasePrefix, c.sequence, DoubleSingleQuotesInRecord(c.jobName), DoubleSingleQuotesInRecord(c.taskName),
      DoubleSingleQuotesInRecord(message), c.auditTaskKey, c.auditJobKey);
  ++lines_;
  std::wstring text;
  total_ += statement.size();
  // The new statement is counted before it is joined, so the one that passes the limit opens the
  // next request instead of lengthening this one.
  if (total_ > kLongestRequest) {
    if (!pending_.empty()) text += pending_ + L";\n";
    pending_.clear();
    total_ = 0;
  }
  if (pending_.empty()) {
    pending_ = statement;
  } else {
    // To bteq a semicolon at a line's end closes the request; INSERT on the same line keeps it
    // open, and the next piece goes on at INTO.
    text += pending_ + L";INSERT\n";
    pending_ = statement.substr(kInsertWord);
  }
  return text;
}

std::wstring LogCopySql::Finish() {
  std::wstring text;
  if (!pending_.empty()) text += pending_ + L";\n";
  pending_.clear();
  if (lines_ > 0) {
    text += Platform::Format(
        L"UPDATE %skv_wrk_job_run SET wjr_detail_count=wjr_detail_count+%d WHERE wjr_job_key=%d AND wjr_sequence=%d;",
        context_.metaDatabasePrefix, static_cast<std::int32_t>(lines_), context_.auditJobKey, context_.sequence);
  }
  return text;
}

}  // namespace Kelvarin
