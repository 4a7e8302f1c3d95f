// The object catalogue: the Teradata flavour through the factory against the Teradata test data
// source, and how the other flavours insert and read the new key back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Objects/ObjObjectTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Exercises the object catalogue on a Teradata-flavoured test repository and checks each write
// with raw SQL next to what the table object itself returns. Rows come either from Insert, which
// also reads the new key back, or straight from Seed(), which bypasses the table object. Searches
// hand back row sets that Names walks to the end, so one row set serves one check. The two plain
// tests at the end touch no repository: they give the table a RecordingStatement and compare the
// exact SQL text of the other flavours.
class ObjObjectTableTest : public TdLiteRepositoryTest {
 protected:
  // Advances the caller's row set to its end, so a second call on the same row set would give an
  // empty list. Names come back in row order; where a search promises no order, the tests compare
  // with UnorderedElementsAre.
  static std::vector<std::wstring> Names(const std::shared_ptr<IRowSet<ObjObjectTableRow>>& rows) {
    std::vector<std::wstring> names;
    for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
    return names;
  }
  // Schema "dw" and active "Y" are fixed here, and the full-row texts expected further down count
  // on them. Going through Seed() lets a test set up names that Insert would reject with an
  // exception.
  int AddObject(const std::string& name, int type, int group, int project, int target = 0) {
    return static_cast<int>(Seed().Insert("kv_obj_object", {{"oo_name", name},
                                                            {"oo_type_key", std::int64_t{type}},
                                                            {"oo_group_key", std::int64_t{group}},
                                                            {"oo_project_key", std::int64_t{project}},
                                                            {"oo_schema", std::string("dw")},
                                                            {"oo_active", std::string("Y")},
                                                            {"oo_target_key", std::int64_t{target}}}));
  }

  void SetUp() override {
    // Must come first: Factory() is inherited from the base fixture, and the table is made from
    // it.
    TdLiteRepositoryTest::SetUp();
    table_ = Factory().CreateObjObjectTable(nullptr);
  }

  std::shared_ptr<IObjObjectTable> table_;
};

TEST_F(ObjObjectTableTest, InsertsObjectsAndReadsThemEveryWay) {
  const std::int32_t stage = table_->Insert(L"Stage_Sales", 7, 2, 3, L"dw", L"Y", 0);
  // Apostrophes in both name and schema show that text values are quoted: unquoted, the one in
  // O'Neil's would end the SQL literal early.
  const std::int32_t load = table_->Insert(L"O'Neil's load", 8, 2, 4, L"it's", L"N", 5);
  EXPECT_THAT(Rows("SELECT oo_obj_key, oo_name, oo_type_key, oo_group_key, oo_project_key, oo_schema, oo_active, "
                   "oo_target_key FROM kv_obj_object ORDER BY oo_obj_key"),
              ElementsAre(std::to_string(stage) + "|Stage_Sales|7|2|3|dw|Y|0",
                          std::to_string(load) + "|O'Neil's load|8|2|4|it's|N|5"));

  EXPECT_THAT(Names(table_->GetAll()), UnorderedElementsAre(L"Stage_Sales", L"O'Neil's load"));
  // Kept in a variable because two fields of the same current row are read; the reset gives the
  // row set up before the next query starts.
  auto byKey = table_->GetByKey(load);
  EXPECT_EQ(Rdbms::ToWString(byKey->Current().schema), L"it's");
  EXPECT_EQ(byKey->Current().targetKey.Value(), 5);
  byKey.reset();
  // Name searches ignore case but return the stored spelling.
  EXPECT_THAT(Names(table_->GetByName(L"STAGE_SALES")), ElementsAre(L"Stage_Sales"));
  EXPECT_THAT(Names(table_->GetByName(L"o'neil's LOAD")), ElementsAre(L"O'Neil's load"));
  EXPECT_THAT(Names(table_->GetByType(8)), ElementsAre(L"O'Neil's load"));
  // Type 8 is given twice, yet its object may come back once only.
  EXPECT_THAT(Names(table_->GetByTypes({8, 7, 8})), UnorderedElementsAre(L"Stage_Sales", L"O'Neil's load"));
  EXPECT_THAT(Names(table_->GetByGroup(2)), UnorderedElementsAre(L"Stage_Sales", L"O'Neil's load"));
  EXPECT_THAT(Names(table_->GetByProject(3)), ElementsAre(L"Stage_Sales"));
  EXPECT_THAT(Names(table_->GetByTarget(5)), ElementsAre(L"O'Neil's load"));
  // The order comes from the names, not from the type list or the keys: O sorts before S although
  // Stage_Sales was inserted first and its type 7 is listed first.
  EXPECT_THAT(Names(table_->GetByTypesOrderedByName({7, 8})), ElementsAre(L"O'Neil's load", L"Stage_Sales"));
  EXPECT_TRUE(table_->GetByTarget(6)->IsEmpty());

  // An empty type list still yields a usable row set rather than null, already at its end, so
  // callers can loop over it without a special case.
  for (auto empty : {table_->GetByTypes({}), table_->GetByTypesOrderedByName({})}) {
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_TRUE(empty->IsEnd());
  }
}

