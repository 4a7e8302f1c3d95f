// The table-attribute classes on the Teradata test data source, made by the factory: general
// rows with optional columns, the 'M' row, the UI-configuration test, and the version table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/StageTables/TableAttributesTable.h"
#include "dao/StageTables/TableAttributesVTable.h"
#include "rdbms/ConnectionStatementPool.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

// Runs the attribute table and its version table on the test data source and checks both the SQL
// sent and the rows it leaves. The fixture's statement reports its texts to a callback, so a test
// can read the last one or show by the count that nothing ran. Optional columns that are not set
// stay out of inserts and updates. The row with key 0 and type 'M' is inserted once and updated
// from then on. The attribute table takes plain quotes, while the version table's update wants
// them doubled.
class TableAttributesTableTest : public TdLiteRepositoryTest {
 protected:
  // The table on a statement whose texts the test sees.
  std::shared_ptr<ITableAttributesTable> Table() {
    if (table_ == nullptr) {
      statement_ = Factory().NewActiveStatement();
      // Set before the table is made, so that its very first text is recorded. The callback holds
      // a pointer to the fixture, so the statement must not run once the fixture is gone.
      statement_->SetTraceCallback([this](const std::wstring& sql) { texts_.push_back(sql); });
      table_ = Factory().CreateTableAttributesTable(statement_);
    }
    return table_;
  }
  // A NULL in one of the joined columns makes the whole expression NULL, which comes out here as
  // the text NULL. Callers therefore wrap a column that may be empty in coalesce.
  std::string MRow(const std::string& columns) const {
    return Value("SELECT " + columns + " FROM kv_table_attributes WHERE ta_obj_key = 0 AND ta_type = 'M'")
        .value_or("NULL");
  }

  // Texts in the order they were sent. The list is not cleared between steps, so a test that
  // expects no SQL compares its size before and after.
  std::vector<std::wstring> texts_;

 private:
  std::shared_ptr<Rdbms::IStatement> statement_;
  std::shared_ptr<ITableAttributesTable> table_;
};

TEST_F(TableAttributesTableTest, InsertWritesTheSetColumnsInTableOrderAndTheUpdateOnlyThose) {
  ITableAttributesTable::OptionalColumns columns;
  // Set in the order value, text, indicator, but the SQL lists text, indicator, value: the order
  // comes from the table and not from the caller.
  columns.ta_val_3 = -7;
  columns.ta_text_2 = L"O'Neil";
  // Empty text counts as set and is written as '', while ta_text_1, which is not set, stays NULL.
  columns.ta_ind_1 = L"";
  Table()->Insert(42, L"A", columns);

  EXPECT_EQ(
      texts_.back(),
      L"INSERT INTO kvrepo.kv_table_attributes (ta_obj_key, ta_type, \n    ta_text_2, \n    ta_ind_1, \n    ta_val_3)"
      L" VALUES (42, 'A', \n    'O''Neil', \n    '', \n    -7);");
  EXPECT_EQ(Value("SELECT ta_text_2 || '|' || ta_ind_1 || '|' || ta_val_3 FROM kv_table_attributes"), "O'Neil||-7");
  EXPECT_EQ(Value("SELECT ta_text_1 FROM kv_table_attributes"), std::nullopt);

  ITableAttributesTable::OptionalColumns update;
  // Zero counts as set as well, so it appears in the SET list.
  update.ta_val_1 = 0;
  update.ta_text_12 = L"last";
  // The type goes into the SQL as given, 'a', and still finds the row stored with 'A'.
  Table()->UpdateByObjKeyAndType(42, L"a", update);
  EXPECT_EQ(texts_.back(),
            L"UPDATE kvrepo.kv_table_attributes SET\n    ta_text_12 = 'last', \n    ta_val_1 = 0\n"
            L"WHERE ta_obj_key = 42 AND ta_type = 'a';");
  EXPECT_EQ(Value("SELECT ta_text_2 || '|' || ta_text_12 || '|' || ta_val_1 FROM kv_table_attributes"),
            "O'Neil|last|0");

  const std::size_t before = texts_.size();
  // With no column set there would be nothing to put after SET, so the call returns without
  // sending a statement.
  Table()->UpdateByObjKeyAndType(42, L"A", {});
  EXPECT_EQ(texts_.size(), before) << "an update without columns runs nothing";

  Table()->UpdateText1ByObjKeyAndType(42, L"A", L"it's");
  auto rows = Table()->GetByObjKeyAndType(42, L"A");
  ASSERT_FALSE(rows->IsEmpty());
  // The arrays count from 0: ta_text[0] is ta_text_1 and ta_val[2] is ta_val_3, which still has
  // its -7 from the insert. ta_val_2 was not written at any point and reads as NULL.
  EXPECT_EQ(Rdbms::ToWString(rows->Current().ta_text[0]), L"it's");
  EXPECT_EQ(rows->Current().ta_val[2].Value(), -7);
  EXPECT_TRUE(rows->Current().ta_val[1].IsNull());
}

