// The job control table through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkJobCtrlTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

// Seeds job control rows and checks how they are read, updated and deleted. Names collects the
// name column by walking a row set to its end, while the updates and deletes are checked with
// direct queries on the table. Reads by name, updates and deletes share one table object within a
// test, so each step works on what the earlier ones left behind.
class WrkJobCtrlTableTest : public TdLiteRepositoryTest {
 protected:
  std::vector<std::wstring> Names(const std::shared_ptr<IRowSet<WrkJobCtrlTableRow>>& rows) {
    std::vector<std::wstring> names;
    for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
    return names;
  }
};

TEST_F(WrkJobCtrlTableTest, ReadsEveryColumnInNameOrder) {
  auto table = Factory().CreateWrkJobCtrlTable(nullptr);
  auto empty = table->GetAll();
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->IsEnd());
  // An empty row set is already at its end, and stepping further is an error, not a silent no-op.
  EXPECT_THROW(empty->MoveNext(), std::runtime_error);
  empty.reset();

  const std::string longDoc(4000, 'd');
  Seed().AddJob(
      {.name = "Weekly",
       .idleThreadWait = 45,
       .otherColumns = {
           {"wjc_doc_16", longDoc}, {"wjc_attribute8", std::string("last")}, {"wjc_run_pwd", std::string("p")}}});
  // Added after Weekly but expected first, which shows that the rows are sorted by name and not
  // returned in insertion order.
  Seed().AddJob({.name = "Nightly", .maxThreads = 3});

  auto rows = table->GetAll();
  ASSERT_FALSE(rows->IsEnd());
  EXPECT_EQ(Rdbms::ToWString(rows->Current().name), L"Nightly");
  EXPECT_EQ(rows->Current().maxThreads.Value(), 3);
  EXPECT_TRUE(rows->Current().idleThreadWait.IsNull());  // the job thread, not this class, reads it as 30
  rows->MoveNext();
  const WrkJobCtrlTableRow& weekly = rows->Current();
  // Column numbers start at 1 and array indexes at 0, so wjc_doc_16 is docs[15] and wjc_attribute8
  // is attributes[7].
  EXPECT_EQ(Rdbms::ToWString(weekly.docs[15]), std::wstring(4000, L'd'));
  EXPECT_EQ(Rdbms::ToWString(weekly.attributes[7]), L"last");
  EXPECT_EQ(Rdbms::ToWString(weekly.runPassword), L"p");
  EXPECT_EQ(weekly.idleThreadWait.Value(), 45);
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEnd());
}

TEST_F(WrkJobCtrlTableTest, NamesWithApostrophesMatchWithoutRegardToCase) {
  auto table = Factory().CreateWrkJobCtrlTable(nullptr);
  const int first = Seed().AddJob({.name = "O'Neil's Load"});
  Seed().AddJob({.name = "O'NEIL'S LOAD"});
  const int other = Seed().AddJob({.name = "Other"});

  EXPECT_THAT(Names(table->GetByName(L"o'neil's load")), ElementsAre(L"O'Neil's Load", L"O'NEIL'S LOAD"));

  // The user key has to be set before the rename, since the old name matches no row afterwards.
  table->UpdateUserKey(L"O'neil's LOAD", -1);
  table->UpdateName(L"o'NEIL's load", L"Ma'am's Job");
  // Both spellings of the name were updated, while Other keeps its name and its user key of 0.
  EXPECT_THAT(Rows("SELECT wjc_name, wjc_user_key FROM kv_wrk_job_ctrl ORDER BY wjc_job_key"),
              ElementsAre("Ma'am's Job|-1", "Ma'am's Job|-1", "Other|0"));

  table->DeleteByKey(first);
  table->DeleteByKey(9999);  // no such job: nothing happens
  // Looks at two keys: the deleted one must be missing, and Other must have survived both deletes.
  EXPECT_THAT(Rows("SELECT wjc_job_key FROM kv_wrk_job_ctrl WHERE wjc_job_key IN (" + std::to_string(first) + ", " +
                   std::to_string(other) + ")"),
              ElementsAre(std::to_string(other)));
}

}  // namespace
}  // namespace Kelvarin::Dao
