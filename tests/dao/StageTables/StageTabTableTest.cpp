// Stage tables: round trips on the Teradata test data source through the factory, and the texts
// that differ by flavour.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/StageTables/StageTabTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Puts the stage table class through two kinds of check: rows are written, read back and counted
// on the test data source, and the SQL text for repository types 2 to 5 is compared on a recording
// statement. Both start from StageTable, which fills one set of values that a test then varies.
// Texts go in with their quotes already doubled, so a quote stands twice in the SQL and once in
// the stored row.
const SQL_TIMESTAMP_STRUCT kCreated{2024, 2, 29, 13, 45, 10, 123456789};
const SQL_TIMESTAMP_STRUCT kUpdated{2025, 1, 2, 3, 4, 5, 0};

// Apart from object key and table name the values are fixed, so two rows made here share short
// name, type, build key and update key, and a lookup by one of those finds both.
StageTabTableValues StageTable(std::int32_t objKey, const std::wstring& name) {
  StageTabTableValues values;
  values.st_obj_key = objKey;
  values.st_table_name = name;
  values.st_short_name = L"short";
  values.st_schema = L"stage_db";
  values.st_description = L"O''Neil''s stage";
  values.st_active = L"Y";
  values.st_type_ind = L"s";
  values.st_created = kCreated;
  values.st_updated = kUpdated;
  values.st_initial_kb = -1;
  values.st_build_key = 11;
  values.st_update_key = 12;
  values.st_dbcreated_dt = kCreated;
  values.st_dbmodified_dt = kUpdated;
  // Documents count from 1 and the array from 0: st_doc[8] holds "doc 9" and belongs in column
  // st_doc_9. A different text per column makes a shifted column show up.
  for (std::size_t n = 1; n <= kStageTabDocuments; ++n) values.st_doc[n - 1] = L"doc " + std::to_wstring(n);
  values.st_attributes = L"attributes";
  values.st_pct_free = 10;
  values.st_buffer_pool_ind = L"B";
  values.st_indexspace = L"index space";
  return values;
}

class StageTabTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Made on the first call and then reused, so the calls within one test share the same object.
  std::shared_ptr<IStageTabTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateStageTabTable(nullptr);
    return table_;
  }

 private:
  std::shared_ptr<IStageTabTable> table_;
};

TEST_F(StageTabTableTest, ARowRoundTripsWithItsProcedureKeysAndMicrosecondTimestamps) {
  ASSERT_TRUE(Table()->Insert(StageTable(5, L"Stage_A")));
  // Reads the columns by plain SQL before the object reads them, so a mistake shared by its write
  // and its read cannot hide. A NULL in one of the joined columns would make the whole text NULL
  // and fail the check.
  EXPECT_EQ(Value("SELECT st_doc_8 || '|' || st_attributes || '|' || st_doc_9 || '|' || st_doc_16 || '|' || "
                  "st_indexspace FROM kv_stage_tab"),
            "doc 8|attributes|doc 9|doc 16|index space");

  auto rows = Table()->GetByObjKey(5);
  ASSERT_FALSE(rows->IsEmpty());
  const StageTabTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.st_table_name), L"Stage_A");
  EXPECT_EQ(Rdbms::ToWString(row.st_description), L"O'Neil's stage");
  EXPECT_EQ(row.st_initial_kb.Value(), -1);
  EXPECT_EQ(row.st_build_key.Value(), 11);
  EXPECT_EQ(row.st_update_key.Value(), 12);
  // The fraction counts nanoseconds. 123456789 is written with six digits as .123456 and so comes
  // back as 123456000.
  EXPECT_EQ(row.st_created.Value().fraction, 123456000u);
  EXPECT_EQ(row.st_dbmodified_dt.Value().year, 2025);
  EXPECT_EQ(Rdbms::ToWString(row.st_doc[15]), L"doc 16");
  EXPECT_EQ(row.st_pct_free.Value(), 10);
  EXPECT_EQ(Rdbms::ToWString(row.st_tablespace), L"");
  // Stepping past the first row must reach the end, which shows that the key matched a single row.
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEnd());
}