// One row goes through all the stages, so the expected values carry over what earlier calls
// stored.
TEST_F(TableAttributesTableTest, TheMRowIsInsertedThenUpdatedAndTwoMRowsWriteNothing) {
  // There is no M row yet, so this call inserts one, with text 10 filled and text 1 left NULL.
  Table()->InsertOrUpdateMRowText10(L"ten's");
  EXPECT_EQ(MRow("ta_text_10 || '|' || coalesce(ta_text_1, 'NULL')"), "ten's|NULL");

  Table()->InsertOrUpdateMRow(L"a", L"b", L"c", L"d", 1, 2, 3, L"W", L"X", L"Y", L"Z", L"6", L"7");
  EXPECT_THAT(texts_.back(), StartsWith(L"UPDATE kvrepo.kv_table_attributes SET\n    ta_text_1 = 'a',\n"));
  // Indicator 6 comes last, after indicator 7, and is the one a caller may leave out.
  EXPECT_THAT(texts_.back(),
              HasSubstr(L"    ta_ind_7 = '7',\n    ta_ind_6 = '6'\nWHERE ta_obj_key = 0 AND ta_type = 'M';"));
  // The parts are a, d, 3, W, Z, 6, 7 and ten's. The last was stored by the first call, so the
  // full update leaves text 10 alone.
  EXPECT_EQ(MRow("ta_text_1 || ta_text_4 || ta_val_3 || ta_ind_1 || ta_ind_4 || ta_ind_6 || ta_ind_7 || ta_text_10"),
            "ad3WZ67ten's");

  // Without indicator 6 the update keeps the stored one.
  Table()->InsertOrUpdateMRow(L"o'k", L"b", L"c", L"d", -1, 2, 3, L"W", L"X", L"Y", L"Z", std::nullopt, L"8");
  // Reads as o'k, then -1, the kept 6 and the new 8.
  EXPECT_EQ(MRow("ta_text_1 || ta_val_1 || ta_ind_6 || ta_ind_7"), "o'k-168");
  EXPECT_EQ(Count("kv_table_attributes"), 1);

  // Adds the second M row directly, because the class itself would update the first one instead of
  // inserting another.
  Seed().AddTableAttributes(0, "M", {{"ta_text_1", std::string("second")}});
  // The inner catch compares the message and throws again, so one call proves both the text and
  // the type of the exception.
  EXPECT_THROW(
      {
        try {
          Table()->InsertOrUpdateMRow(L"x", L"x", L"x", L"x", 9, 9, 9, L"X", L"X", L"X", L"X", L"X", L"X");
        } catch (const std::runtime_error& error) {
          EXPECT_EQ(std::string(error.what()), kMoreThanOneRowText);
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(Table()->InsertOrUpdateMRowText10(L"x"), std::runtime_error);
  // Neither of the two rows was touched by the refused calls.
  EXPECT_EQ(Count("kv_table_attributes WHERE ta_text_1 = 'x' OR ta_text_10 = 'x'"), 0);
}

// A new row has no stored indicator to keep, so a missing one is written as NULL, whereas an
// update leaves the stored value as it is.
TEST_F(TableAttributesTableTest, TheFirstMRowInsertLeavesIndicatorSixNull) {
  Table()->InsertOrUpdateMRow(L"a", L"b", L"c", L"d", 1, 2, 3, L"W", L"X", L"Y", L"Z", std::nullopt, L"7");
  EXPECT_THAT(texts_.back(), StartsWith(L"INSERT INTO kvrepo.kv_table_attributes(ta_obj_key, ta_type, ta_text_1,"));
  EXPECT_THAT(texts_.back(), HasSubstr(L", 'Z', NULL, '7');"));
  EXPECT_EQ(MRow("coalesce(ta_ind_6, 'NULL') || ta_ind_7 || coalesce(ta_text_10, 'NULL')"), "NULL7NULL");
}

TEST_F(TableAttributesTableTest, CopiesToVersionsWhichAreReadUpdatedAndDeleted) {
  Seed().AddTableAttributes(5, "A", {{"ta_text_1", std::string("first")}, {"ta_val_1", std::int64_t{1}}});
  Seed().AddTableAttributes(5, "B", {{"ta_text_1", std::string("second")}});
  Seed().AddTableAttributes(6, "A", {{"ta_text_1", std::string("other owner")}});
  Table()->CopyToVersion(1, 5);
  Table()->CopyToVersion(2, 5);
  // Object 5 has two rows, copied under version 1 and again under version 2, which makes four.
  EXPECT_EQ(Count("kv_table_attributes_v WHERE ta_obj_key = 5"), 4);

  auto versions = Factory().CreateTableAttributesVTable(nullptr);
  {
    auto rows = versions->GetByObjKey(5);
    int count = 0;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      EXPECT_EQ(rows->Current().ta_obj_key.Value(), 5);
      ++count;
    }
    EXPECT_EQ(count, 4);
  }
  EXPECT_TRUE(versions->GetByObjKey(7)->IsEmpty());

  // This update also writes what is left empty: ta_text_2 becomes ''. Index 11 stands for column
  // 12 in the indicators and values.
  TableAttributeTexts texts{};
  texts[0] = L"o''clock";
  TableAttributeTexts indicators{};
  indicators[11] = L"Z";
  TableAttributeValues values{};
  values[11] = -12;
  // The object key alone selects the rows, so all four, from both versions, take version number 3
  // and type C.
  EXPECT_TRUE(versions->UpdateByObjKey(5, 3, L"C", texts, indicators, values));
  EXPECT_EQ(
      Count("kv_table_attributes_v WHERE ta_obj_key = 5 AND ta_version_no = 3 AND "
            "ta_type = 'C' AND ta_text_1 = 'o''clock' AND ta_text_2 = '' AND ta_ind_12 = 'Z' AND ta_val_12 = -12"),
      4);
  EXPECT_FALSE(versions->UpdateByObjKey(7, 3, L"C", texts, indicators, values));

  // The update takes its texts with their quotes doubled; a lone quote is refused before any SQL.
  texts[3] = L"o'clock";
  EXPECT_THROW(versions->UpdateByObjKey(5, 4, L"C", texts, indicators, values), std::invalid_argument);
  // The type goes through the same quote check as the texts.
  EXPECT_THROW(versions->UpdateByObjKey(5, 4, L"'", {}, {}, {}), std::invalid_argument);
  EXPECT_EQ(Count("kv_table_attributes_v WHERE ta_version_no = 4"), 0);

  EXPECT_TRUE(versions->DeleteByObjKey(5));
  // The first delete took the rows of both versions, so a second one finds nothing and returns
  // false.
  EXPECT_FALSE(versions->DeleteByObjKey(5));
  EXPECT_EQ(Count("kv_table_attributes"), 3) << "the attribute rows stay";
}

TEST_F(TableAttributesTableTest, DeletesByOwnerAndKind) {
  Seed().AddTableAttributes(5, "A", {});
  Seed().AddTableAttributes(5, "B", {});
  Seed().AddTableAttributes(6, "A", {});
  EXPECT_TRUE(Table()->DeleteByObjKeyAndType(5, L"B"));
  EXPECT_FALSE(Table()->DeleteByObjKeyAndType(5, L"B"));
  // A lone quote is an ordinary value here that matches no row. It gives false, where the version
  // table's update throws.
  EXPECT_FALSE(Table()->DeleteByObjKeyAndType(5, L"'"));
  // Removes what object 5 has left, whatever its type. Object 6 keeps its row.
  Table()->DeleteByObjKey(5);
  EXPECT_EQ(Value("SELECT group_concat(ta_obj_key || ta_type) FROM kv_table_attributes"), "6A");
}

TEST_F(TableAttributesTableTest, AUiConfigurationIsInUseOnlyInTheColumnOfItsType) {
  Seed().AddTableAttributes(10, "N", {{"ta_val_1", std::int64_t{3}}, {"ta_val_2", std::int64_t{4}}});
  Seed().AddTableAttributes(11, "A", {{"ta_val_3", std::int64_t{5}}});
  struct Case {
    int key;
    std::wstring type;
    bool inUse;
  };
  // Key 3 is stored in ta_val_1 and counts for connection properties; key 4 is in ta_val_2 and
  // counts for load-table properties. Key 5 is stored as well, in ta_val_3 of a type A row, and
  // does not count as used.
  for (const Case& c : std::vector<Case>{{3, L"ConnectionProperties", true},
                                         {4, L"ConnectionProperties", false},
                                         {4, L"LoadTableProperties", true},
                                         {3, L"LoadTableProperties", false},
                                         {5, L"ColumnProperties", false}}) {
    EXPECT_EQ(Table()->IsUiConfigurationInUse(c.key, c.type), c.inUse) << c.key << " " << Platform::ToUtf8(c.type);
  }
  const std::size_t before = texts_.size();
  try {
    // The type name must match in letter case too. It is checked before the query, so the number
    // of texts stays the same.
    Table()->IsUiConfigurationInUse(3, L"connectionProperties");
    // Reached when nothing was thrown; without it the test would pass in that case.
    ADD_FAILURE() << "an unknown configuration type was accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_THAT(error.what(), HasSubstr("Unknown UI configuration type \"connectionProperties\""));
  }
  EXPECT_EQ(texts_.size(), before);
}

TEST_F(TableAttributesTableTest, TheLeaseFormBuildsOnTheStatementTheRecordHolds) {
  Rdbms::PooledStatementLease lease;
  // Filling the lease first lets the test tell whether the factory uses this statement or takes
  // another.
  Factory().LeaseStatement(lease);
  const auto leased = lease.GetStatement();
  auto table = Factory().CreateTableAttributesTable(lease);
  EXPECT_EQ(lease.GetStatement(), leased) << "nothing more was leased";
  table->Insert(1, L"A", {});
  EXPECT_EQ(Count("kv_table_attributes"), 1);

  // A record without a statement gives an object on a new statement of the active connection.
  Rdbms::PooledStatementLease empty;
  auto onNew = Factory().CreateTableAttributesTable(empty);
  // The lease stays empty: the new statement belongs to the object alone and is not handed back
  // through the record.
  EXPECT_EQ(empty.GetStatement(), nullptr);
  onNew->Insert(2, L"A", {});
  EXPECT_EQ(Count("kv_table_attributes"), 2);
}

}  // namespace
}  // namespace Kelvarin::Dao
