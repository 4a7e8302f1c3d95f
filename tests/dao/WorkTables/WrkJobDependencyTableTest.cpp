// The job dependency table: the Teradata flavour through the factory against the Teradata test
// data source, and what the other flavours send differently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkJobDependencyTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

// Reduces each row to a "parent>child" string for the read checks; the writes are checked by
// querying the table directly. The first tests run Insert, the updates and the deletes against the
// test repository, where Insert finds the new key by the values it wrote. The last test replaces
// the database with a recording statement, queues the answers and compares the SQL sent for three
// other repository types.
std::vector<std::wstring> Pairs(const std::shared_ptr<IRowSet<WrkJobDependencyTableRow>>& rows) {
  std::vector<std::wstring> pairs;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const WrkJobDependencyTableRow& row = rows->Current();
    pairs.push_back(Rdbms::ToWString(row.parentJobName) + L">" + Rdbms::ToWString(row.childJobName));
  }
  return pairs;
}

using WrkJobDependencyTableTest = TdLiteRepositoryTest;

TEST_F(WrkJobDependencyTableTest, InsertReturnsTheKeyOfTheRowItWrote) {
  auto table = Factory().CreateWrkJobDependencyTable(nullptr);
  const std::int32_t first = table->Insert(L"O'Neil's Load", L"Marts", 5, 60, L"Y");
  const std::int32_t second = table->Insert(L"Staging", L"Marts", 0, 30, L"N");
  // The same names in other case, with other values, are another row.
  const std::int32_t third = table->Insert(L"O'NEIL'S LOAD", L"marts", 5, 90, L"Y");
  // The stored sequences must equal the returned keys. Sorting by sequence also requires the keys
  // to rise in the order of the inserts.
  EXPECT_THAT(Rows("SELECT wjd_sequence, wjd_parent_job_name, wjd_child_job_name, wjd_first_check_lag, "
                   "wjd_wait_interval, wjd_require_parent FROM kv_wrk_job_dependency ORDER BY wjd_sequence"),
              ElementsAre(std::to_string(first) + "|O'Neil's Load|Marts|5|60|Y",
                          std::to_string(second) + "|Staging|Marts|0|30|N",
                          std::to_string(third) + "|O'NEIL'S LOAD|marts|5|90|Y"));
}

