// The column-relationship table and the stage and data-vault relationship joins on a seeded
// Teradata-dialect repository, through the factory and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dao/ColumnRelationship/AllStageColumnRelationshipsJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipStageColJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipTable.h"
#include "dao/ColumnRelationship/DataVaultRelationshipJoin.h"
#include "dao/ColumnRelationship/StageColColumnRelationshipJoin.h"
#include "tests/dao/Lineage/LineageRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ExceptionText;
using Testing::ReadAll;
using Testing::TextOrNull;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

using Relationship = std::tuple<int, int, std::wstring, int, int>;

// Lists the fields in the argument order of Insert, with the related column last, so an expected
// tuple can be compared directly with the call that wrote it.
Relationship ReadRelationship(const ColumnRelationshipTableRow& row) {
  return {row.objKey.Value(), row.colKey.Value(), TextOrNull(row.relType), row.order.Value(), row.relColKey.Value()};
}

class ColumnRelationshipTest : public Testing::LineageRepositoryTest {
 protected:
  // A stage table with four columns; a, b, c and d are their keys.
  void AddStageTable() {
    // The quotes in the table name and in the first column's name make the joins return text that
    // would break a badly quoted literal.
    stage_ = AddTableObject("Stage O'Rel", 7, "kv_stage_tab", "st");
    a_ = AddColumn("kv_stage_col", "sc", stage_, "A's", "", "", 1, {{"sc_key_type", std::string("B")}});
    // Only this column gets a display name, so the joins can be checked for both a present and a
    // missing one.
    b_ = AddColumn("kv_stage_col", "sc", stage_, "B", "", "", 2, {{"sc_display_name", std::string("Bee")}});
    c_ = AddColumn("kv_stage_col", "sc", stage_, "C", "", "", 3, {{"sc_key_type", std::string("H")}});
    d_ = AddColumn("kv_stage_col", "sc", stage_, "D", "", "", 4);
  }

