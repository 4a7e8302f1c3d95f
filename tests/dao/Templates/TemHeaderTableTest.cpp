// The template header table through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Templates/TemHeaderTable.h"
#include "tests/dao/Templates/TemplatesRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TemplatesRepositoryTest;
using TemplateEngine::OperationType;

// Reads from the current row to the end, so the row set is used up afterwards. The names keep the
// order in which the query returned them, which is why ElementsAre on the result also checks row
// order.
std::vector<std::wstring> HeaderNames(const std::shared_ptr<IRowSet<TemHeaderTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

using TemHeaderTableTest = TemplatesRepositoryTest;

TEST_F(TemHeaderTableTest, WritesReadsAndDeletesHeadersWithQuotesAndWithoutRegardToCase) {
  auto table = Factory().CreateTemHeaderTable(nullptr);
  // The row's column map has to name the same columns as the table, so a column added on one side
  // only fails here.
  EXPECT_THAT(Testing::ColumnMapNames<TemHeaderTableRow>(),
              ::testing::ContainerEq(Testing::TableColumnNames("kv_tem_header")));
  // Insert takes no user key and no status: the row gets th_user_key 0 and a NULL th_status. A
  // script language of nullopt is stored as NULL, while the 7 of the next row is kept.
  EXPECT_TRUE(table->Insert(10, L"O'Brien's template", L"it's", L"3", L"O'Hara", std::nullopt));
  EXPECT_TRUE(table->Insert(11, L"Other", L"", L"x", L"", 7));
  EXPECT_THAT(Rows("SELECT th_obj_key, th_name, th_purpose, th_type, th_author, th_user_key, th_status, "
                   "th_script_language_key, th_created IS NOT NULL, th_updated IS NOT NULL FROM kv_tem_header"),
              ElementsAre("10|O'Brien's template|it's|3|O'Hara|0|NULL|NULL|1|1", "11|Other||x||0|NULL|7|1|1"));

  EXPECT_THAT(HeaderNames(table->GetByName(L"o'brien's TEMPLATE")), ElementsAre(L"O'Brien's template"));
  EXPECT_THAT(HeaderNames(table->GetAll()), ElementsAre(L"O'Brien's template", L"Other"));
  EXPECT_EQ(table->GetByKey(11)->Current().scriptLanguageKey.Value(), 7);
  // Both headers still have the user key 0 that Insert gave them, so both are found.
  EXPECT_THAT(HeaderNames(table->GetByUserKey(0)).size(), 2u);

  EXPECT_TRUE(table->UpdateByKey(11, L"Renamed", L"p", L"4", L"a", std::nullopt));
  // The name only selects the row, in any case, and is not rewritten: the header keeps the
  // spelling "O'Brien's template". The update by key above does write the name, and its nullopt
  // replaces the stored 7 with NULL.
  EXPECT_TRUE(table->UpdateByName(L"O'BRIEN'S TEMPLATE", L"p2", L"5", L"b", 3));
  EXPECT_EQ(Rows("SELECT th_name, th_type, th_script_language_key FROM kv_tem_header ORDER BY th_obj_key"),
            (std::vector<std::string>{"O'Brien's template|5|3", "Renamed|4|NULL"}));
  // The lock is the user's key in th_user_key, so the update by user key 42 finds header 10
  // through it. That update takes no script language, and the 3 set before stays: "Locked", "6"
  // and "3" join to "Locked63".
  EXPECT_TRUE(table->SetEditLock(10, 42));
  EXPECT_TRUE(table->UpdateByUserKey(42, L"Locked", L"p3", L"6", L"c"));
  EXPECT_EQ(Value("SELECT th_name || th_type || th_script_language_key FROM kv_tem_header WHERE th_obj_key = 10"),
            "Locked63");
  // Clearing writes NULL, not the 0 of a newly inserted header.
  EXPECT_TRUE(table->ClearEditLock(10));
  EXPECT_EQ(Value("SELECT th_user_key IS NULL FROM kv_tem_header WHERE th_obj_key = 10"), "1");
  table->MarkUpdated(11);

  // The version comes first and the object key second. Header 11 is not copied.
  table->CopyToVersion(3, 10);
  EXPECT_EQ(Rows("SELECT th_version_no, th_obj_key, th_name FROM kv_tem_header_v"),
            std::vector<std::string>{"3|10|Locked"});
  EXPECT_FALSE(table->DeleteByKey(99));
  EXPECT_TRUE(table->DeleteByName(L"renamed"));
  // The lock on header 10 was cleared above, so no header holds user 42, and header 10 is left for
  // the delete by key.
  EXPECT_FALSE(table->DeleteByUserKey(42));
  EXPECT_TRUE(table->DeleteByKey(10));
  EXPECT_EQ(Count("kv_tem_header"), 0);
}

TEST_F(TemHeaderTableTest, ObjectsUsingATemplateComeFromLinkSlotsAndSourceMappings) {
  auto table = Factory().CreateTemHeaderTable(nullptr);
  const int used = AddTemplate("used");
  const int other = AddTemplate("other");
  EXPECT_TRUE(table->GetObjectsUsingTemplate(used).empty());

  const int fact = Seed().AddObject("fact", 5);
  // Slots 3 and 7 name the template with codes 1 and 4 and give one entry each. Slot 5 names the
  // other template, and slot 9 with code 6 is not expected in the result although it names this
  // one.
  AddLinks(fact, {{3, "1", used}, {5, "2", other}, {7, "4", used}, {9, "6", used}});
  const int script = Seed().AddObject("script", 3);  // group 0: no link counts
  AddLinks(script, {{1, "1", used}});
  // Both template keys of this mapping name the same template, so it is listed twice, once per
  // key. The next mapping names only the other template and must not appear.
  const int mapping = AddSourceMapping(used, used);
  AddSourceMapping(other, std::nullopt);

  const auto users = table->GetObjectsUsingTemplate(used);
  std::vector<std::string> described;
  // The group is written as a number and the code as a character, so the ending "14" means group 1
  // with code '4', not fourteen.
  for (const auto& user : users) {
    described.push_back(std::to_string(user.objectKey) + "/" + std::to_string(user.objectType) + "/" +
                        std::to_string(user.operationType.Group()) + static_cast<char>(user.operationType.Code()));
  }
  const std::string f = std::to_string(fact);
  const std::string m = std::to_string(mapping);
  EXPECT_THAT(described, ElementsAre(f + "/5/11", f + "/5/14", m + "/69/11", m + "/69/12"));
  // The second entry is the link of slot 7, whose code is 4.
  EXPECT_TRUE(users[1].operationType == OperationType::LoadScript);
}

}  // namespace
}  // namespace Kelvarin::Dao
