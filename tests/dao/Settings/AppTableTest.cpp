// The applications table: the Teradata flavour through the factory against the Teradata test data
// source, and how the other flavours come to the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Settings/AppTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

using AppTableTest = TdLiteRepositoryTest;

// Inserts applications and checks the key that Insert hands back, which callers need for later
// reads and updates. Against the test data source the key is computed from the rows present, and a
// competing insert shows that the table refuses a key taken in the meantime. The flavour tests
// script the answers to each statement in advance, then compare both the returned key and the full
// list of texts sent.
TEST_F(AppTableTest, InsertComputesTheNextKeyAndReturnsIt) {
  auto table = Factory().CreateAppTable(nullptr);
  EXPECT_EQ(table->Insert(L"O'HARA", L"1.0", L"O'Hara's App", L"Ann's", L"Installing"), 1);
  // The same application again, in other case: a new row with the next key.
  EXPECT_EQ(table->Insert(L"o'hara", L"1.0", L"o'hara's app", L"", L""), 2);
  EXPECT_EQ(table->Insert(L"Other", L"2", L"Other", L"", L""), 3);
  EXPECT_THAT(Rows("SELECT ap_app_key, ap_identifier, ap_version, ap_name, ap_description, ap_status, "
                   "ap_installed IS NOT NULL, ap_add_count, ap_user_key FROM kv_app ORDER BY ap_app_key"),
              ElementsAre("1|O'HARA|1.0|O'Hara's App|Ann's|Installing|1|NULL|NULL",
                          "2|o'hara|1.0|o'hara's app|||1|NULL|NULL", "3|Other|2|Other|||1|NULL|NULL"));
}

TEST_F(AppTableTest, AKeyAlreadyTakenIsRefusedByTheRepository) {
  // Another session computed the same key first: the key is the table's, so this insert fails.
  Seed().Insert("kv_app", {{"ap_app_key", std::int64_t{1}}, {"ap_identifier", std::string("first")}});
  // The table must work on this very statement, since the trace callback is attached to it.
  auto statement = Factory().NewActiveStatement();
  // The callback sees the INSERT before it runs. With key 1 in the table, the insert has already
  // settled on 2; the callback now stores a row with key 2, so the insert that follows collides
  // with it.
  statement->SetTraceCallback([this](const std::wstring& sql) {
    if (sql.starts_with(L"INSERT")) Seed().Insert("kv_app", {{"ap_app_key", std::int64_t{2}}});
  });
  auto table = Factory().CreateAppTable(statement);
  EXPECT_ANY_THROW(table->Insert(L"late", L"1", L"late", L"", L""));
  // The row with key 2 is the competing one, recognisable by its NULL identifier. The refused
  // insert has left nothing behind.
  EXPECT_THAT(Rows("SELECT ap_app_key, ap_identifier FROM kv_app ORDER BY ap_app_key"),
              ElementsAre("1|first", "2|NULL"));
}

TEST_F(AppTableTest, ReadsByKeyAndUpdatesStatusAndCounters) {
  auto table = Factory().CreateAppTable(nullptr);
  const std::int32_t app = table->Insert(L"APP", L"1", L"App", L"", L"new");
  EXPECT_TRUE(table->GetByKey(99)->IsEmpty());

  // The result tells whether a row was changed, so the unknown key 99 below gives false without an
  // exception. Of the six counters the first is the add count, the fifth the compile count and the
  // last the delete count, where -1 is stored as given.
  EXPECT_TRUE(table->UpdateStatusAndCounts(app, L"Installed, O'Hara", 1, 2, 3, 4, 5, -1));
  EXPECT_FALSE(table->UpdateStatusAndCounts(99, L"x", 0, 0, 0, 0, 0, 0));
  auto rows = table->GetByKey(app);
  const AppTableRow& row = rows->Current();
  EXPECT_EQ(Rdbms::ToWString(row.status), L"Installed, O'Hara");
  EXPECT_EQ(Rdbms::ToWString(row.identifier), L"APP");
  EXPECT_FALSE(row.installed.IsNull());
  EXPECT_EQ(row.addCount.Value(), 1);
  EXPECT_EQ(row.compileCount.Value(), 5);
  EXPECT_EQ(row.deleteCount.Value(), -1);
  EXPECT_TRUE(row.userKey.IsNull());
}

