// The join-object and table-join classes on a Teradata repository of the test data source, made
// by the factory and run through the real driver manager; and the classes the factory makes for
// each repository type (join objects for Teradata alone).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dao/Joins/JoinColTable.h"
#include "dao/Joins/JoinTabTable.h"
#include "dao/Joins/TableJoinsTable.h"
#include "platform/Text.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Testing::Repository::ColumnValues;

using Testing::Utf8;

// These tests insert rows straight into the repository tables through Seed(), call the data-access
// object the factory makes, and check either the row set it returns or the table itself through
// Rows, Value and Count. The helper methods insert one row with the fields a test cares about and
// turn a returned row set into a plain list for comparison. Each test seeds what it needs before
// the call it checks, as the expected keys come from the inserts. The two tests at the end do
// without the repository: they ask a factory of a given repository type for objects on a recording
// statement, and one of them scripts the answers.
class JoinsTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Returns the key the insert yields, which GetByColKey() accepts as the column key. Fields not
  // passed in more stay out of the insert; a group flag left out this way reads back as NULL.
  int AddJoinColumn(int objKey, const std::string& name, int order, ColumnValues more = {}) {
    // The list was taken by value, so putting the three fixed fields in front changes the local
    // copy and not the caller's list.
    more.insert(more.begin(),
                {{"jc_obj_key", std::int64_t{objKey}}, {"jc_col_name", name}, {"jc_order", std::int64_t{order}}});
    return static_cast<int>(Seed().Insert("kv_join_col", more));
  }
  // Reads from the current row to the end and so uses up the row set; a second pass needs a fresh
  // query. A missing name comes out as the text <NULL>, so such a row still shows in the list.
  std::vector<std::string> Names(std::shared_ptr<IRowSet<JoinColTableRow>> rows) {
    std::vector<std::string> names;
    for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Utf8(rows->Current().jc_col_name));
    return names;
  }
  // The parent's key, type and column come first, then the same three for the child. The part
  // numbers and the parent table name are fixed, which gives the update test a value that must
  // stay as it was. tj_options is left out and is expected to read as NULL.
  int AddTableJoin(int parent, int parentType, int parentColumn, int child, int childType, int childColumn) {
    return static_cast<int>(Seed().Insert("kv_table_joins", {{"tj_parent_obj_key", std::int64_t{parent}},
                                                             {"tj_parent_obj_type", std::int64_t{parentType}},
                                                             {"tj_parent_col_key", std::int64_t{parentColumn}},
                                                             {"tj_child_obj_key", std::int64_t{child}},
                                                             {"tj_child_obj_type", std::int64_t{childType}},
                                                             {"tj_child_col_key", std::int64_t{childColumn}},
                                                             {"tj_part", std::int64_t{1}},
                                                             {"tj_max_part", std::int64_t{1}},
                                                             {"tj_parent_table", "P"}}));
  }
  // Value() is called without a null check, as the join key identifies the row. Like Names(), this
  // leaves the row set at its end.
  std::vector<std::int32_t> JoinKeys(std::shared_ptr<IRowSet<TableJoinsTableRow>> rows) {
    std::vector<std::int32_t> keys;
    for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().tj_join_key.Value());
    return keys;
  }
};

// --- Join objects ----------------------------------------------------------------------------

