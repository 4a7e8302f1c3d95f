// The job thread table: the Teradata flavour through the factory against the Teradata test data
// source, and the MERGE forms of the other flavours.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkJobThreadTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

// Checks a delete that selects thread rows through the job runs they belong to. AddRun and
// AddThread build runs and threads that share a job key and a sequence, and the first test shows
// which threads remain after the delete. The second test sends the same call through a recording
// statement for four repository types and compares the complete MERGE text of each.
class WrkJobThreadTableTest : public TdLiteRepositoryTest {
 protected:
  void AddRun(std::int64_t job, std::int64_t sequence, std::int64_t checkpointCount) {
    Seed().Insert("kv_wrk_job_run", {{"wjr_job_key", job},
                                     {"wjr_name", std::string("job")},
                                     {"wjr_sequence", sequence},
                                     {"wjr_chkp_count", checkpointCount}});
  }
  // The session columns are derived from the thread number: thread 0 gets 1000 and thread 1 gets
  // 1001.
  void AddThread(std::int64_t job, std::int64_t sequence, std::int64_t thread) {
    Seed().Insert("kv_wrk_job_thread", {{"wjt_job_key", job},
                                        {"wjt_sequence", sequence},
                                        {"wjt_thread", thread},
                                        {"wjt_sid", std::int64_t{1000} + thread},
                                        {"wjt_serial", std::int64_t{1000} + thread}});
  }
};

TEST_F(WrkJobThreadTableTest, DeletesTheThreadRowsOfEveryRunWithTheCheckpointCountAndSequence) {
  auto table = Factory().CreateWrkJobThreadTable(nullptr);
  EXPECT_TRUE(table->GetByJobKey(1)->IsEmpty());
  AddRun(1, 5, 0);
  AddRun(2, 5, 0);
  AddRun(1, 6, 0);
  // Has the sequence that will be deleted but a checkpoint count of 9, so its thread must survive.
  AddRun(3, 5, 9);
  for (std::int64_t job : {1, 2, 3}) AddThread(job, 5, 0);
  AddThread(1, 5, 1);
  AddThread(1, 6, 0);

  auto threads = table->GetByJobKey(1);
  ASSERT_FALSE(threads->IsEnd());
  // Job 1 has three thread rows by now. The value 1000 means the first one returned is a thread 0
  // row, as thread 1 would give 1001.
  EXPECT_EQ(threads->Current().sid.Value(), 1000);
  threads.reset();

  table->DeleteForJobRuns(0, 7);  // no such run: nothing happens
  EXPECT_EQ(Count("kv_wrk_job_thread"), 5);
  // The arguments are the checkpoint count and the sequence. The runs 1/5 and 2/5 match, which
  // removes three of the five thread rows, both threads of job 1 among them. Row 1|6 stays because
  // of its sequence, and 3|5 because of its run's checkpoint count.
  EXPECT_TRUE(table->DeleteForJobRuns(0, 5));
  EXPECT_THAT(Rows("SELECT wjt_job_key, wjt_sequence, wjt_thread FROM kv_wrk_job_thread ORDER BY wjt_job_key"),
              ElementsAre("1|6|0", "3|5|0"));
}

TEST(WrkJobThreadTableFlavourTest, EachFlavourWritesItsMergeForm) {
  // The subquery and the ON condition are the same for the four flavours; the negative sequence is
  // written as a plain literal.
  const std::wstring source =
      L"USING ( SELECT wjr_job_key, wjr_sequence FROM kvrepo.kv_wrk_job_run WHERE wjr_chkp_count = 0 AND "
      L"wjr_sequence = -5";
  const std::wstring on =
      L"ON (JobThreads.wjt_job_key = SubJobs.wjr_job_key AND JobThreads.wjt_sequence = SubJobs.wjr_sequence) ";
  // Db2 puts AS before the target alias, and Oracle leaves AS out before SubJobs. Oracle's MERGE
  // accepts DELETE only as part of the update branch, so its form updates a column first and then
  // deletes the updated rows with a condition that is true for each.
  const std::vector<std::pair<std::int32_t, std::wstring>> cases = {
      {Testing::kSqlServer, L"MERGE INTO kvrepo.kv_wrk_job_thread JobThreads " + source + L") AS SubJobs " + on +
                                L"WHEN MATCHED THEN DELETE ;"},
      {Testing::kDb2, L"MERGE INTO kvrepo.kv_wrk_job_thread AS JobThreads " + source + L") AS SubJobs " + on +
                          L"WHEN MATCHED THEN DELETE ;"},
      {Testing::kTeradata, L"MERGE INTO kvrepo.kv_wrk_job_thread JobThreads " + source + L") AS SubJobs " + on +
                               L"WHEN MATCHED THEN DELETE ;"},
      {Testing::kOracle, L"MERGE INTO kvrepo.kv_wrk_job_thread JobThreads " + source + L") SubJobs " + on +
                             L"WHEN MATCHED THEN UPDATE set wjt_thread = null DELETE WHERE 1=1 "},
  };
  for (const auto& [type, merge] : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);  // the object refers to its settings
    factory->CreateWrkJobThreadTable(statement)->DeleteForJobRuns(0, -5);
    // Comparing the whole list also proves that the call sends exactly one statement.
    EXPECT_EQ(statement->Texts(), std::vector<std::wstring>{merge}) << type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