// The steps build on one another: the updates change the names and build keys that the deletes at
// the end look for.
TEST_F(StageTabTableTest, LooksUpUpdatesAndDeletesByEachKey) {
  ASSERT_TRUE(Table()->Insert(StageTable(5, L"STAGE_A")));
  ASSERT_TRUE(Table()->Insert(StageTable(6, L"stage_b")));

  // Starts at the current row without a MoveNext, since a new row set already stands on its first
  // row. Sorting keeps the comparison independent of the order in which rows arrive.
  auto keysOf = [](std::shared_ptr<IRowSet<StageTabTableRow>> rows) {
    std::vector<int> keys;
    for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().st_obj_key.Value());
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  // STAGE_A is found as stage_a, and the short name and type below also match in the other letter
  // case.
  EXPECT_EQ(keysOf(Table()->GetByTableName(L"stage_a")), std::vector<int>{5});
  EXPECT_EQ(keysOf(Table()->GetByShortName(L"SHORT")), (std::vector<int>{5, 6}));
  EXPECT_EQ(keysOf(Table()->GetByBuildKey(11)), (std::vector<int>{5, 6}));
  EXPECT_EQ(keysOf(Table()->GetByUpdateKey(12)), (std::vector<int>{5, 6}));
  EXPECT_EQ(keysOf(Table()->GetByTypeInd(L"S")), (std::vector<int>{5, 6}));
  // A key without a row gives an empty row set, not an exception.
  EXPECT_TRUE(Table()->GetByObjKey(-1)->IsEmpty());

  // The update by short name writes every other column, the table name included, into both rows
  // and leaves their object keys alone.
  StageTabTableValues changed = StageTable(99, L"renamed");
  changed.st_build_key = 21;
  changed.st_comments = L"it''s changed";
  EXPECT_TRUE(Table()->UpdateByShortName(changed));
  EXPECT_EQ(Value("SELECT group_concat(st_obj_key || st_table_name || st_build_key || st_comments, ' ') FROM "
                  "(SELECT * FROM kv_stage_tab ORDER BY st_obj_key)"),
            "5renamed21it's changed 6renamed21it's changed");

  changed.st_table_name = L"stage_b";
  EXPECT_TRUE(Table()->UpdateByObjKey(StageTable(6, L"stage_b")));
  // False reports that no row matched: neither object key 7 nor the table name "none" is stored.
  EXPECT_FALSE(Table()->UpdateByObjKey(StageTable(7, L"none")));
  EXPECT_FALSE(Table()->UpdateByTableName(StageTable(7, L"none")));
  // Both rows still carry update key 12, so both become stage_b with build key 21. That is why the
  // delete by build key 11 then finds nothing and the delete by STAGE_B empties the table.
  EXPECT_TRUE(Table()->UpdateByUpdateKey(changed));
  EXPECT_EQ(Count("kv_stage_tab WHERE st_table_name = 'stage_b' AND st_update_key = 12"), 2);

  EXPECT_FALSE(Table()->DeleteByBuildKey(11));
  EXPECT_TRUE(Table()->DeleteByTableName(L"STAGE_B"));
  EXPECT_EQ(Count("kv_stage_tab"), 0);
}

TEST_F(StageTabTableTest, ATextWithAQuoteThatIsNotDoubledIsRefusedBeforeAnyStatement) {
  ASSERT_TRUE(Table()->Insert(StageTable(5, L"stage_a")));
  StageTabTableValues values = StageTable(6, L"stage_b");
  // Index 9 is column st_doc_10. One lone quote among the many texts is enough to refuse the whole
  // write.
  values.st_doc[9] = L"it's";
  EXPECT_THROW(Table()->Insert(values), std::invalid_argument);
  EXPECT_THROW(Table()->UpdateByObjKey(values), std::invalid_argument);
  // Lookup keys go through the same check as values. Placed in the SQL as it stands, the first
  // quote would end the literal and the rest would be read as SQL.
  EXPECT_THROW(Table()->GetByTableName(L"x' OR 'a' = 'a"), std::invalid_argument);
  EXPECT_THROW(Table()->DeleteByShortName(L"'"), std::invalid_argument);
  // The first row is still alone and unchanged after the refused calls.
  EXPECT_EQ(Value("SELECT group_concat(st_obj_key || st_doc_10) FROM kv_stage_tab"), "5doc 10");
}

// Runs without a database: the recording statement keeps the texts it is given, and the last one
// belongs to the call just made.
TEST(StageTabTableFlavourTest, EveryFlavourStoresTheProcedureKeysAndTeradataWritesSixFractionDigits) {
  struct Case {
    std::int32_t repositoryType;
    std::wstring stamp;
    std::wstring trailer;
  };
  // The stamps are cut, not rounded: from 123456789, seven digits give .1234567 where rounding
  // would give .1234568, and six give .123456 instead of .123457. Type 5 also ends its statements
  // without a semicolon.
  for (const Case& c : std::vector<Case>{{2, L"'2024-02-29 13:45:10.1234567'", L";"},
                                         {3, L"'2024-02-29 13:45:10.1234567'", L";"},
                                         {4, L"'2024-02-29 13:45:10.123456'", L";"},
                                         {5, L"'2024-02-29 13:45:10.1234567'", L""}}) {
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = factory->CreateStageTabTable(statement);
    table->Insert(StageTable(5, L"stage_a"));
    const std::wstring& insert = statement->Texts().back();
    EXPECT_THAT(insert, StartsWith(L"INSERT INTO kvrepo.kv_stage_tab (st_obj_key, st_table_name, st_short_name, "));
    EXPECT_THAT(insert, HasSubstr(L"st_pct_increase, st_build_key, st_update_key, st_author, "));
    // The second stamp is compared just up to its decimal point, because the number of digits
    // after it depends on the flavour.
    EXPECT_THAT(insert, HasSubstr(L") VALUES (5, 'stage_a', 'short', 'stage_db', 'O''Neil''s stage', 'Y', 's', " +
                                  c.stamp + L", '2025-01-02 03:04:05."));
    // Values left unset are written out too: st_pct_increase becomes 0 and st_author becomes '',
    // with the build and update keys 11 and 12 between them.
    EXPECT_THAT(insert, HasSubstr(L", 0, 11, 12, '', " + c.stamp));
    EXPECT_THAT(insert, EndsWith(L"'index space')" + c.trailer));

    table->UpdateByObjKey(StageTable(5, L"stage_a"));
    const std::wstring& update = statement->Texts().back();
    // The SET list begins with the table name. The object key appears in the WHERE clause at the
    // end, so the update cannot renumber a row.
    EXPECT_THAT(update, StartsWith(L"UPDATE kvrepo.kv_stage_tab SET     st_table_name = 'stage_a',     st_short_name"));
    EXPECT_THAT(update, HasSubstr(L"    st_created = " + c.stamp + L", "));
    EXPECT_THAT(update, EndsWith(L"    st_indexspace = 'index space' WHERE st_obj_key = 5" + c.trailer));
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