// The new key is looked up by name without regard to case plus the type. With STAGE_SALES of type
// 7 present, inserting Stage_Sales of type 7 makes that lookup match two rows, and Insert throws
// rather than pick one.
TEST_F(ObjObjectTableTest, AKeyReadBackByNameAndTypeIsNeverAnotherRowsKey) {
  AddObject("STAGE_SALES", 7, 0, 0);
  // The inner try compares the message and then rethrows; without the rethrow EXPECT_THROW would
  // see no exception and fail.
  EXPECT_THROW(
      {
        try {
          table_->Insert(L"Stage_Sales", 7, 1, 1, L"", L"Y", 0);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
          throw;
        }
      },
      std::runtime_error);
  // Two rows are the seeded one and the one whose Insert threw, so a caller that catches this
  // exception must not simply insert again.
  EXPECT_EQ(Count("kv_obj_object"), 2);                                 // the new row stays
  EXPECT_GT(table_->Insert(L"Stage_Sales", 8, 1, 1, L"", L"Y", 0), 0);  // another type: one row
}

TEST_F(ObjObjectTableTest, FindByNameContainingKeepsToItsTypesAndUsesTheRepositorysLike) {
  // The underscore in the search text acts as the LIKE wildcard for one character, which is why
  // "axb" matches "a_b". The rows of types 4 and 11 contain the text as well but are left out for
  // their type, while those of types 7 and 1 are returned.
  AddObject("axb", 7, 0, 0);
  AddObject("a_b procedure", 1, 0, 0);
  AddObject("a_b template", 4, 0, 0);
  AddObject("a_b connection", 11, 0, 0);
  AddObject("ab", 13, 0, 0);
  EXPECT_THAT(Names(table_->FindByNameContaining(L"a_b")), UnorderedElementsAre(L"axb", L"a_b procedure"));
  EXPECT_TRUE(table_->FindByNameContaining(L"O'Neil")->IsEmpty());
}

