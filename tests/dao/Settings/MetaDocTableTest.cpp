// The documentation settings, one class for every repository, through the factory against the
// Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Settings/MetaDocTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

// Entry n's texts end in n, so that a column bound to the wrong entry shows.
IMetaDocTable::Texts Numbered(const std::wstring& prefix) {
  // Array slot i holds the text for column i + 1, so slot 0 ends in "1" and slot 15 in "16". The
  // expected column values below rely on this shift.
  IMetaDocTable::Texts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = prefix + std::to_wstring(i + 1);
  return texts;
}

// Gives the sixteen entries one text, for the kinds where the test cares about quoting or
// emptiness rather than about which entry went where.
IMetaDocTable::Texts Filled(const std::wstring& text) {
  IMetaDocTable::Texts texts;
  texts.fill(text);
  return texts;
}

// Entry i is first + i. Orders(-5) runs from -5 to 10 over the sixteen entries, which covers
// negative numbers, zero and positive numbers in one insert.
IMetaDocTable::Numbers Orders(std::int32_t first) {
  IMetaDocTable::Numbers orders;
  for (std::size_t i = 0; i < orders.size(); ++i) orders[i] = first + static_cast<std::int32_t>(i);
  return orders;
}

using MetaDocTableTest = TdLiteRepositoryTest;

TEST_F(MetaDocTableTest, WritesReadsRewritesAndDeletesTheSixteenEntriesOfAnObjectType) {
  auto table = Factory().CreateMetaDocTable(nullptr);
  table->Insert(8, L"Y", Numbered(L"O'Hara label "), Numbered(L"s"), Filled(L"B"), Filled(L"'"), Orders(-5),
                Filled(L"C"));
  // Empty texts must come back as empty strings, not NULL: Rows prints NULL as the word, and the
  // expected line for type 9 has nothing between its bars.
  table->Insert(9, L"N", Filled(L""), Filled(L""), Filled(L""), Filled(L""), Orders(0), Filled(L""));

  EXPECT_THAT(Rows("SELECT md_obj_type_key, md_active, md_label_1, md_label_16, md_short_2, md_before_3, md_user_4, "
                   "md_order_1, md_order_16, md_cascade_16 FROM kv_meta_doc ORDER BY md_obj_type_key"),
              ElementsAre("8|Y|O'Hara label 1|O'Hara label 16|s2|B|'|-5|10|C", "9|N||||||0|15|"));

  // The row's arrays count from 0 and the columns from 1, so labels[15] is md_label_16. orders[6]
  // belongs to md_order_7 and holds -5 + 6 = 1.
  auto rows = table->GetByObjectTypeKey(8);
  const MetaDocTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.labels[15]), L"O'Hara label 16");
  EXPECT_EQ(Rdbms::ToWString(row.shortLabels[0]), L"s1");
  EXPECT_EQ(Rdbms::ToWString(row.userSettings[4]), L"'");
  EXPECT_EQ(row.orders[6].Value(), 1);
  // Lets go of the row set before the same table object runs its next read. Nothing after this
  // point uses `row`.
  rows.reset();
  EXPECT_TRUE(table->GetByObjectTypeKey(7)->IsEmpty());
  std::vector<std::int32_t> types;
  for (auto all = table->GetAll(); !all->IsEnd(); all->MoveNext()) types.push_back(all->Current().objTypeKey.Value());
  EXPECT_THAT(types, ::testing::UnorderedElementsAre(8, 9));

  // Every kind changes, with a lone quote in the cascade this time. Orders(100) makes the
  // sixteenth order 100 + 15 = 115.
  table->Update(8, L"N", Numbered(L"new "), Filled(L"x"), Filled(L"b"), Filled(L"u"), Orders(100), Filled(L"'"));
  // Type 7 has no row. The update must neither throw nor add one, which the last check of the test
  // confirms by finding only type 9.
  table->Update(7, L"N", Filled(L""), Filled(L""), Filled(L""), Filled(L""), Orders(0), Filled(L""));
  EXPECT_THAT(Rows("SELECT md_active, md_label_1, md_label_16, md_short_9, md_order_16, md_cascade_1 FROM kv_meta_doc "
                   "WHERE md_obj_type_key = 8"),
              ElementsAre("N|new 1|new 16|x|115|'"));

  table->DeleteByObjectTypeKey(8);
  table->DeleteByObjectTypeKey(7);
  EXPECT_THAT(Rows("SELECT md_obj_type_key FROM kv_meta_doc"), ElementsAre("9"));
}

TEST(MetaDocTableTextTest, InsertGroupsColumnsByKindAndUpdateByEntry) {
  // The recording statement keeps the SQL texts it is given, so the exact wording can be checked
  // without a data source.
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kDb2);
  auto table = factory->CreateMetaDocTable(statement);
  table->Insert(3, L"Y", Numbered(L"l"), Numbered(L"s"), Filled(L"b"), Filled(L"u"), Orders(-1), Filled(L"c"));
  table->Update(3, L"Y", Numbered(L"l"), Numbered(L"s"), Filled(L"b"), Filled(L"u"), Orders(-1), Filled(L"c"));
  // An ASSERT, because the checks below index both texts.
  ASSERT_EQ(statement->Texts().size(), 2u);
  EXPECT_THAT(statement->Texts()[0],
              StartsWith(L"INSERT INTO kvrepo.kv_meta_doc (md_obj_type_key, md_active, md_label_1, md_label_2, "));
  // Where one kind ends and the next begins shows the grouping: the sixteenth user column is
  // followed directly by the first order column.
  EXPECT_THAT(statement->Texts()[0], HasSubstr(L", md_user_16, md_order_1, "));
  EXPECT_THAT(statement->Texts()[0], HasSubstr(L") VALUES (3, 'Y', 'l1', 'l2', "));
  // Orders go in as bare numbers after the quoted user texts. Starting at -1, the sixteenth is -1
  // + 15 = 14, the number just before the cascades in the ending checked next.
  EXPECT_THAT(statement->Texts()[0], HasSubstr(L", 'u', -1, 0, 1, "));
  EXPECT_THAT(statement->Texts()[0], ::testing::EndsWith(L", 14, 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', 'c', "
                                                         L"'c', 'c', 'c', 'c', 'c', 'c');"));
  // The update finishes entry 1 in its six kinds before it starts entry 2, unlike the insert. A
  // change to the column loops has to keep the two orders apart.
  EXPECT_THAT(
      statement->Texts()[1],
      StartsWith(L"UPDATE kvrepo.kv_meta_doc SET md_active = 'Y', md_label_1 = 'l1', md_short_1 = 's1', "
                 L"md_before_1 = 'b', md_user_1 = 'u', md_order_1 = -1, md_cascade_1 = 'c', md_label_2 = 'l2'"));
  EXPECT_THAT(statement->Texts()[1], ::testing::EndsWith(L", md_cascade_16 = 'c'\nWHERE md_obj_type_key = 3;"));
}

}  // namespace
}  // namespace Kelvarin::Dao