// The counts and the update agree: the update makes grouping columns of exactly the plain
// columns that are no aggregate columns, and leaves transformed columns alone.
TEST_F(JoinsTest, PlainColumnCountsAndTheGroupFlagUpdateAgree) {
  // With no columns for the object both questions are answered false. A count of zero is thus a
  // normal answer, unlike a count query that returns no row at all.
  auto columns = Factory().CreateJoinColTable(nullptr);
  EXPECT_FALSE(columns->HasAnyNonTransformationAggregateColumnsByObjKey(-3));
  EXPECT_FALSE(columns->HasAnyNonTransformationNonAggregateColumnsByObjKey(-3));

  // The sum flag alone would make this an aggregate column, but its transform code takes it out of
  // both counts. That is why the aggregate check for -3 is still false below.
  AddJoinColumn(-3, "summed_but_transformed", 1, {{"jc_sum_flag", "Y"}, {"jc_transform_code", "a + b"}});
  AddJoinColumn(-3, "plain", 2, {{"jc_transform_code", ""}});
  // Flags set to N weigh the same as flags left out: this column counts as non-aggregate and is
  // given the group flag later.
  AddJoinColumn(-3, "flagged_n", 3, {{"jc_sum_flag", "N"}, {"jc_count_flag", "N"}});
  // An aggregate column under another key shows that the object key filters the count: -3 answers
  // false while 7 answers true.
  AddJoinColumn(7, "other_object_counted", 1, {{"jc_count_flag", "Y"}});
  EXPECT_FALSE(columns->HasAnyNonTransformationAggregateColumnsByObjKey(-3));
  EXPECT_TRUE(columns->HasAnyNonTransformationNonAggregateColumnsByObjKey(-3));
  EXPECT_TRUE(columns->HasAnyNonTransformationAggregateColumnsByObjKey(7));

  // The group flag is itself one of the flags that make a column an aggregate one. Setting it on
  // "plain" and "flagged_n" therefore moves both from one count to the other, and the two answers
  // for -3 swap.
  columns->SetGroupFlagOnNonTransformationNonAggregateColumnsByObjKey(-3);
  EXPECT_TRUE(columns->HasAnyNonTransformationAggregateColumnsByObjKey(-3));
  EXPECT_FALSE(columns->HasAnyNonTransformationNonAggregateColumnsByObjKey(-3));
  // Sorting by object key puts the three rows of -3 before the row of 7. The transformed column
  // and the other object's column must still have a NULL group flag.
  EXPECT_EQ(
      Rows("SELECT jc_col_name, jc_group_flag FROM kv_join_col ORDER BY jc_obj_key, jc_order"),
      (std::vector<std::string>{"summed_but_transformed|NULL", "plain|Y", "flagged_n|Y", "other_object_counted|NULL"}));
}

TEST_F(JoinsTest, ColumnsAreReadInColumnOrderByKeyNameAndSortPosition) {
  // The rows go in out of order, so insertion order cannot pass for column order. The sort
  // positions are 1, 0, 2 and -1 for "third", "first", "QTY'ADJ" and "fourth"; just 1 and 2 lie
  // above zero. Those two come back as "QTY'ADJ", "third", because their column orders are 2 and
  // 3; sorting by position would reverse them.
  AddJoinColumn(1, "third", 3, {{"jc_order_by", std::int64_t{1}}, {"jc_src_table", "SALES"}});
  AddJoinColumn(1, "first", 1, {{"jc_order_by", std::int64_t{0}}, {"jc_src_table", "SALES"}});
  const int quoted = AddJoinColumn(1, "QTY'ADJ", 2, {{"jc_order_by", std::int64_t{2}}});
  AddJoinColumn(1, "fourth", 4, {{"jc_order_by", std::int64_t{-1}}, {"jc_src_table", "STORE"}});
  AddJoinColumn(2, "other", 1, {{"jc_src_table", "OTHER"}});
  Seed().Insert("kv_join_col", {{"jc_obj_key", std::int64_t{1}}, {"jc_order", std::int64_t{5}}});  // no name

  auto columns = Factory().CreateJoinColTable(nullptr);
  EXPECT_THAT(Names(columns->GetByObjKey(1)), ElementsAre("first", "QTY'ADJ", "third", "fourth", "<NULL>"));
  // Filtered on the sort position, ordered by the column order.
  EXPECT_THAT(Names(columns->GetOrderByColumnsByObjKey(1)), ElementsAre("QTY'ADJ", "third"));
  EXPECT_THAT(Names(columns->GetByColKey(quoted)), ElementsAre("QTY'ADJ"));
  // The name is matched without regard to case, and its apostrophe must reach the database as part
  // of the value. No object key is given, so the search is not tied to one object.
  EXPECT_THAT(Names(columns->GetByColName(L"qty'adj")), ElementsAre("QTY'ADJ"));
  EXPECT_TRUE(columns->GetByColName(L"")->IsEmpty());
  EXPECT_TRUE(columns->GetByColKey(-5)->IsEmpty());
  std::vector<std::string> sources;
  // Each source table is reported once: SALES stands on two columns but appears a single time. The
  // two columns without a source table together give one NULL entry, and OTHER stays out because
  // it belongs to object 2.
  for (auto rows = columns->GetSourceTablesByObjKey(1); !rows->IsEnd(); rows->MoveNext()) {
    sources.push_back(Utf8(rows->Current().jc_src_table));
  }
  EXPECT_THAT(sources, UnorderedElementsAre("SALES", "STORE", "<NULL>"));
}