TEST_F(ObjObjectTableTest, UpdatesRenamesAndDeletesTellWhetherTheyTouchedARow) {
  const int first = AddObject("First", 7, 1, 10);
  const int second = AddObject("Second", 7, 1, 20, 5);
  const int third = AddObject("Third", 8, 2, 20, 5);
  const std::string all =
      "SELECT oo_name, oo_type_key, oo_group_key, oo_project_key, oo_schema, oo_active, "
      "oo_target_key FROM kv_obj_object ORDER BY oo_obj_key";

  EXPECT_TRUE(table_->UpdateByKey(first, L"First'", 7, 1, 10, L"s'", L"N", 0));
  EXPECT_FALSE(table_->UpdateByKey(999, L"x", 1, 1, 1, L"", L"Y", 0));
  // The name is the search value here, matched in any case and not written: the row keeps the
  // spelling "Second" while its other columns change.
  EXPECT_TRUE(table_->UpdateByName(L"SECOND", 999, 9, 3, 30, L"t", L"Y", 6));  // the key is not used
  EXPECT_FALSE(table_->UpdateByName(L"None", first, 9, 3, 30, L"t", L"Y", 6));
  EXPECT_THAT(Rows(all), ElementsAre("First'|7|1|10|s'|N|0", "Second|9|3|30|t|Y|6", "Third|8|2|20|dw|Y|5"));

  // Each of these four calls finds the row by a value an earlier call stored: type 9 came from
  // UpdateByName, group 4 from UpdateByType, project 41 from UpdateByGroup and target 7 from the
  // calls before. Reordering them breaks the chain.
  EXPECT_TRUE(table_->UpdateByType(9, 0, L"Second", 4, 40, L"u", L"N", 7));
  EXPECT_TRUE(table_->UpdateByGroup(4, 0, L"Second", 9, 41, L"u", L"N", 7));
  EXPECT_TRUE(table_->UpdateByProject(41, 0, L"Second", 9, 4, L"v", L"N", 7));
  EXPECT_TRUE(table_->UpdateByTarget(7, 0, L"Second", 9, 4, 41, L"w", L"Y"));
  // No row has the value 99 in the searched column, so each update must report false.
  EXPECT_FALSE(table_->UpdateByType(99, 0, L"x", 1, 1, L"", L"Y", 0));
  EXPECT_FALSE(table_->UpdateByGroup(99, 0, L"x", 1, 1, L"", L"Y", 0));
  EXPECT_FALSE(table_->UpdateByProject(99, 0, L"x", 1, 1, L"", L"Y", 0));
  EXPECT_FALSE(table_->UpdateByTarget(99, 0, L"x", 1, 1, 1, L"", L"Y"));
  EXPECT_EQ(Rows(all)[1], "Second|9|4|41|w|Y|7");
  EXPECT_TRUE(table_->UpdateByProject(20, 0, L"Both", 9, 4, L"v", L"N", 7));  // two rows at once
  // Second was moved to project 41 above and so keeps its name; the row still in project 20 takes
  // the new one.
  EXPECT_THAT(Rows("SELECT oo_name FROM kv_obj_object ORDER BY oo_obj_key"), ElementsAre("First'", "Second", "Both"));
  // Gives the third row its own name and values back, which the checks below expect.
  EXPECT_TRUE(table_->UpdateByKey(third, L"Third", 8, 2, 20, L"dw", L"Y", 5));

  EXPECT_TRUE(table_->RenameByKey(second, L"Ma'am"));
  EXPECT_FALSE(table_->RenameByKey(999, L"x"));
  // Takes the active state as a bool and stores it as text: false becomes 'N' and, further down,
  // true becomes 'Y'.
  EXPECT_TRUE(table_->UpdateByKeyWithActiveFlag(third, L"Third", 8, 2, 20, L"dw", false, 5));
  EXPECT_FALSE(table_->UpdateByKeyWithActiveFlag(999, L"x", 1, 1, 1, L"", true, 0));
  // These two calls are checked through the stored rows alone: the first row must show target 8
  // and the name "Renamed", with its other columns as they were.
  table_->SetTarget(first, 8);
  table_->RenameByName(L"FIRST'", L"Renamed");
  EXPECT_THAT(Rows(all), ElementsAre("Renamed|7|1|10|s'|N|8", "Ma'am|9|4|41|w|Y|7", "Third|8|2|20|dw|N|5"));
  EXPECT_TRUE(table_->UpdateByKeyWithActiveFlag(third, L"Third", 8, 2, 20, L"dw", true, 5));
  EXPECT_EQ(Value("SELECT oo_active FROM kv_obj_object WHERE oo_name = 'Third'"), "Y");

  EXPECT_TRUE(table_->DeleteByName(L"ma'AM"));
  // The second delete finds nothing left and must say so; the same pair of calls is repeated for
  // the other delete methods.
  EXPECT_FALSE(table_->DeleteByName(L"Ma'am"));
  EXPECT_TRUE(table_->DeleteByKey(first));
  EXPECT_FALSE(table_->DeleteByKey(first));
  EXPECT_THAT(Rows("SELECT oo_name FROM kv_obj_object"), ElementsAre("Third"));

  // Each column has its own range of values, so a delete that searched the wrong column would find
  // no row and return false. Type 33 is shared by two rows, which one call must remove together.
  AddObject("Target", 30, 60, 70, 80);
  AddObject("Group", 31, 61, 71, 81);
  AddObject("Project", 32, 62, 72, 82);
  AddObject("Type", 33, 63, 73, 83);
  AddObject("Type too", 33, 64, 74, 84);
  EXPECT_TRUE(table_->DeleteByTarget(80));
  EXPECT_FALSE(table_->DeleteByTarget(80));
  EXPECT_TRUE(table_->DeleteByGroup(61));
  EXPECT_FALSE(table_->DeleteByGroup(61));
  EXPECT_TRUE(table_->DeleteByProject(72));
  EXPECT_FALSE(table_->DeleteByProject(72));
  EXPECT_TRUE(table_->DeleteByType(33));
  EXPECT_FALSE(table_->DeleteByType(33));
  EXPECT_THAT(Rows("SELECT oo_name FROM kv_obj_object"), ElementsAre("Third"));
}

