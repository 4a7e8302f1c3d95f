// The job run table through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkJobRunTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::TdLiteRepositoryTest;

using WrkJobRunTableTest = TdLiteRepositoryTest;

// Checks the lookups by job key and by name and the existence check, first on an empty table and
// then with two runs of one job. The seeded runs differ in their sequence alone, so one loop can
// check the long text and the null column on both and gather the sequences for comparison.
TEST_F(WrkJobRunTableTest, ReadsTheRunsOfAJobByKeyOrNameAndTellsWhetherAnyExists) {
  auto table = Factory().CreateWrkJobRunTable(nullptr);
  EXPECT_FALSE(table->ExistsForJobKey(7));
  auto none = table->GetByJobKey(7);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_TRUE(none->IsEnd());
  // Stepping past the end throws, so callers have to test IsEnd first.
  EXPECT_THROW(none->MoveNext(), std::runtime_error);
  none.reset();

  for (std::int64_t sequence : {1, 2}) {
    Seed().Insert("kv_wrk_job_run", {{"wjr_job_key", std::int64_t{7}},
                                     {"wjr_name", std::string("O'Neil's Job")},
                                     {"wjr_sequence", sequence},
                                     {"wjr_status", std::string("C")},
                                     {"wjr_doc_1", std::string(4000, 'x')},
                                     {"wjr_idle_thread_wait", std::int64_t{30}}});
  }
  EXPECT_TRUE(table->ExistsForJobKey(7));
  EXPECT_FALSE(table->ExistsForJobKey(8));

  auto rows = table->GetByName(L"o'neil's JOB");
  std::vector<std::int32_t> sequences;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const WrkJobRunTableRow& row = rows->Current();
    sequences.push_back(row.sequence.Value());
    EXPECT_EQ(Rdbms::ToWString(row.docs[0]), std::wstring(4000, L'x'));
    // The seeding sets no completion time, so the column reads as null.
    EXPECT_TRUE(row.completed.IsNull());
    EXPECT_EQ(row.idleThreadWait.Value(), 30);
  }
  // No order is assumed between the two runs.
  EXPECT_THAT(sequences, ::testing::UnorderedElementsAre(1, 2));
  // Both runs have status C, so it does not matter which comes first. The temporary row set lives
  // until the end of this statement.
  EXPECT_EQ(Rdbms::ToWString(table->GetByJobKey(7)->Current().status), L"C");
}

}  // namespace
}  // namespace Kelvarin::Dao