TEST_F(JoinsTest, JoinObjectsAreReadAndTheirCreationInTheDatabaseIsRecorded) {
  Seed().Insert("kv_join_tab", {{"jt_obj_key", std::int64_t{5}},
                                {"jt_table_name", "JI_SALES"},
                                {"jt_doc_9", "ninth"},
                                {"jt_indexspace", "SPACE"}});
  auto joinObjects = Factory().CreateJoinTabTable(nullptr);
  joinObjects->SetDbCreatedAndModifiedByObjKey(5);
  joinObjects->SetDbCreatedAndModifiedByObjKey(6);  // no such object: nothing happens
  auto rows = joinObjects->GetByObjKey(5);
  ASSERT_FALSE(rows->IsEmpty());
  const JoinTabTableRow& row = rows->Current();
  EXPECT_EQ(Utf8(row.jt_table_name), "JI_SALES");
  EXPECT_EQ(Utf8(row.jt_doc_9), "ninth");
  EXPECT_EQ(Utf8(row.jt_indexspace), "SPACE");
  // Recording the creation in the database fills the two jt_db... dates and leaves jt_created as
  // it was.
  EXPECT_TRUE(row.jt_created.IsNull());
  ASSERT_FALSE(row.jt_dbcreated_dt.IsNull());
  EXPECT_EQ(row.jt_dbcreated_dt.Value().year, row.jt_dbmodified_dt.Value().year);
  rows.reset();
  // The check above compares just the years; here the database compares the full values and
  // answers 1 for equal. The query needs no WHERE clause because a single row was seeded.
  EXPECT_EQ(Value("SELECT jt_dbcreated_dt = jt_dbmodified_dt FROM kv_join_tab"), "1");
  EXPECT_TRUE(joinObjects->GetByObjKey(6)->IsEmpty());
}

// --- Table joins -----------------------------------------------------------------------------

TEST_F(JoinsTest, TableJoinsAreFoundByEachKeyAndThoseWithAZeroObjectKey) {
  auto joins = Factory().CreateTableJoinsTable(nullptr);
  EXPECT_TRUE(joins->IsTableEmpty());
  const int first = AddTableJoin(1, 5, 10, 2, 6, 20);
  // One join has a zero child key and the next a zero parent key, so GetWithZeroObjKey() must look
  // at both sides to return the two of them. The column keys all differ, which lets a column key
  // pick out one join.
  const int zeroChild = AddTableJoin(1, 5, 11, 0, 6, 21);
  const int zeroParent = AddTableJoin(0, 5, 12, 2, 6, 22);
  EXPECT_FALSE(joins->IsTableEmpty());
  EXPECT_THAT(JoinKeys(joins->GetByJoinKey(first)), ElementsAre(first));
  EXPECT_THAT(JoinKeys(joins->GetByParentObjKey(1)), UnorderedElementsAre(first, zeroChild));
  EXPECT_THAT(JoinKeys(joins->GetByParentColKey(12)), ElementsAre(zeroParent));
  EXPECT_THAT(JoinKeys(joins->GetByChildObjKey(2)), UnorderedElementsAre(first, zeroParent));
  EXPECT_THAT(JoinKeys(joins->GetByChildColKey(21)), ElementsAre(zeroChild));
  EXPECT_THAT(JoinKeys(joins->GetWithZeroObjKey()), UnorderedElementsAre(zeroChild, zeroParent));
  // JoinKeys() ran the earlier row set to its end, so the row is queried again to look at its
  // fields.
  auto rows = joins->GetByJoinKey(first);
  EXPECT_EQ(Utf8(rows->Current().tj_parent_table), "P");
  EXPECT_TRUE(rows->Current().tj_options.IsNull());
}

TEST_F(JoinsTest, AnUpdateWritesOnlyTheKeysItIsGiven) {
  const int join = AddTableJoin(1, 5, 10, 2, 6, 20);
  // A twin with the same values under another join key: it would change too if the update did not
  // filter on the join key.
  const int other = AddTableJoin(1, 5, 10, 2, 6, 20);
  auto joins = Factory().CreateTableJoinsTable(nullptr);
  const std::string read =
      "SELECT tj_parent_obj_key, tj_child_obj_key, tj_parent_col_key, tj_child_col_key, "
      "tj_parent_obj_type, tj_part FROM kv_table_joins WHERE tj_join_key = ";
  // After the join key come parent object, child object, parent column and child column, an order
  // unlike that of AddTableJoin(). Here -10 and 7 replace the parent object and the child column,
  // while std::nullopt keeps 2 and 10.
  joins->UpdateByJoinKey(join, -10, std::nullopt, std::nullopt, 7);
  EXPECT_EQ(Rows(read + std::to_string(join)), (std::vector<std::string>{"-10|2|10|7|5|1"}));
  // Two updates with one value each build on the earlier result: 30 goes to the parent column,
  // then 40 to the child object, and -10 and 7 survive from before.
  joins->UpdateByJoinKey(join, std::nullopt, std::nullopt, 30, std::nullopt);
  joins->UpdateByJoinKey(join, std::nullopt, 40, std::nullopt, std::nullopt);
  EXPECT_EQ(Rows(read + std::to_string(join)), (std::vector<std::string>{"-10|40|30|7|5|1"}));
  joins->UpdateByJoinKey(join, 1, 2, 3, 4);
  EXPECT_EQ(Rows(read + std::to_string(join)), (std::vector<std::string>{"1|2|3|4|5|1"}));
  EXPECT_EQ(Rows(read + std::to_string(other)), (std::vector<std::string>{"1|2|10|20|5|1"}));
  // Nothing to set: the statement has no SET clause and the database refuses it.
  EXPECT_THAT(
      [&] { joins->UpdateByJoinKey(join, std::nullopt, std::nullopt, std::nullopt, std::nullopt); },
      ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("Execution of a SQL statement returned an error")));
}