  int stage_ = 0, a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// Follows four rows through inserts, reads, updates and deletes. The steps build on each other, so
// changing one row alters what the later expectations see.
TEST_F(ColumnRelationshipTest, TableRowsAreWrittenReadUpdatedAndDeleted) {
  auto table = Factory().CreateColumnRelationshipTable(nullptr);
  // Order 2 is inserted before order 1, so the first read below proves sorting by the order field
  // rather than by insertion.
  table->Insert(12, 7, L"#", 2, 30);
  table->Insert(12, 7, L"#", 1, 31);
  table->Insert(12, 8, L"m", 1, 30);
  table->Insert(-1, 9, L"'", 1, 32);  // a quote as type is stored as it is

  EXPECT_THAT(ReadAll(table->GetByObjKeyColKeyAndRelType(12, 7, L"#"), ReadRelationship),
              ElementsAre(Relationship{12, 7, L"#", 1, 31}, Relationship{12, 7, L"#", 2, 30}));
  // No row order is expected from this read, unlike the one by object, column and type.
  EXPECT_THAT(ReadAll(table->GetByRelColKey(30), ReadRelationship),
              UnorderedElementsAre(Relationship{12, 7, L"#", 2, 30}, Relationship{12, 8, L"m", 1, 30}));
  EXPECT_THAT(ReadAll(table->GetByColKey(9), ReadRelationship), ElementsAre(Relationship{-1, 9, L"'", 1, 32}));
  EXPECT_THAT(ReadAll(table->GetByObjKeyColKeyAndRelType(-1, 9, L"'"), ReadRelationship),
              ElementsAre(Relationship{-1, 9, L"'", 1, 32}));

  // The key in the method's name selects the row and the remaining arguments overwrite its other
  // fields. The row (12, 8, m, 1, 30) becomes (12, 8, s, 5, 33), and the next update finds it by
  // its new related column 33 and moves it to column 6.
  EXPECT_TRUE(table->UpdateByColKey(8, L"s", 5, 33));
  EXPECT_TRUE(table->UpdateByRelColKey(33, 6, L"s", 4));
  EXPECT_THAT(ReadAll(table->GetByRelColKey(33), ReadRelationship), ElementsAre(Relationship{12, 6, L"s", 4, 33}));
  // This gives the row of object -1 the related column 2, which the delete by related column
  // further down relies on.
  EXPECT_TRUE(table->UpdateByObjKey(-1, 1, L"m", 3, 2));
  EXPECT_THAT(ReadAll(table->GetByObjKey(-1), ReadRelationship), ElementsAre(Relationship{-1, 1, L"m", 3, 2}));

  // No matching row: false, and nothing changes.
  EXPECT_FALSE(table->UpdateByObjKey(99, 1, L"#", 1, 1));
  EXPECT_FALSE(table->UpdateByColKey(99, L"#", 1, 1));
  EXPECT_FALSE(table->UpdateByRelColKey(99, 1, L"#", 1));
  EXPECT_FALSE(table->DeleteByObjKey(99));
  EXPECT_FALSE(table->DeleteByObjKeyAndColKey(12, 99));
  EXPECT_FALSE(table->DeleteByRelColKey(99));

  // Removes both rows of column 7, orders 1 and 2. With the row of object -1 deleted next, only
  // (12, 6, s, 4, 33) is left.
  EXPECT_TRUE(table->DeleteByObjKeyAndColKey(12, 7));
  EXPECT_TRUE(table->DeleteByRelColKey(2));
  EXPECT_THAT(ReadAll(table->GetByObjKey(12), ReadRelationship), ElementsAre(Relationship{12, 6, L"s", 4, 33}));
  EXPECT_TRUE(table->DeleteByObjKey(12));
  EXPECT_TRUE(table->GetByObjKey(12)->IsEmpty());
}

TEST_F(ColumnRelationshipTest, StageRelationshipsAreMappedPerColumnInListOrder) {
  AddStageTable();
  auto table = Factory().CreateColumnRelationshipTable(nullptr);
  // The rows are inserted out of order and with gaps: column a lists c, d and 999 at orders 1, 2
  // and 4, and column c lists a and b at orders 1 and 3.
  table->Insert(stage_, c_, L"#", 3, b_);
  table->Insert(stage_, a_, L"#", 2, d_);
  table->Insert(stage_, a_, L"#", 1, c_);
  table->Insert(stage_, c_, L"#", 1, a_);
  table->Insert(stage_, a_, L"m", 1, b_);
  table->Insert(stage_, a_, L"#", 4, 999);  // the related column is no column of the table

  auto joins = Factory().CreateAllStageColumnRelationshipsJoin(nullptr);
  const ColumnRelationshipMap hash = joins->GetRelationshipsOfTypeHash(stage_);
  // Each list follows the order field, so a gives c then d. The entry 999 is dropped because it
  // has no column to join to, and the m row of a stays out of this map.
  EXPECT_EQ(hash, (ColumnRelationshipMap{{{a_, L"A's"}, {{c_, L"C"}, {d_, L"D"}}},
                                         {{c_, L"C"}, {{a_, L"A's"}, {b_, L"B"}}}}));
  EXPECT_EQ(joins->GetRelationshipsOfTypeM(stage_), (ColumnRelationshipMap{{{a_, L"A's"}, {{b_, L"B"}}}}));
  // No row has this type, which gives an empty map and no error.
  EXPECT_TRUE(joins->GetRelationshipsOfTypeS(stage_).empty());

  // Map keys order by key, then by name.
  EXPECT_LT((ColumnKeyAndName{1, L"Z"}), (ColumnKeyAndName{2, L"A"}));
  // A name that is a prefix of another sorts first when the keys are equal.
  EXPECT_LT((ColumnKeyAndName{1, L"A"}), (ColumnKeyAndName{1, L"AB"}));
  // With equal keys a lower-case b must not sort before an upper-case B.
  EXPECT_FALSE((ColumnKeyAndName{1, L"b"}) < (ColumnKeyAndName{1, L"B"}));

  // Which columns list a given one, and what a column lists.
  auto listing = Factory().CreateColumnRelationshipStageColJoin(nullptr);
  // Looks from the other side: of the rows listing c as related, only the one of a has type #. The
  // name and key type returned are those of the listing column a, not of c.
  EXPECT_THAT(ReadAll(listing->GetByObjKeyRelTypeAndRelColKey(stage_, c_, '#'),
                      [](const ColumnRelationshipStageColJoinRow& row) {
                        return std::tuple{row.colKey.Value(), TextOrNull(row.colName), TextOrNull(row.keyType),
                                          row.order.Value()};
                      }),
              ElementsAre(std::tuple{a_, std::wstring(L"A's"), std::wstring(L"B"), 1}));
  // A single quote as the type must be treated as data, giving no rows instead of a broken
  // statement.
  EXPECT_TRUE(listing->GetByObjKeyRelTypeAndRelColKey(stage_, c_, '\'')->IsEmpty());

  auto related = Factory().CreateStageColColumnRelationshipJoin(nullptr);
  auto read = [](const StageColColumnRelationshipJoinRow& row) {
    return std::tuple{row.relColKey.Value(), TextOrNull(row.colName), TextOrNull(row.displayName), TextOrNull(row.relType)};
  };
  using Related = std::tuple<int, std::wstring, std::wstring, std::wstring>;
  // Here the name and display name belong to the related columns. They come by order, a at 1 and b
  // at 3, and a has no display name, so it reads as <NULL>.
  EXPECT_THAT(ReadAll(related->GetRelatedColumnsOfTypeHash(stage_, c_), read),
              ElementsAre(Related{a_, L"A's", L"<NULL>", L"#"}, Related{b_, L"B", L"Bee", L"#"}));
  EXPECT_THAT(ReadAll(related->GetRelatedColumnsOfType(stage_, a_, L"m"), read), ElementsAre(Related{b_, L"B", L"Bee", L"m"}));
  // Without a type filter a has c and d under # and b under m, which makes three; 999 is missing
  // again because the join finds no such column.
  EXPECT_EQ(ReadAll(related->GetRelatedColumns(stage_, a_), read).size(), 3u);
  EXPECT_TRUE(related->GetRelatedColumnsOfType(stage_, a_, L"'")->IsEmpty());
}

TEST_F(ColumnRelationshipTest, DataVaultColumnsAreChosenByTheirArtificialKeyIndicator) {
  // The two tables differ in type, 28 and 30. The link gets a column of the same name and key
  // type, so the queries for type 28 show that it is filtered out.
  const int hub = AddTableObject("Hub O'Customer", 28, "kv_normal_tab", "nt");
  const int link = AddTableObject("Link_Order", 30, "kv_normal_tab", "nt");
  const int artificial = AddColumn("kv_normal_col", "nc", hub, "Cust's Key", "", "", 1,
                                   {{"nc_key_type", std::string("h")}, {"nc_artificial_key_ind", std::string("Y")}});
  // Same table, name and key type as the column above; only the indicator is left unset, so
  // nothing else can tell the two apart.
  const int plain = AddColumn("kv_normal_col", "nc", hub, "Cust's Key", "", "", 2, {{"nc_key_type", std::string("h")}});
  AddColumn("kv_normal_col", "nc", link, "Cust's Key", "", "", 1, {{"nc_key_type", std::string("h")}});

  auto join = Factory().CreateDataVaultRelationshipJoin(nullptr);
  auto read = [](const DataVaultRelationshipJoinRow& row) {
    return std::tuple{row.objKey.Value(), TextOrNull(row.objName), row.colKey.Value()};
  };
  // Mode 0 picks the column whose indicator is Y.
  EXPECT_THAT(ReadAll(join->GetByTypeColumnNameAndKeyType(28, L"Cust's Key", L'h', 0), read),
              ElementsAre(std::tuple{hub, std::wstring(L"Hub O'Customer"), artificial}));
  // Mode 1 picks the column without the indicator, so an unset value counts as not artificial.
  EXPECT_THAT(ReadAll(join->GetByTypeColumnNameAndKeyType(28, L"Cust's Key", L'h', 1), read),
              ElementsAre(std::tuple{hub, std::wstring(L"Hub O'Customer"), plain}));
  EXPECT_TRUE(join->GetByTypeColumnNameAndKeyType(28, L"Cust's Key", L'\'', 1)->IsEmpty());
  // A mode other than 0 or 1 is refused with an exception naming the value, not answered with an
  // empty result.
  EXPECT_EQ(ExceptionText([&] { join->GetByTypeColumnNameAndKeyType(28, L"Cust's Key", L'h', 2); }),
            "Artificial-key mode 2 is neither 0 (artificial keys) nor 1 (the other columns)");
}

}  // namespace
}  // namespace Kelvarin::Dao
