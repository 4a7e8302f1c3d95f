// The task control table: the Teradata flavour through the factory against the Teradata test data
// source, and what the flavours send differently.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkTaskCtrlTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

// Checks the task table in two ways. The tests on the repository insert tasks built by Task, then
// read, update or delete them and compare the result by name list or direct query. The last test
// sends an insert, an update and a read through a recording statement and compares the parts of
// the SQL that depend on the repository type. The fixed start time has nine fractional digits, so
// both kinds of test can show how many digits each flavour keeps.
const SQL_TIMESTAMP_STRUCT kStarted{2021, 3, 7, 4, 5, 6, 123456789};
const SQL_TIMESTAMP_STRUCT kCompleted{2021, 3, 7, 5, 0, 0, 0};

// Name and order vary between tasks and the rest is fixed. The reads and deletes below rely on the
// fixed type P, object type 3 and action type 7, so changing one of them here breaks those
// lookups. Fields not set here keep the defaults of the values type.
WrkTaskCtrlTableValues Task(const std::wstring& name, std::int32_t order) {
  WrkTaskCtrlTableValues values;
  values.name = name;
  values.type = L"P";
  values.sequence = 2;
  values.objType = 3;
  values.actionType = 7;
  values.order = order;
  values.orderA = 1;
  values.runStatus = L"W";
  values.auditStatus = L"S";
  values.started = kStarted;
  values.completed = kCompleted;
  values.avgElapsed = 12;
  values.taskInfo = -1;
  values.abortLevel = 2;
  values.actionInd = L"A";
  return values;
}

