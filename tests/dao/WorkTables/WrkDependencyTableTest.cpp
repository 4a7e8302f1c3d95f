// The task dependency table through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkDependencyTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

// Turns each dependency row into a "job:parent>child" string, so that whole result sets can be
// compared at a glance, and uses this to check the reads and deletes. Reading moves the row set to
// its end, so each comparison fetches a fresh one. The second test needs one job with a control
// row and one without, because the orphan delete depends on that difference.
std::vector<std::string> DependencyKeys(const std::shared_ptr<IRowSet<WrkDependencyTableRow>>& rows) {
  std::vector<std::string> keys;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const WrkDependencyTableRow& row = rows->Current();
    keys.push_back(std::to_string(row.jobKey.Value()) + ":" + std::to_string(row.parentTaskKey.Value()) + ">" +
                   std::to_string(row.childTaskKey.Value()));
  }
  return keys;
}

using WrkDependencyTableTest = TdLiteRepositoryTest;

TEST_F(WrkDependencyTableTest, InsertsAndReadsByJobParentAndChild) {
  auto table = Factory().CreateWrkDependencyTable(nullptr);
  EXPECT_TRUE(table->GetByJobKey(1, 0)->IsEmpty());
  EXPECT_TRUE(table->Insert(1, 10, 12));
  EXPECT_TRUE(table->Insert(1, 10, 11));
  EXPECT_TRUE(table->Insert(2, 10, 13));
  EXPECT_TRUE(table->Insert(1, -4, 14));

  EXPECT_THAT(DependencyKeys(table->GetByJobKey(1, 0)), ElementsAre("1:10>11", "1:10>12", "1:-4>14"));
  // A nonzero second argument gives the exact reverse of the list for 0: the children run 14, 12,
  // 11 here and 11, 12, 14 above.
  EXPECT_THAT(DependencyKeys(table->GetByJobKey(1, 7)), ElementsAre("1:-4>14", "1:10>12", "1:10>11"));
  // A parent key is looked up across jobs, so the row of job 2 is included.
  EXPECT_THAT(DependencyKeys(table->GetByParentTaskKey(10)), ::testing::UnorderedElementsAre("1:10>12", "1:10>11", "2:10>13"));
  EXPECT_THAT(DependencyKeys(table->GetByChildTaskKey(13)), ElementsAre("2:10>13"));
}

TEST_F(WrkDependencyTableTest, DeletesATasksDependenciesOfOneJobAndOrphansOnlyOnceTheJobIsGone) {
  auto table = Factory().CreateWrkDependencyTable(nullptr);
  const int job = Seed().AddJob({.name = "Nightly"});
  const int other = job + 1;  // a job without a control row
  // Both jobs get the same three pairs, so a delete that ignored the job key would show up in the
  // other job's count.
  for (auto [parent, child] : {std::pair{5, 6}, {6, 7}, {8, 9}}) {
    table->Insert(job, parent, child);
    table->Insert(other, parent, child);
  }

  table->DeleteByJobKeyAndTaskKey(job, 6);  // as child and as parent, of this job only
  // Task 6 is the child in 5>6 and the parent in 6>7, so both rows go and 8>9 stays.
  EXPECT_THAT(DependencyKeys(table->GetByJobKey(job, 0)), ElementsAre(std::to_string(job) + ":8>9"));
  EXPECT_EQ(Count("kv_wrk_dependency WHERE wdp_job_key = " + std::to_string(other)), 3);

  table->DeleteOrphanedByJobKey(job);  // the job still exists
  EXPECT_EQ(Count("kv_wrk_dependency WHERE wdp_job_key = " + std::to_string(job)), 1);
  table->DeleteOrphanedByJobKey(other);
  EXPECT_EQ(Count("kv_wrk_dependency WHERE wdp_job_key = " + std::to_string(other)), 0);
}

}  // namespace
}  // namespace Kelvarin::Dao
