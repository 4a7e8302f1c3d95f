// The API audit log: the Teradata flavour through the factory against the Teradata test data
// source, and how the flavours write the key and the times.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Settings/OrvCliAuditLogTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// The fraction of this ODBC structure counts nanoseconds, so 250'000'000 is a quarter of a second.
// The start has no fraction and the finish has one, which shows how a flavour writes both.
const SQL_TIMESTAMP_STRUCT kCallStarted{2024, 1, 2, 3, 4, 5, 0};
const SQL_TIMESTAMP_STRUCT kCallFinished{2024, 1, 2, 3, 4, 9, 250'000'000};

// Moves the row set to its end while collecting, so a row set passed here has no rows left to read
// afterwards. An empty one gives an empty vector.
std::vector<std::wstring> EntryNames(const std::shared_ptr<IRowSet<OrvCliAuditLogTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

using OrvCliAuditLogTableTest = TdLiteRepositoryTest;

TEST_F(OrvCliAuditLogTableTest, WritesEntriesWithAndWithoutParentAndReadsThemBack) {
  auto table = Factory().CreateOrvCliAuditLogTable(nullptr);
  // Covers an empty description, quotes in name and message, and a negative deleted count, which
  // must be stored as it is.
  table->Insert(L"O'Hara import", L"", kCallStarted, kCallFinished, 0, L"it's done", 10, 2, -1);
  // Read while the table holds a single row, since the query has no WHERE. The generated key then
  // serves as the parent of the next two entries.
  const std::int32_t parent = std::stoi(Value("SELECT oaal_key FROM kv_orv_api_audit_log").value());
  table->InsertWithParent(parent, L"step 1", L"first", kCallStarted, kCallStarted, 1, L"", 0, 0, 0);
  // The same name as the parent in other case, so that the search by name further down has two
  // rows to find, one with a parent and one without.
  table->InsertWithParent(parent, L"O'HARA IMPORT", L"again", kCallStarted, kCallFinished, 2, L"x", 0, 0, 0);
  // Plain Insert must leave the parent key NULL, while an empty message is stored as an empty
  // text. Ordering by key gives the order of the inserts, as long as later entries get higher
  // keys.
  EXPECT_THAT(
      Rows("SELECT oaal_parent_key, oaal_name, oaal_description, oaal_time_started, oaal_time_finished, "
           "oaal_result_code, oaal_result_message, oaal_num_inserted, oaal_num_updated, oaal_num_deleted "
           "FROM kv_orv_api_audit_log ORDER BY oaal_key"),
      ElementsAre(
          "NULL|O'Hara import||2024-01-02 03:04:05.000|2024-01-02 03:04:09.250|0|it's done|10|2|-1",
          std::to_string(parent) + "|step 1|first|2024-01-02 03:04:05.000|2024-01-02 03:04:05.000|1||0|0|0",
          std::to_string(parent) + "|O'HARA IMPORT|again|2024-01-02 03:04:05.000|2024-01-02 03:04:09.250|2|x|0|0|0"));

  EXPECT_THAT(EntryNames(table->GetAll()), UnorderedElementsAre(L"O'Hara import", L"step 1", L"O'HARA IMPORT"));
  EXPECT_THAT(EntryNames(table->GetByKey(parent)), ElementsAre(L"O'Hara import"));
  EXPECT_TRUE(table->GetByKey(999)->IsEmpty());
  // The parent itself is not among its children: the search compares oaal_parent_key, which is
  // NULL in the parent's row.
  EXPECT_THAT(EntryNames(table->GetByParentKey(parent)), UnorderedElementsAre(L"step 1", L"O'HARA IMPORT"));
  // The search by name ignores case and does not look at the parent, so it returns the import
  // entry and the child that shares its name.
  EXPECT_THAT(EntryNames(table->GetByName(L"o'hara IMPORT")), UnorderedElementsAre(L"O'Hara import", L"O'HARA IMPORT"));
  // Reads the finish time back as a structure, to show that the quarter second survives the way
  // into the text form and out again.
  auto rows = table->GetByKey(parent);
  EXPECT_EQ(rows->Current().timeFinished.Value().fraction, 250'000'000u);
  EXPECT_TRUE(rows->Current().parentKey.IsNull());
}

TEST(OrvCliAuditLogTableFlavourTest, EachFlavourWritesTheKeyAndTheTimesItsOwnWay) {
  // The part of the column list shared by the flavours, ending in the opening of VALUES. A case
  // puts its key columns in front of it and the key values directly behind it.
  const std::wstring columns =
      L"oaal_name, oaal_description, oaal_time_started, oaal_time_finished, oaal_result_code, oaal_result_message, "
      L"oaal_num_inserted, oaal_num_updated, oaal_num_deleted) VALUES (";
  // Left without a terminator, because the Oracle texts end at the bracket while the other three
  // add a semicolon. The quote in O'K must be doubled.
  const std::wstring counts = L", 3, 'O''K', 4, 5, 6)";
  struct Case {
    std::int32_t type;
    std::wstring withParent;
    std::wstring plain;
  };
  // SQL Server and Db2 leave the key column out, Teradata names it with NULL, and Oracle takes the
  // next sequence value. For the finish time of 9.25 seconds, SQL Server and Teradata write three
  // decimals (09.250), Db2 seven (09.2500000), and Oracle's TO_DATE text stops at the whole second
  // (09).
  const Case cases[] = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_parent_key, " + columns +
           L"9, 'n', 'd', '2024-01-02 03:04:05.000', '2024-01-02 03:04:09.250'" + counts + L";",
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (" + columns +
           L"'n', 'd', '2024-01-02 03:04:05.000', '2024-01-02 03:04:09.250'" + counts + L";"},
      {Testing::kDb2,
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_parent_key, " + columns +
           L"9, 'n', 'd', '2024-01-02 03:04:05.0000000', '2024-01-02 03:04:09.2500000'" + counts + L";",
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (" + columns +
           L"'n', 'd', '2024-01-02 03:04:05.0000000', '2024-01-02 03:04:09.2500000'" + counts + L";"},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_key, oaal_parent_key, " + columns +
           L"NULL, 9, 'n', 'd', '2024-01-02 03:04:05.000', '2024-01-02 03:04:09.250'" + counts + L";",
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_key, " + columns +
           L"NULL, 'n', 'd', '2024-01-02 03:04:05.000', '2024-01-02 03:04:09.250'" + counts + L";"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_key, oaal_parent_key, " + columns +
           L"kv_orv_api_audit_log_seq.nextval, 9, 'n', 'd', TO_DATE('2024-01-02 03:04:05', 'yyyy-mm-dd hh24:mi:ss'), "
           L"TO_DATE('2024-01-02 03:04:09', 'yyyy-mm-dd hh24:mi:ss')" +
           counts,
       L"INSERT INTO kvrepo.kv_orv_api_audit_log (oaal_key, " + columns +
           L"kv_orv_api_audit_log_seq.nextval, 'n', 'd', TO_DATE('2024-01-02 03:04:05', 'yyyy-mm-dd hh24:mi:ss'), "
           L"TO_DATE('2024-01-02 03:04:09', 'yyyy-mm-dd hh24:mi:ss')" +
           counts},
  };
  // A new recording statement per flavour keeps the texts of one case out of the next.
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateOrvCliAuditLogTable(statement);
    table->InsertWithParent(9, L"n", L"d", kCallStarted, kCallFinished, 3, L"O'K", 4, 5, 6);
    table->Insert(L"n", L"d", kCallStarted, kCallFinished, 3, L"O'K", 4, 5, 6);
    // The order matters: the entry with a parent is sent first. The type is appended to the
    // message because the loop would otherwise hide which flavour failed.
    EXPECT_THAT(statement->Texts(), ElementsAre(c.withParent, c.plain)) << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
