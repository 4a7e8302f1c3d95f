// The SQL file that copies a utility's output into the error log.

#include <gtest/gtest.h>

#include <vector>

#include "loads/UtilityLogCopy.h"

namespace Kelvarin {
namespace {

const LogCopyContext kContext{L"kvrepo.", 3, L"Night's job", L"load", 7, 42};

std::wstring Insert(const std::wstring& message) {
  return L"INSERT INTO kvrepo.kv_wrk_error_log(wd_time_stamp,wd_sequence,wd_job,wd_task,wd_status,wd_message,"
         L"wd_task_key,wd_job_key) VALUES (CURRENT_TIMESTAMP,3,'Night''s job','load','I','" +
         message + L"',7,42)";
}

// The file's whole text for the lines, made a line at a time.
std::wstring BuildLogCopySql(const std::vector<std::wstring>& lines) {
  LogCopySql sql(kContext);
  std::wstring text;
  for (const std::wstring& line : lines) text += sql.Add(line);
  return text + sql.Finish();
}

TEST(UtilityLogCopyTest, GathersTheLinesIntoOneRequestAndCountsThem) {
  const std::wstring second = Insert(L"it''s x''||X''0A'')");
  EXPECT_EQ(BuildLogCopySql({L"first  ", L"it's x ')", L"third"}),
            Insert(L"first") + L";INSERT\n" + second.substr(7) + L";INSERT\n" + Insert(L"third").substr(7) + L";\n" +
                L"UPDATE kvrepo.kv_wrk_job_run SET wjr_detail_count=wjr_detail_count+3 WHERE wjr_job_key=42 AND "
                L"wjr_sequence=3;");
  EXPECT_EQ(BuildLogCopySql({}), L"");
}

TEST(UtilityLogCopyTest, StartsANewRequestOnceOneWouldPassSixtyThousandCharacters) {
  const std::wstring line(1000, L'x');
  const std::wstring sql = BuildLogCopySql(std::vector<std::wstring>(100, line));
  const std::size_t statement = Insert(line).size();
  std::vector<std::wstring> requests;
  std::size_t start = 0;
  for (std::size_t end; (end = sql.find(L";\n", start)) != std::wstring::npos; start = end + 2) {
    requests.push_back(sql.substr(start, end - start));
  }
  auto statements = [](const std::wstring& request) {
    std::size_t count = 1;
    for (std::size_t at = 0; (at = request.find(L";INSERT\n", at)) != std::wstring::npos; ++at) ++count;
    return count;
  };
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(statements(requests[0]), 60000 / statement);
  std::size_t total = 0;
  for (const std::wstring& request : requests) {
    EXPECT_LE(request.size(), 60000 + statement);
    EXPECT_EQ(request.substr(0, 6), L"INSERT");
    total += statements(request);
  }
  EXPECT_EQ(total, 100u);
}

}  // namespace
}  // namespace Kelvarin
