// The audit and error log tables through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/WorkTables/WrkAuditLogTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using Testing::TdLiteRepositoryTest;

// Seeds rows into a log table and reads them back by sequence, job and task. The audit and error
// log tables share the seeding and reading helpers: AddRows takes the table name and its column
// prefix, and Messages reduces a row set to its message texts. Both tests expect names to match
// without regard to case and apostrophes to pass through intact.
class WrkAuditLogTableTest : public TdLiteRepositoryTest {
 protected:
  void AddRows(const std::string& table, const std::string& prefix) {
    // The first two rows differ in letter case and message and are meant to be found together; the
    // third misses on the task and the fourth on the sequence.
    const std::vector<std::tuple<std::int64_t, std::string, std::string, std::string>> rows = {
        {3, "O'Neil's Job", "Load 'A'", std::string(1024, 'm')},
        {3, "O'NEIL'S JOB", "load 'a'", "second"},
        {3, "O'Neil's Job", "Other task", "not this task"},
        {4, "O'Neil's Job", "Load 'A'", "not this sequence"},
    };
    for (const auto& [sequence, job, task, message] : rows) {
      // Column names are built from the prefix, so "wa" gives wa_job and "wd" gives wd_job.
      Seed().Insert(table, {{prefix + "_time_stamp", std::string("2024-02-29 13:45:10.000000")},
                            {prefix + "_sequence", sequence},
                            {prefix + "_job", job},
                            {prefix + "_task", task},
                            {prefix + "_status", std::string("I")},
                            {prefix + "_message", message}});
    }
  }

  // Walks the row set to its end, so the caller cannot read the same rows from it again.
  template <typename Row>
  static std::vector<std::wstring> Messages(const std::shared_ptr<IRowSet<Row>>& rows) {
    std::vector<std::wstring> messages;
    for (; !rows->IsEnd(); rows->MoveNext()) messages.push_back(Rdbms::ToWString(rows->Current().message));
    return messages;
  }
};

TEST_F(WrkAuditLogTableTest, ReadsTheRowsOfOneSequenceJobAndTask) {
  auto audit = Factory().CreateWrkAuditLogTable(nullptr);
  EXPECT_TRUE(audit->GetBySequenceJobAndTask(3, L"O'Neil's Job", L"Load 'A'")->IsEmpty());
  AddRows("kv_wrk_audit_log", "wa");
  // Neither spelling used here equals a stored one, so a case-sensitive comparison would find
  // nothing. The 1024 character message must come back uncut.
  EXPECT_THAT(Messages(audit->GetBySequenceJobAndTask(3, L"o'neil's job", L"LOAD 'a'")),
              ::testing::UnorderedElementsAre(std::wstring(1024, L'm'), L"second"));
}

TEST_F(WrkAuditLogTableTest, ReadsTheErrorRowsOfOneSequenceJobAndTask) {
  auto errors = Factory().CreateWrkErrorLogTable(nullptr);
  AddRows("kv_wrk_error_log", "wd");
  // Fills the columns AddRows leaves out, under sequence 5 so that the query for sequence 3 does
  // not see it. No time stamp is given, which is why the last check expects null.
  Seed().Insert("kv_wrk_error_log", {{"wd_sequence", std::int64_t{5}},
                                     {"wd_job", std::string("Job")},
                                     {"wd_task", std::string("Task")},
                                     {"wd_msg_type_code", std::string("T1")},
                                     {"wd_severity", std::string("E")},
                                     {"wd_action", std::string(256, 'a')}});
  EXPECT_THAT(Messages(errors->GetBySequenceJobAndTask(3, L"O'NEIL'S JOB", L"load 'A'")),
              ::testing::UnorderedElementsAre(std::wstring(1024, L'm'), L"second"));
  auto row = errors->GetBySequenceJobAndTask(5, L"job", L"task");
  ASSERT_FALSE(row->IsEnd());
  EXPECT_EQ(Rdbms::ToWString(row->Current().messageTypeCode), L"T1");
  EXPECT_EQ(Rdbms::ToWString(row->Current().severity), L"E");
  EXPECT_EQ(Rdbms::ToWString(row->Current().action), std::wstring(256, L'a'));
  EXPECT_TRUE(row->Current().timeStamp.IsNull());
}

}  // namespace
}  // namespace Kelvarin::Dao