TEST(AppTableFlavourTest, EachFlavourComesToTheKeyItsOwnWay) {
  const std::wstring values = L"'I''d', 'v', 'n', 'd', 's', ";
  // The key is what Insert must return, and texts are all statements in the order sent.
  struct Case {
    std::int32_t type;
    std::vector<Testing::ScriptedRow> firstAnswer;  // the first statement's rows
    std::int32_t key;
    std::vector<std::wstring> texts;
  };
  // SQL Server and Db2 insert first and then ask for the identity value, so their first answer, to
  // the INSERT, has no rows. Oracle reads MAX first and adds one, 41 giving 42, with no query
  // afterwards. Teradata computes a key, inserts with it and then looks the row up by identifier,
  // version and name. Its answers differ on purpose: 7 goes into the INSERT, but the 42 of the
  // last query is returned.
  const Case cases[] = {
      {Testing::kSqlServer,
       {},
       42,
       {L"INSERT INTO kvrepo.kv_app (ap_identifier, ap_version, ap_name, ap_description, ap_status, ap_installed) "
        L"VALUES (" +
            values + L"GETDATE());",
        L"SELECT @@IDENTITY;"}},
      {Testing::kDb2,
       {},
       42,
       {L"INSERT INTO kvrepo.kv_app (ap_identifier, ap_version, ap_name, ap_description, ap_status, ap_installed) "
        L"VALUES (" +
            values + L"CURRENT TIMESTAMP);",
        L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"}},
      // An empty table: MAX is NULL, the key 1.
      {Testing::kOracle,
       {{std::nullopt}},
       1,
       {L"SELECT MAX(ap_app_key)\nFROM kvrepo.kv_app",
        L"INSERT INTO kvrepo.kv_app (ap_app_key, ap_identifier, ap_version, ap_name, ap_description, ap_status, "
        L"ap_installed) VALUES (1, " +
            values + L"SYSDATE)"}},
      {Testing::kOracle,
       {{41}},
       42,
       {L"SELECT MAX(ap_app_key)\nFROM kvrepo.kv_app",
        L"INSERT INTO kvrepo.kv_app (ap_app_key, ap_identifier, ap_version, ap_name, ap_description, ap_status, "
        L"ap_installed) VALUES (42, " +
            values + L"SYSDATE)"}},
      {Testing::kTeradata,
       {{7}},
       42,
       {L"SELECT COALESCE(MAX(ap_app_key), 0) + 1 FROM kvrepo.kv_app;",
        L"INSERT INTO kvrepo.kv_app (ap_app_key, ap_identifier, ap_version, ap_name, ap_description, ap_status, "
        L"ap_installed) VALUES (7, " +
            values + L"CURRENT_TIMESTAMP);",
        L"SELECT COALESCE(MAX(ap_app_key), -1) FROM kvrepo.kv_app WHERE UPPER(ap_identifier) = UPPER('I''d') AND "
        L"UPPER(ap_version) = UPPER('v') AND UPPER(ap_name) = UPPER('n') ;"}},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateAppTable(statement);
    // Answers are used up in the order of the statements, so they must be queued before Insert
    // runs. Two answers of 42 follow the first because Teradata sends three statements; the other
    // flavours leave one unused.
    statement->AnswerNext(c.firstAnswer);
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(L"I'd", L"v", L"n", L"d", L"s"), c.key) << c.type;
    EXPECT_EQ(statement->Texts(), c.texts) << c.type;
  }
}

TEST(AppTableFlavourTest, TheTeradataKeyQueryFindingNothingEndsTheInsertBeforeItWritesAnything) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kTeradata);
  auto table = factory->CreateAppTable(statement);
  // No answer is queued, so the key query returns no row. Insert then reports -1, and the single
  // recorded text is that query.
  EXPECT_EQ(table->Insert(L"i", L"v", L"n", L"d", L"s"), -1);
  EXPECT_EQ(statement->Texts().size(), 1u);
}

}  // namespace
}  // namespace Kelvarin::Dao
