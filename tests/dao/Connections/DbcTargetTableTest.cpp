// The connection target table: the Teradata flavour through the factory against the Teradata test
// data source, and how the other flavours write and read the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Connections/DbcTargetTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Covers writing, finding and changing the targets that belong to a connection. The key of a new
// target comes from the database, so Insert sends the row first and then reads the key back, and
// much of what is checked here follows from how that second step works. Names are matched without
// regard to case and within one connection. The last test replaces the data source with scripted
// answers, to compare the pair of statements that four repository types send.
std::vector<std::wstring> TargetNames(const std::shared_ptr<IRowSet<DbcTargetTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

// Sets the schema alone, so the other optional columns are left out of the statement.
IDbcTargetTable::OptionalColumns Schema(const std::wstring& schema) {
  IDbcTargetTable::OptionalColumns columns;
  columns.schema = schema;
  return columns;
}

using DbcTargetTableTest = TdLiteRepositoryTest;

TEST_F(DbcTargetTableTest, InsertReturnsTheKeyOfTheTargetItWrote) {
  const int sales = Seed().AddConnection({.name = "Sales"});
  const int billing = Seed().AddConnection({.name = "Billing"});
  auto table = Factory().CreateDbcTargetTable(nullptr);
  IDbcTargetTable::OptionalColumns all;
  all.database = L"O'Hara_DB";
  // Set but empty: the row below shows an empty part for the schema, where the targets inserted
  // with no options show NULL.
  all.schema = L"";
  all.workUrl = L"https://work";
  all.workDir = L"/tmp/w";
  all.tgtAttributes = L"a=b;";
  const std::int32_t first = table->Insert(sales, L"O'Hara Target", all);
  const std::int32_t second = table->Insert(sales, L"Marts", {});
  // The same name at another connection is another target.
  const std::int32_t third = table->Insert(billing, L"o'hara target", {});
  EXPECT_THAT(
      Rows("SELECT dt_target_key, dt_name, dt_connect_key, dt_database, dt_schema, dt_work_url, dt_work_dir, "
           "dt_tgt_attributes FROM kv_dbc_target ORDER BY dt_target_key"),
      ElementsAre(
          std::to_string(first) + "|O'Hara Target|" + std::to_string(sales) + "|O'Hara_DB||https://work|/tmp/w|a=b;",
          std::to_string(second) + "|Marts|" + std::to_string(sales) + "|NULL|NULL|NULL|NULL|NULL",
          std::to_string(third) + "|o'hara target|" + std::to_string(billing) + "|NULL|NULL|NULL|NULL|NULL"));

  // The key is found through the connection: a target of a connection that does not exist is
  // written, but its key is not found.
  EXPECT_EQ(table->Insert(999, L"Orphan", {}), -1);
  // Four rows for three found keys: the orphan was stored too, so -1 does not mean that nothing
  // was written.
  EXPECT_EQ(Count("kv_dbc_target"), 4);
}

TEST_F(DbcTargetTableTest, ANameTheConnectionHasInOtherCaseMakesTheInsertFailAndKeepsTheRow) {
  const int sales = Seed().AddConnection({.name = "Sales"});
  auto table = Factory().CreateDbcTargetTable(nullptr);
  table->Insert(sales, L"TARGET", {});
  // The key is looked up by connection and upper-cased name. TARGET and Target both match, so the
  // lookup finds two rows and throws. By then the insert has already run, which is why the second
  // row is still there below.
  EXPECT_THAT([&] { table->Insert(sales, L"Target", Schema(L"S")); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  EXPECT_THAT(Rows("SELECT dt_name, dt_schema FROM kv_dbc_target ORDER BY dt_target_key"),
              ElementsAre("TARGET|NULL", "Target|S"));
}

TEST_F(DbcTargetTableTest, ReadsUpdatesRenamesAndDeletesWithinOneConnection) {
  const int sales = Seed().AddConnection({.name = "Sales"});
  const int billing = Seed().AddConnection({.name = "Billing"});
  auto statement = Factory().NewActiveStatement();
  std::vector<std::wstring> sent;
  statement->SetTraceCallback([&sent](const std::wstring& sql) { sent.push_back(sql); });
  auto table = Factory().CreateDbcTargetTable(statement);
  const std::int32_t target = table->Insert(sales, L"O'Hara", Schema(L"Old"));
  table->Insert(sales, L"Marts", {});
  table->Insert(billing, L"O'Hara", {});

  EXPECT_THAT(TargetNames(table->GetByConnectKeyAndName(sales, L"o'HARA")), ElementsAre(L"O'Hara"));
  EXPECT_EQ(table->GetByConnectKeyAndName(sales, L"o'HARA")->Current().targetKey.Value(), target);
  EXPECT_THAT(TargetNames(table->GetByConnectKey(sales)), UnorderedElementsAre(L"O'Hara", L"Marts"));
  EXPECT_THAT(TargetNames(table->GetByKey(target)), ElementsAre(L"O'Hara"));
  EXPECT_TRUE(table->GetByKey(999)->IsEmpty());
  EXPECT_TRUE(table->GetByConnectKey(999)->IsEnd());

  // The inserts and reads above were traced as well; without this the check for an empty trace
  // would fail.
  sent.clear();
  table->Update(target, {});
  EXPECT_THAT(sent, IsEmpty());
  IDbcTargetTable::OptionalColumns change;
  change.schema = L"";
  change.workDir = L"/w'd";
  table->Update(target, change);
  // The empty schema replaces Old, so the text starts with the bar: an empty part, then /w'd.
  EXPECT_THAT(Rows("SELECT dt_schema, dt_work_dir FROM kv_dbc_target WHERE dt_target_key = " + std::to_string(target)),
              ElementsAre("|/w'd"));

  // The rename is bound to the connection: the target of Sales changes, while the one of the same
  // name at Billing keeps O'Hara.
  table->Rename(sales, L"O'HARA", L"McKay's");
  EXPECT_THAT(Rows("SELECT dt_name FROM kv_dbc_target ORDER BY dt_target_key"),
              ElementsAre("McKay's", "Marts", "O'Hara"));

  table->DeleteByConnectKeyAndName(sales, L"mckay'S");
  table->DeleteByConnectKey(999);  // no targets: nothing happens
  EXPECT_THAT(Rows("SELECT dt_name FROM kv_dbc_target ORDER BY dt_target_key"), ElementsAre("Marts", "O'Hara"));
  // Marts is the last target of Sales at this point, so the row of Billing is the one that
  // remains.
  table->DeleteByConnectKey(sales);
  EXPECT_THAT(Rows("SELECT dt_connect_key FROM kv_dbc_target"), ElementsAre(std::to_string(billing)));
}

TEST(DbcTargetTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  struct Case {
    std::int32_t type;
    const wchar_t* insert;
    const wchar_t* keyRead;
  };
  // SQL Server and Db2 leave the key column out and ask for the last identity value. Teradata
  // writes NULL for the key and finds the row again by connection and name. Oracle draws the key
  // from a sequence with nextval and reads it with currval, which is defined in a session only
  // after a nextval there.
  const Case cases[] = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_dbc_target (dt_connect_key, dt_name, \n    dt_schema) VALUES (3, 'O''Hara', \n    "
       L"'SALES');",
       L"SELECT @@IDENTITY;"},
      {Testing::kDb2,
       L"INSERT INTO kvrepo.kv_dbc_target (dt_connect_key, dt_name, \n    dt_schema) VALUES (3, 'O''Hara', \n    "
       L"'SALES');",
       L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_dbc_target (dt_target_key, dt_connect_key, dt_name, \n    dt_schema) VALUES (NULL, 3, "
       L"'O''Hara', \n    'SALES');",
       L"SELECT dt_target_key\nFROM kvrepo.kv_dbc_connect\nINNER JOIN kvrepo.kv_dbc_target ON dt_connect_key = "
       L"dc_obj_key\nAND UPPER(dt_name) = UPPER('O''Hara')\nWHERE dc_obj_key = 3;"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_dbc_target (dt_target_key, dt_connect_key, dt_name, \n    dt_schema) VALUES "
       L"(kv_dbc_target_seq.nextval, 3, 'O''Hara', \n    'SALES')",
       L"SELECT kv_dbc_target_seq.currval FROM dual"},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateDbcTargetTable(statement);
    // Answers are used up in the order they are queued: the insert takes the empty one and the key
    // read takes the single row holding 42. Swapped, the key read would get no row.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(3, L"O'Hara", Schema(L"SALES")), 42) << c.type;
    // Exactly two statements are expected, the insert and then the key read. The repository type
    // is printed on failure, since all cases share these lines.
    EXPECT_THAT(statement->Texts(), ElementsAre(c.insert, c.keyRead)) << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