TEST_F(ObjObjectTableTest, CountsObjectsOnATargetAndClearsTheTargetsOfAConnection) {
  const int warehouse = Seed().AddConnection({.name = "Warehouse"});
  const int other = Seed().AddConnection({.name = "Other"});
  // Both connections own a target named "Sales'", so the count has to go by connection and target
  // name together: two objects on the first, one on the second.
  const int sales = Seed().AddTarget({.name = "Sales'", .connectionKey = warehouse});
  Seed().AddTarget({.name = "Empty", .connectionKey = warehouse});
  const int elsewhere = Seed().AddTarget({.name = "Sales'", .connectionKey = other});
  AddObject("one", 7, 0, 0, sales);
  AddObject("two", 8, 0, 0, sales);
  AddObject("three", 8, 0, 0, elsewhere);

  EXPECT_EQ(table_->CountObjectsUsingTarget(L"WAREHOUSE", L"sales'"), 2);
  EXPECT_EQ(table_->CountObjectsUsingTarget(L"Other", L"Sales'"), 1);
  EXPECT_EQ(table_->CountObjectsUsingTarget(L"Warehouse", L"Empty"), 0);
  EXPECT_EQ(table_->CountObjectsUsingTarget(L"Other", L"Empty"), 0);  // no such target of that connection
  EXPECT_EQ(table_->CountConnections(), 2);

  table_->ClearTargetsOfConnection(warehouse);
  table_->ClearTargetsOfConnection(9999);  // no targets: nothing changes
  // Only the objects on the warehouse target drop to 0; "three" keeps its target because that one
  // belongs to the other connection. Leaving out type 11 limits the listing to the three objects
  // added above.
  EXPECT_THAT(Rows("SELECT oo_name, oo_target_key FROM kv_obj_object WHERE oo_type_key <> 11 ORDER BY oo_obj_key"),
              ElementsAre("one|0", "two|0", "three|" + std::to_string(elsewhere)));
  EXPECT_EQ(table_->CountObjectsUsingTarget(L"Warehouse", L"Sales'"), 0);
}

TEST(ObjObjectTableFlavourTest, EachFlavourInsertsAndReadsTheNewKeyBackItsOwnWay) {
  // The text starts after the opening bracket and stops before the first value, so that the Oracle
  // case can put its key column and sequence value in front of each half.
  const std::wstring columns =
      L"oo_name, oo_type_key, oo_group_key, oo_project_key, oo_schema, oo_active, oo_target_key) VALUES (";
  const std::wstring values = L"'O''Neil', 7, 2, 3, 'dw', 'Y', 0)";
  // Read-back for the flavours that search for the new row: the apostrophe is doubled inside the
  // literal and both sides are upper-cased, so case does not count.
  const std::wstring byName =
      L"SELECT oo_obj_key FROM kvrepo.kv_obj_object WHERE UPPER(oo_name) = UPPER('O''Neil') AND oo_type_key = 7";
  struct Case {
    std::int32_t type;
    std::wstring insert;
    std::wstring readBack;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_obj_object (" + columns + values + L";", L"SELECT @@IDENTITY;"},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_obj_object (" + columns + values + L";", byName + L";"},
      {Testing::kOracle,  // the sequence without the qualifier; no terminator
       L"INSERT INTO kvrepo.kv_obj_object (oo_obj_key, " + columns + L"kv_obj_object_seq.nextval, " + values, byName},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // The answers are used in order: the first, without rows, goes to the insert, the second,
    // holding key 42, to the read-back.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    auto table = Testing::FactoryOfRepositoryType(c.type)->CreateObjObjectTable(statement);
    EXPECT_EQ(table->Insert(L"O'Neil", 7, 2, 3, L"dw", L"Y", 0), 42) << c.type;
    // Compared before the second Insert, which would add its own statements to the recorded texts.
    EXPECT_THAT(statement->Texts(), ElementsAre(c.insert, c.readBack)) << c.type;
    // No answers are left by now, so the read-back gets no row and the result is -1 instead of an
    // exception.
    EXPECT_EQ(table->Insert(L"O'Neil", 7, 2, 3, L"dw", L"Y", 0), -1) << c.type;  // the read-back finds no row
  }
}

// The exact text matters here, including the four spaces before each column. UpdateByName leaves
// oo_name out of the SET list and the key it is passed appears nowhere; UpdateByKey does set
// oo_name and uses the key in its WHERE clause.
TEST(ObjObjectTableTextTest, AWholeRowUpdateSetsEveryColumnButTheOneItFindsTheRowsBy) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto table = Testing::FactoryOfRepositoryType(Testing::kOracle)->CreateObjObjectTable(statement);
  table->UpdateByName(L"O'Neil", 1, 9, 3, 30, L"t", L"Y", 6);
  table->UpdateByKey(1, L"n", 9, 3, 30, L"t", L"Y", 6);
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"UPDATE kvrepo.kv_obj_object SET     oo_type_key = 9,     oo_group_key = 3,     "
                          L"oo_project_key = 30,     oo_schema = 't',     oo_active = 'Y',     oo_target_key = 6 "
                          L"WHERE UPPER(oo_name) = UPPER('O''Neil')",
                          L"UPDATE kvrepo.kv_obj_object SET     oo_name = 'n',     oo_type_key = 9,     "
                          L"oo_group_key = 3,     oo_project_key = 30,     oo_schema = 't',     oo_active = 'Y',     "
                          L"oo_target_key = 6 WHERE oo_obj_key = 1"));
}

}  // namespace
}  // namespace Kelvarin::Dao
