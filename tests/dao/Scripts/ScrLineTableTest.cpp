// The script line tables through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Scripts/ScrLineTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

using ScrLineTableTest = TdLiteRepositoryTest;

// Stores script lines under an object key and a line number and reads them back in the order of
// that number, whatever order they were written in. Script lines are written through the table
// under test, then read, copied to a version and deleted by object key. Lines of task scripts sit
// in a table of their own and are seeded directly, then read by job, task and sequence together.
TEST_F(ScrLineTableTest, LinesComeBackInLineOrderAsTheScriptWriterReadsThem) {
  auto table = Factory().CreateScrLineTable(nullptr);
  table->Insert(-5, 30, L"echo 'done'");
  table->Insert(-5, 1, L"It's");
  // A line of 4000 characters has to come back whole, not cut.
  table->Insert(-5, 7, std::wstring(4000, L'x'));
  table->Insert(6, 1, L"other script");
  Seed().Insert("kv_scr_line", {{"sl_obj_key", std::int64_t{-5}}, {"sl_line_no", std::int64_t{9}}});  // NULL line

  RowSet<std::wstring> lines = TransformRowSet(table->GetByObjectKey(-5), &ScrLineTableRow::GetLine);
  std::vector<std::wstring> read;
  for (; !lines.IsEnd(); lines.MoveNext()) read.push_back(lines.Current());
  EXPECT_THAT(read, ElementsAre(L"It's", std::wstring(4000, L'x'), L"", L"echo 'done'"));

  auto none = table->GetByObjectKey(99);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_TRUE(none->IsEnd());
}

TEST_F(ScrLineTableTest, CopiesAllLinesToAVersionAndDeletesThem) {
  auto table = Factory().CreateScrLineTable(nullptr);
  table->Insert(4, 1, L"a'");
  table->Insert(4, 2, L"b");
  // The version number comes first, then the script key.
  table->CopyToVersion(7, 4);
  table->CopyToVersion(8, 99);  // a script without lines copies nothing
  EXPECT_THAT(Rows("SELECT sl_version_no, sl_obj_key, sl_line_no, sl_line FROM kv_scr_line_v ORDER BY sl_line_no"),
              ElementsAre("7|4|1|a'", "7|4|2|b"));
  table->DeleteByObjectKey(99);  // no lines: nothing happens
  EXPECT_EQ(Count("kv_scr_line"), 2);
  EXPECT_TRUE(table->DeleteByObjectKey(4));
  EXPECT_EQ(Count("kv_scr_line"), 0);
}

TEST_F(ScrLineTableTest, TaskScriptLinesOfOneJobTaskAndSequence) {
  auto table = Factory().CreateWrkTaskScrLineTable(nullptr);
  const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::string>> rows = {
      {1, 2, 3, 2, "second"}, {1, 2, 3, 1, "first's"}, {1, 2, 4, 1, "other sequence"}, {1, 5, 3, 1, "other task"}};
  for (const auto& [job, task, sequence, line, text] : rows) {
    Seed().Insert("kv_wrk_task_scr_line", {{"wtsl_job_key", job},
                                           {"wtsl_task_key", task},
                                           {"wtsl_sequence", sequence},
                                           {"wtsl_line_no", line},
                                           {"wtsl_line", text}});
  }
  std::vector<std::wstring> read;
  for (auto lines = table->GetByTask(1, 2, 3); !lines->IsEnd(); lines->MoveNext()) {
    read.push_back(std::to_wstring(lines->Current().lineNo.Value()) + L":" + Rdbms::ToWString(lines->Current().line));
  }
  EXPECT_THAT(read, ElementsAre(L"1:first's", L"2:second"));
}

}  // namespace
}  // namespace Kelvarin::Dao
