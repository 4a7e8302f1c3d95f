// The job monitoring table through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dao/WorkTables/WrkMonJobTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::TdLiteRepositoryTest;

using WrkMonJobTableTest = TdLiteRepositoryTest;

// Seeds one monitoring row without a job key, attaches the key by job name and then reads the row
// by key and by name. The order is essential: the lookup by key can find the row only after
// SetJobKeyByJobName has stored the key. The checks in between sample single columns and the
// nested groups of the row type.
TEST_F(WrkMonJobTableTest, ReadsTheSettingsOfAJobAndSetsItsKeyByName) {
  auto table = Factory().CreateWrkMonJobTable(nullptr);
  EXPECT_TRUE(table->GetByJobKey(7)->IsEmpty());
  Seed().Insert("kv_wrk_mon_job", {{"wmj_job_name", std::string("O'Neil's Job")},
                                   {"wmj_mon", std::string("Y")},
                                   {"wmj_run_err_count", std::int64_t{3}},
                                   {"wmj_fin_ok_script_key", std::int64_t{44}},
                                   {"wmj_cp3_info_count", std::int64_t{5}},
                                   {"wmj_cp3_param", std::string(4000, 'p')},
                                   {"wmj_last_notify_type", std::string("mail")}});

  table->SetJobKeyByJobName(L"Nobody", 8);
  // The unknown name must not set the key on the seeded row, whose key is still null.
  EXPECT_EQ(Count("kv_wrk_mon_job WHERE wmj_job_key IS NOT NULL"), 0);
  EXPECT_TRUE(table->SetJobKeyByJobName(L"o'neil's JOB", 7));
  auto rows = table->GetByJobKey(7);
  ASSERT_FALSE(rows->IsEnd());
  const WrkMonJobTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.jobName), L"O'Neil's Job");
  EXPECT_EQ(Rdbms::ToWString(row.monday), L"Y");
  EXPECT_TRUE(row.tuesday.IsNull());
  // The member names differ from the column names: wmj_run_err_count is read into runError.limit,
  // while wmj_cp3_info_count goes to checkPoint3.infoCount.
  EXPECT_EQ(row.runError.limit.Value(), 3);
  EXPECT_EQ(row.finishedOkay.scriptKey.Value(), 44);
  EXPECT_EQ(row.checkPoint3.infoCount.Value(), 5);
  EXPECT_EQ(Rdbms::ToWString(row.checkPoint3.param), std::wstring(4000, L'p'));
  EXPECT_EQ(Rdbms::ToWString(row.lastNotifyType), L"mail");
  // The row reference taken above must not be used after this release.
  rows.reset();
  EXPECT_EQ(table->GetByJobName(L"O'NEIL'S JOB")->Current().jobKey.Value(), 7);
}

}  // namespace
}  // namespace Kelvarin::Dao
