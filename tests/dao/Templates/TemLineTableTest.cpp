// The template line table and the edit-lock query through the factory against the Teradata
// test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Templates/IsTemplateLockedForEditJoin.h"
#include "dao/Templates/TemLineTable.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/dao/Templates/TemplatesRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TemplatesRepositoryTest;

using TemLineTableTest = TemplatesRepositoryTest;

// Object 6 gets a line of its own so that reads, copies and deletes for object 5 can be seen to
// leave it alone.
TEST_F(TemLineTableTest, LinesAreWrittenReadInOrderRewrittenCopiedAndDeleted) {
  auto table = Factory().CreateTemLineTable(nullptr);
  EXPECT_THAT(Testing::ColumnMapNames<TemLineTableRow>(),
              ::testing::ContainerEq(Testing::TableColumnNames("kv_tem_line")));
  EXPECT_TRUE(table->GetByKey(5)->IsEmpty());
  table->InsertLine(5, 2, L"");
  table->InsertLine(5, 1, L"it's 'quoted'");
  table->InsertLine(6, 1, L"other");
  std::vector<std::string> lines;
  for (auto rows = table->GetByKey(5); !rows->IsEnd(); rows->MoveNext()) {
    lines.push_back(std::to_string(rows->Current().lineNo.Value()) + "=" + Testing::Utf8(rows->Current().line));
  }
  EXPECT_THAT(lines, ElementsAre("1=it's 'quoted'", "2="));

  EXPECT_TRUE(table->UpdateLine(5, 2, L"O'Neil"));
  EXPECT_FALSE(table->UpdateLine(5, 9, L"none"));
  table->CopyToVersion(4, 5);
  // Copying an object without lines adds nothing to the version table and does not fail.
  table->CopyToVersion(4, 77);
  EXPECT_THAT(Rows("SELECT tl_version_no, tl_obj_key, tl_line_no, tl_line FROM kv_tem_line_v ORDER BY tl_line_no"),
              ElementsAre("4|5|1|it's 'quoted'", "4|5|2|O'Neil"));
  EXPECT_TRUE(table->DeleteByKey(5));
  // The first delete took both lines of object 5, so the second finds none. The one row left is
  // the line of object 6.
  EXPECT_FALSE(table->DeleteByKey(5));
  EXPECT_EQ(Count("kv_tem_line"), 1);
}

TEST_F(TemLineTableTest, TheEditLockNamesItsHolder) {
  auto lock = Factory().CreateIsTemplateLockedForEditJoin(nullptr);
  const int held = AddTemplate("held");
  const int fresh = AddTemplate("fresh");
  const int cleared = AddTemplate("cleared");
  Seed().Insert("kv_user_adm", {{"ua_user_key", Int(8)}, {"ua_name", Str("O'Hara")}});
  Seed().Insert("kv_user_adm", {{"ua_user_key", Int(9)}, {"ua_name", Str("Other")}});
  // One statement gives the three headers their three states: user 8, user 0 and NULL. AddTemplate
  // sets no user key itself.
  Testing::Repository::ExecuteSql(Db(), "UPDATE kv_tem_header SET th_user_key = CASE th_obj_key WHEN " +
                                             std::to_string(held) + " THEN 8 WHEN " + std::to_string(fresh) +
                                             " THEN 0 ELSE NULL END");
  const auto holder = [&lock](int key) {
    auto rows = lock->GetByTemplateKey(key);
    if (rows->IsEmpty()) return std::string("<none>");
    const auto& row = rows->Current();
    return (row.userKey.IsNull() ? std::string("NULL") : std::to_string(row.userKey.Value())) + "|" +
           Testing::Utf8(row.userName);
  };
  EXPECT_EQ(holder(held), "8|O'Hara");
  // No user has key 0, yet the template's row is returned with a null name. An inner join to the
  // users would lose this row and the cleared one, and they would look like the missing template
  // 999.
  EXPECT_EQ(holder(fresh), "0|<NULL>");
  EXPECT_EQ(holder(cleared), "NULL|<NULL>");
  EXPECT_EQ(holder(999), "<none>");
}

}  // namespace
}  // namespace Kelvarin::Dao