TEST_F(JoinsTest, DeletingAnObjectsJoinsTakesItsRowsAsParentAndAsChildOfThatType) {
  AddTableJoin(1, 5, 10, 2, 6, 20);  // the object as parent
  AddTableJoin(3, 6, 11, 1, 5, 21);  // the object as child
  // Object key and type have to match together on the same side. This row has object 1 on both
  // sides but with type 7, and the next has type 5 with object 4, so neither is deleted.
  const int otherType = AddTableJoin(1, 7, 12, 1, 7, 22);
  const int otherObject = AddTableJoin(4, 5, 13, 2, 6, 23);
  auto joins = Factory().CreateTableJoinsTable(nullptr);
  joins->DeleteByObjKeyAndType(1, 5);
  EXPECT_THAT(Rows("SELECT tj_join_key FROM kv_table_joins ORDER BY tj_join_key"),
              ElementsAre(std::to_string(otherType), std::to_string(otherObject)))
      << "the object's rows of that type go, the others stay";
  EXPECT_EQ(Count("kv_table_joins"), 2);
}

// --- Creation --------------------------------------------------------------------------------

TEST(JoinFlavoursTest, JoinObjectsAreMadeForTeradataAloneAndTableJoinsForEveryType) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  // Type 4 is the one that yields join objects. Type 0 goes through the same checks as 2, 3 and 5:
  // it still gets a table-joins object, and asking for either join-object class throws.
  for (std::int32_t type : {2, 3, 4, 5, 0}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    EXPECT_NE(dynamic_cast<TableJoinsTable*>(factory->CreateTableJoinsTable(statement).get()), nullptr) << type;
    if (type == 4) {
      EXPECT_NE(dynamic_cast<JoinColTable*>(factory->CreateJoinColTable(statement).get()), nullptr);
      EXPECT_NE(dynamic_cast<JoinTabTable*>(factory->CreateJoinTabTable(statement).get()), nullptr);
    } else {
      EXPECT_THAT(
          [&] { factory->CreateJoinColTable(statement); },
          ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
      EXPECT_THAT(
          [&] { factory->CreateJoinTabTable(statement); },
          ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("Unsupported metadata repository type")));
    }
  }
}

// The count reads exactly one non-negative count.
TEST(JoinFlavoursTest, ACountOfNoRowsSeveralRowsOrBelowZeroIsRefused) {
  auto factory = Testing::FactoryOfRepositoryType(4);
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto columns = factory->CreateJoinColTable(statement);
  using Rows = std::vector<Testing::ScriptedRow>;
  // The scripted answers are used up in order, one per query, so the calls below must keep this
  // sequence: no row, two rows, a count of -1, then a NULL count.
  statement->AnswerNext(Rows{});
  statement->AnswerNext(Rows{{1}, {2}});
  statement->AnswerNext(Rows{{-1}});
  statement->AnswerNext(Rows{{std::nullopt}});
  EXPECT_THAT([&] { columns->HasAnyNonTransformationAggregateColumnsByObjKey(1); },
              ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq(
                  "no rows gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()")));
  EXPECT_THAT([&] { columns->HasAnyNonTransformationNonAggregateColumnsByObjKey(1); },
              ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq(
                  "multiple rows gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()")));
  EXPECT_THAT([&] { columns->HasAnyNonTransformationAggregateColumnsByObjKey(1); },
              ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq(
                  "negative count gotten in JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey()")));
  // A NULL count has no check of its own in the expected messages; the error is the one raised on
  // reading the value of a null field.
  EXPECT_THAT([&] { columns->HasAnyNonTransformationAggregateColumnsByObjKey(1); },
              ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq("Can't access null object")));
}

}  // namespace
}  // namespace Kelvarin::Dao