TEST_F(WrkJobDependencyTableTest, InsertThatCannotTellItsRowFromAnotherFailsAndKeepsTheRow) {
  auto table = Factory().CreateWrkJobDependencyTable(nullptr);
  table->Insert(L"Staging", L"Marts", 0, 30, L"N");
  // The two rows differ in letter case alone, and the key lookup ignores case, so it cannot pick
  // one of them.
  EXPECT_THAT([&] { table->Insert(L"STAGING", L"marts", 0, 30, L"N"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The exception comes after the row has been written and does not undo it, so a caller that
  // catches it still has the second row in the table.
  EXPECT_EQ(Count("kv_wrk_job_dependency"), 2);
}

TEST_F(WrkJobDependencyTableTest, ReadsUpdatesAndDeletesByNameWithoutRegardToCase) {
  auto table = Factory().CreateWrkJobDependencyTable(nullptr);
  table->Insert(L"O'Neil's Load", L"Marts", 5, 60, L"Y");
  const std::int32_t staging = table->Insert(L"Staging", L"Marts", 0, 30, L"N");
  Seed().AddJob({.name = "Marts"});

  EXPECT_THAT(Pairs(table->GetByParentJobName(L"o'neil's LOAD")), ElementsAre(L"O'Neil's Load>Marts"));
  EXPECT_THAT(Pairs(table->GetByChildJobName(L"MARTS")), ElementsAre(L"O'Neil's Load>Marts", L"Staging>Marts"));
  EXPECT_TRUE(table->GetByParentJobName(L"Nobody")->IsEmpty());

  // The name in the first argument selects the row and stays as stored; the other arguments, the
  // sequence included, overwrite it. The row becomes 700 with child Cube's and keeps the parent
  // O'Neil's Load.
  EXPECT_TRUE(table->UpdateByParentJobName(L"o'neil's load", 700, L"Cube's", 1, 2, L"N"));
  // No row has this parent. If one were changed anyway, 701 would show up in the query below.
  table->UpdateByParentJobName(L"Nobody", 701, L"x", 1, 2, L"N");
  // The order matters: the update above moved the other row from Marts to Cube's, so Staging is
  // now the one row with child Marts. Run earlier, this call would have matched both rows and
  // given them the same sequence.
  EXPECT_TRUE(table->UpdateByChildJobName(L"MARTS", staging, L"Stage's", 3, 4, L"Y"));
  EXPECT_THAT(Rows("SELECT wjd_sequence, wjd_parent_job_name, wjd_child_job_name, wjd_first_check_lag, "
                   "wjd_wait_interval, wjd_require_parent FROM kv_wrk_job_dependency ORDER BY wjd_sequence"),
              ElementsAre(std::to_string(staging) + "|Stage's|Marts|3|4|Y", "700|O'Neil's Load|Cube's|1|2|N"));

  // Marts is still a job: its dependencies are no orphans.
  table->DeleteOrphanedByChildJobName(L"marts");
  EXPECT_EQ(Count("kv_wrk_job_dependency"), 2);
  // Renames the child in the row with sequence 700 to a name for which no job was added, which
  // turns that row into an orphan.
  table->UpdateChildJobName(L"CUBE'S", L"Gone's");
  EXPECT_TRUE(table->DeleteOrphanedByChildJobName(L"gone's"));
  // The row whose child is Marts is still there, because Marts was added as a job.
  EXPECT_THAT(Rows("SELECT wjd_parent_job_name FROM kv_wrk_job_dependency"), ElementsAre("Stage's"));
  EXPECT_TRUE(table->DeleteByParentJobName(L"stage's"));
  EXPECT_EQ(Count("kv_wrk_job_dependency"), 0);
}

TEST(WrkJobDependencyTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* insertOpening;
    const wchar_t* keyRead;
  };
  // SQL Server and Db2 leave wjd_sequence out of the insert and then ask for the last identity
  // value. Oracle names the column, fills it from the sequence's nextval and reads the key back
  // with currval. In each case the apostrophe in O'Neil is doubled.
  const Case cases[] = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_wrk_job_dependency (wjd_parent_job_name, wjd_child_job_name, wjd_first_check_lag, "
       L"wjd_wait_interval, wjd_require_parent) VALUES ('O''Neil', ",
       L"SELECT @@IDENTITY;"},
      {Testing::kDb2,
       L"INSERT INTO kvrepo.kv_wrk_job_dependency (wjd_parent_job_name, wjd_child_job_name, wjd_first_check_lag, "
       L"wjd_wait_interval, wjd_require_parent) VALUES ('O''Neil', ",
       L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_wrk_job_dependency (wjd_sequence, wjd_parent_job_name, wjd_child_job_name, "
       L"wjd_first_check_lag, wjd_wait_interval, wjd_require_parent) VALUES (kv_wrk_job_dependency_seq.nextval, "
       L"'O''Neil', ",
       L"SELECT kv_wrk_job_dependency_seq.currval FROM dual"},
  };
  for (const Case& c : cases) {
    // A new statement per case makes the recorded texts start at index 0 again.
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateWrkJobDependencyTable(statement);
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});  // the insert
    // Insert runs two statements, so two answers are queued before it: an empty one for the insert
    // and the row holding the key, 42.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(L"O'Neil", L"Marts", 1, 2, L"Y"), 42);
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});  // no key found
    // An empty answer to the key read gives -1 and no exception, so callers of these flavours must
    // check the result.
    EXPECT_EQ(table->Insert(L"O'Neil", L"Marts", 1, 2, L"Y"), -1);
    // Two inserts with one key read each make four texts. The ASSERT stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(statement->Texts().size(), 4u);
    EXPECT_THAT(statement->Texts()[0], StartsWith(c.insertOpening)) << c.type;
    EXPECT_EQ(statement->Texts()[1], c.keyRead);
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