// Uses up the row set it is given, so each check passes a fresh one.
std::vector<std::wstring> TaskNames(const std::shared_ptr<IRowSet<WrkTaskCtrlTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

// Has no ORDER BY, so a caller that expects several rows has to append one.
const char* const kStoredRow =
    "SELECT wtc_task_key, wtc_job_key, wtc_obj_key, wtc_name, wtc_type, wtc_sequence, wtc_obj_type, wtc_action_type, "
    "wtc_order, wtc_order_a, wtc_run_status, wtc_audit_status, wtc_started, wtc_completed, wtc_avg_elapsed, "
    "wtc_task_info, wtc_abort_level, wtc_action_ind FROM kv_wrk_task_ctrl";

using WrkTaskCtrlTableTest = TdLiteRepositoryTest;

TEST_F(WrkTaskCtrlTableTest, InsertKeepsTheTasksJobAndObjectAndReturnsTheNewTaskKey) {
  auto table = Factory().CreateWrkTaskCtrlTable(nullptr);
  // The first argument, 999, appears in no column of the expected rows; the job key 7 and the
  // object key 70 are what is stored.
  const std::int32_t first = table->Insert(999, 7, 70, Task(L"Load O'Neil's", 10));
  // Differs from the first task in its order alone, 20 instead of 10, and that is enough for
  // Insert to find the right key.
  const std::int32_t second = table->Insert(999, 7, 70, Task(L"Load O'Neil's", 20));
  EXPECT_NE(first, second);
  EXPECT_THAT(
      Rows(std::string(kStoredRow) + " ORDER BY wtc_task_key"),
      ElementsAre(std::to_string(first) + "|7|70|Load O'Neil's|P|2|3|7|10|1|W|S|2021-03-07 04:05:06.123456|2021-03-07 "
                                          "05:00:00.000000|12|-1|2|A",
                  std::to_string(second) + "|7|70|Load O'Neil's|P|2|3|7|20|1|W|S|2021-03-07 04:05:06.123456|2021-03-07 "
                                           "05:00:00.000000|12|-1|2|A"));

  // A second task that the same values describe cannot be told from the first.
  EXPECT_THAT([&] { table->Insert(999, 7, 70, Task(L"LOAD o'neil's", 10)); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The failed insert had already written its row, so the table holds three and not two.
  EXPECT_EQ(Count("kv_wrk_task_ctrl"), 3);
}

TEST_F(WrkTaskCtrlTableTest, ReadsByKeysNamesAndOrder) {
  auto table = Factory().CreateWrkTaskCtrlTable(nullptr);
  const std::int32_t load = table->Insert(0, 7, 70, Task(L"Load O'Neil's", 10));
  table->Insert(0, 7, 71, Task(L"Publish", 20));
  // Shares the object key with the first task but belongs to job 8 and has the lowest order, so a
  // lookup that filtered or sorted by the wrong column would show it.
  table->Insert(0, 8, 70, Task(L"Other job's", 5));

  auto byKey = table->GetByTaskKey(load);
  ASSERT_FALSE(byKey->IsEnd());
  const WrkTaskCtrlTableRow& row = byKey->Current();
  EXPECT_EQ(row.jobKey.Value(), 7);
  EXPECT_EQ(row.objKey.Value(), 70);
  EXPECT_EQ(Rdbms::ToWString(row.actionInd), L"A");
  // The fraction counts nanoseconds. Six digits are stored, so 123456789 comes back as 123456000,
  // cut off and not rounded.
  EXPECT_EQ(row.started.Value().fraction, 123456000u);
  byKey.reset();

  EXPECT_THAT(TaskNames(table->GetByJobKey(7, 0)), ElementsAre(L"Load O'Neil's", L"Publish"));
  // A second argument of 1 reverses the list that 0 gives, which runs by rising order, 10 and then
  // 20.
  EXPECT_THAT(TaskNames(table->GetByJobKey(7, 1)), ElementsAre(L"Publish", L"Load O'Neil's"));
  // An object lookup spans jobs. The task with order 10 comes before the one with order 5, so this
  // list is not sorted by order.
  EXPECT_THAT(TaskNames(table->GetByObjKeyAndObjType(70, 3)), ElementsAre(L"Load O'Neil's", L"Other job's"));
  EXPECT_THAT(TaskNames(table->GetByName(L"load o'NEIL's")), ElementsAre(L"Load O'Neil's"));
  // The current-sequence flag means something on SQL Server only: here the job key is used.
  EXPECT_THAT(TaskNames(table->GetByJobKeyAndOrder(7, 20, true)), ElementsAre(L"Publish"));
  EXPECT_THAT(TaskNames(table->GetByNameJobKeyAndActionType(8, L"OTHER JOB'S", 7, true)), ElementsAre(L"Other job's"));
  // The name and action type fit the task of job 8, but the job key 7 does not, so nothing is
  // found.
  EXPECT_TRUE(table->GetByNameJobKeyAndActionType(7, L"OTHER JOB'S", 7, false)->IsEmpty());
}

TEST_F(WrkTaskCtrlTableTest, UpdatesNeverTouchTheObjectKey) {
  auto table = Factory().CreateWrkTaskCtrlTable(nullptr);
  const std::int32_t task = table->Insert(0, 7, 70, Task(L"Load", 10));

  WrkTaskCtrlTableValues changed = Task(L"Load's", 11);
  changed.runStatus = L"R";
  // The task moves from job 7 to job 8, while the object key 99 is ignored and 70 stays.
  EXPECT_TRUE(table->UpdateByTaskKey(task, 8, 99, changed));
  // No task has this key, so the single row must show none of these values.
  table->UpdateByTaskKey(task + 100, 5, 99, Task(L"No such task", 1));
  EXPECT_EQ(Rows("SELECT wtc_job_key, wtc_obj_key, wtc_name, wtc_order, wtc_run_status FROM kv_wrk_task_ctrl"),
            std::vector<std::string>{"8|70|Load's|11|R"});

  // Here the name selects the row and is not overwritten: "ignored" never reaches the table, but
  // the new job key 9 and order 12 do.
  EXPECT_TRUE(table->UpdateByName(L"LOAD'S", task, 9, 99, Task(L"ignored", 12)));
  EXPECT_EQ(Rows("SELECT wtc_job_key, wtc_obj_key, wtc_name, wtc_order FROM kv_wrk_task_ctrl"),
            std::vector<std::string>{"9|70|Load's|12"});

  // Selects by object key 70 and sets the job key to 6. The next check does not show this name and
  // order, because UpdateByJobKey overwrites them first.
  EXPECT_TRUE(table->UpdateByObjKeyAndObjType(70, task, 6, Task(L"By object", 13)));
  table->UpdateByObjKeyAndObjType(71, task, 5, Task(L"No such object", 1));
  // Finds the row only if the update by object has changed its job key from 9 to 6, so this call
  // also proves that step.
  EXPECT_TRUE(table->UpdateByJobKey(6, task, 99, Task(L"By job", 14)));
  EXPECT_EQ(Rows("SELECT wtc_task_key, wtc_job_key, wtc_obj_key, wtc_obj_type, wtc_name, wtc_order FROM "
                 "kv_wrk_task_ctrl"),
            std::vector<std::string>{std::to_string(task) + "|6|70|3|By job|14"});
}

TEST_F(WrkTaskCtrlTableTest, DeletesByKeysNamesAndTheObjectsName) {
  auto table = Factory().CreateWrkTaskCtrlTable(nullptr);
  const int script = Seed().AddObject("O'Neil's Script", 3);
  const int other = Seed().AddObject("Other", 3);
  WrkTaskCtrlTableValues lowerType = Task(L"Run it", 1);
  // A lower case type, to show that the delete by type P ignores case here too.
  lowerType.type = L"p";
  table->Insert(0, 7, script, lowerType);
  table->Insert(0, 7, other, Task(L"Run other", 2));
  WrkTaskCtrlTableValues quoteType = Task(L"Quote type", 3);
  // An apostrophe as the type breaks the statement unless the type is escaped like the names are.
  quoteType.type = L"'";
  table->Insert(0, 7, script, quoteType);

  table->DeleteByObjectNameAndType(L"o'neil's SCRIPT", L'P');
  // The delete needs both the object's name and the type to match. "Run other" belongs to another
  // object, and "Quote type" has the right object but another type.
  EXPECT_THAT(Rows("SELECT wtc_name FROM kv_wrk_task_ctrl ORDER BY wtc_order"), ElementsAre("Run other", "Quote type"));
  table->DeleteByObjectNameAndType(L"o'neil's SCRIPT", L'\'');
  table->DeleteByObjectNameAndType(L"Nobody", L'P');
  EXPECT_THAT(Rows("SELECT wtc_name FROM kv_wrk_task_ctrl"), ElementsAre("Run other"));

  // This task was deleted above, object type 4 does not fit the stored 3, and no task has the key
  // -1, so the count must stay at 1.
  table->DeleteByName(L"Run it");
  table->DeleteByObjKeyAndObjType(other, 4);
  table->DeleteByTaskKey(-1);
  EXPECT_EQ(Count("kv_wrk_task_ctrl"), 1);
  EXPECT_TRUE(table->DeleteByName(L"RUN OTHER"));
  // The delete before has emptied the table, so the task is inserted again to give the next delete
  // something to remove.
  table->Insert(0, 7, other, Task(L"Again", 2));
  EXPECT_TRUE(table->DeleteByObjKeyAndObjType(other, 3));
  table->Insert(0, 7, other, Task(L"Again", 2));
  EXPECT_TRUE(table->DeleteByJobKey(7));
  EXPECT_EQ(Count("kv_wrk_task_ctrl"), 0);
}

TEST(WrkTaskCtrlTableFlavourTest, KeysTimestampsAndTheCurrentSequenceDifferByFlavour) {
  struct Case {
    std::int32_t type;
    const wchar_t* insertOpening;
    const wchar_t* started;
    const wchar_t* keyRead;  // empty: Teradata's own read, checked against the repository
    const wchar_t* currentSequenceJob;
  };
  // SQL Server and Db2 leave the task key out of the insert, Teradata names it and passes NULL,
  // and Oracle names it too. Teradata writes six fractional digits and the others seven, cut off
  // from 123456789 without rounding.
  const Case cases[] = {
      {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_wrk_task_ctrl (wtc_job_key, wtc_obj_key, wtc_name, ",
       L"'2021-03-07 04:05:06.1234567'", L"SELECT @@IDENTITY;", L"wtc_job_key = IDENT_CURRENT('kv_wrk_sequence') "},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_wrk_task_ctrl (wtc_job_key, wtc_obj_key, wtc_name, ",
       L"'2021-03-07 04:05:06.1234567'", L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;", L"wtc_job_key = 7 "},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_wrk_task_ctrl (wtc_task_key, wtc_job_key, wtc_obj_key, wtc_name, wtc_type, "
       L"wtc_sequence, wtc_obj_type, wtc_action_type, wtc_order, wtc_order_a, wtc_order_b, wtc_order_c, "
       L"wtc_run_status, wtc_audit_status, wtc_started, wtc_completed, wtc_avg_elapsed, wtc_avg_count, "
       L"wtc_task_fatal, wtc_task_error, wtc_task_warning, wtc_task_info, wtc_task_okay, wtc_chkp_number, "
       L"wtc_abort_level, wtc_action_ind) VALUES (NULL, 7, 70, 'O''Neil', ",
       L"'2021-03-07 04:05:06.123456'", L"", L"wtc_job_key = 7 "},
      {Testing::kOracle, L"INSERT INTO kvrepo.kv_wrk_task_ctrl (wtc_task_key, wtc_job_key, wtc_obj_key, wtc_name, ",
       L"'2021-03-07 04:05:06.1234567'", L"SELECT kv_wrk_task_ctrl_seq.currval FROM dual", L"wtc_job_key = 7 "},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateWrkTaskCtrlTable(statement);
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    // Answers the key read that follows the insert, so Insert must return 42 for each flavour.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(1, 7, 70, Task(L"O'Neil", 10)), 42) << c.type;
    table->UpdateByTaskKey(1, 7, 70, Task(L"O'Neil", 10));
    // With the flag set, SQL Server ignores the 7 and compares the job key with the current
    // identity of kv_wrk_sequence; the others still use the 7.
    table->GetByJobKeyAndOrder(7, 10, true);
    // The insert, its key read, the update and the select, in that order. The indexes below depend
    // on it, so an extra statement has to stop the test here.
    ASSERT_EQ(statement->Texts().size(), 4u);
    EXPECT_THAT(statement->Texts()[0], StartsWith(c.insertOpening)) << c.type;
    EXPECT_THAT(statement->Texts()[0], HasSubstr(std::wstring(L", ") + c.started + L", ")) << c.type;
    if (*c.keyRead != L'\0') {
      EXPECT_EQ(statement->Texts()[1], c.keyRead);
    }
    EXPECT_THAT(statement->Texts()[2], HasSubstr(std::wstring(L"    wtc_started = ") + c.started)) << c.type;
    EXPECT_THAT(statement->Texts()[3], HasSubstr(c.currentSequenceJob)) << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
