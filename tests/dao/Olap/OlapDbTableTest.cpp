// OLAP and cube databases: on the Teradata test data source through the factory, and how each
// flavour makes and reads back the key and compares names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/Olap/OlapDbTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the OLAP and cube database tables in two ways. The fixture tests run real SQL through the
// factory on the Teradata test data source, insert databases and look them up again, with DbKeys
// walking a row set to its end to collect the keys. The flavour test runs no database: it hands a
// recording statement to the factory of each repository type, queues the answers an insert will
// read, and compares the SQL texts that were sent.
template <typename Row>
std::vector<int> DbKeys(std::shared_ptr<IRowSet<Row>> rows) {
  std::vector<int> keys;
  for (; !rows->IsEnd(); rows->MoveNext()) keys.push_back(rows->Current().db_key.Value());
  return keys;
}

using OlapDbTableTest = Testing::TdLiteRepositoryTest;

// Teradata finds a new row's key by name and description without regard to case, so the second
// insert needs a different description: O'Sales and o'sales count as one name.
TEST_F(OlapDbTableTest, InsertsReturnTheirKeysAndDatabasesAreFoundByKeyAndName) {
  auto olap = Factory().CreateOlapDbTable(nullptr);
  const int sales = olap->Insert(L"O'Sales", L"the sales cubes");
  const int salesAgain = olap->Insert(L"o'sales", L"another description");
  EXPECT_NE(sales, salesAgain);
  // Read with plain SQL, past the class under test. The apostrophe comes back single, the 1 says
  // that both timestamps were set, and the status stays NULL because the insert doesn't name that
  // column.
  EXPECT_EQ(Value("SELECT odb_db_name || '|' || odb_description || '|' || (odb_created IS NOT NULL AND odb_updated IS "
                  "NOT NULL) || '|' || "
                  "COALESCE(odb_status, 'NULL') FROM kv_olap_db WHERE odb_db_key = " +
                  std::to_string(sales)),
            "O'Sales|the sales cubes|1|NULL");
  {
    auto rows = olap->GetByKey(sales);
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(Rdbms::ToWString(rows->Current().db_name), L"O'Sales");
  }
  // A key that no row has gives an empty row set, not an error.
  EXPECT_TRUE(olap->GetByKey(-1)->IsEmpty());
  // One spelling finds both rows, and ElementsAre also fixes their order: the older key comes
  // first.
  EXPECT_THAT(DbKeys(olap->GetByName(L"O'SALES")), ElementsAre(sales, salesAgain));
  EXPECT_TRUE(olap->GetByName(L"missing")->IsEmpty());

  auto cubes = Factory().CreateCubeDbTable(nullptr);
  const int finance = cubes->Insert(L"Finance", L"it's money");
  EXPECT_THAT(DbKeys(cubes->GetByName(L"FINANCE")), ElementsAre(finance));
  EXPECT_EQ(Count("kv_cube_db"), 1);
}

// FINANCE with Money equals Finance with money once case is ignored, so the key query after the
// second insert finds two rows and can't tell which is new.
TEST_F(OlapDbTableTest, AKeyThatCannotBeToldApartFailsTheInsertAndTheRowStays) {
  auto cubes = Factory().CreateCubeDbTable(nullptr);
  cubes->Insert(L"Finance", L"money");
  try {
    cubes->Insert(L"FINANCE", L"Money");
    ADD_FAILURE() << "a key was returned for one of two databases of the same name and description";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
  }
  // The INSERT has already run when the key query fails, so a caller that catches the error must
  // reckon with a second row in the table.
  EXPECT_EQ(Count("kv_cube_db"), 2);
}

TEST(OlapDbTableFlavourTest, EachFlavourMakesTheKeyReadsItBackAndComparesNamesItsWay) {
  // The expected texts of one repository type. There is no field for the cube lookup by name,
  // since its condition is the same for all four.
  struct Case {
    std::int32_t repositoryType;
    std::wstring olapInsert;
    std::wstring olapKeyQuery;
    std::wstring olapByName;
    std::wstring cubeInsert;
    std::wstring cubeKeyQuery;
  };
  // SQL Server and DB2 leave the key out and ask for the last identity value. Teradata inserts
  // NULL as the key and searches by name and description. Oracle takes nextval from a sequence,
  // reads currval back, and ends its statements without a semicolon.
  for (const Case& c : std::vector<Case>{
           {Testing::kSqlServer,
            L"INSERT INTO kvrepo.kv_olap_db (odb_db_name, odb_description, odb_created, odb_updated) VALUES ('it''s', "
            L"'d', GETDATE(), GETDATE());",
            L"SELECT @@IDENTITY;", L"WHERE UPPER(CAST(odb_db_name AS VARCHAR(4000))) = UPPER('it''s');",
            L"INSERT INTO kvrepo.kv_cube_db (cdb_db_name, cdb_description, cdb_created, cdb_updated) VALUES ('it''s', "
            L"'d', GETDATE(), GETDATE());",
            L"SELECT @@IDENTITY;"},
           {Testing::kDb2,
            L"INSERT INTO kvrepo.kv_olap_db (odb_db_name, odb_description, odb_created, odb_updated) VALUES ('it''s', "
            L"'d', CURRENT TIMESTAMP, CURRENT TIMESTAMP);",
            L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;", L"WHERE UPPER(CHAR(odb_db_name)) = UPPER('it''s');",
            L"INSERT INTO kvrepo.kv_cube_db (cdb_db_name, cdb_description, cdb_created, cdb_updated) VALUES ('it''s', "
            L"'d', CURRENT TIMESTAMP, CURRENT TIMESTAMP);",
            L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1;"},
           {Testing::kTeradata,
            L"INSERT INTO kvrepo.kv_olap_db (odb_db_key, odb_db_name, odb_description, odb_created, odb_updated) "
            L"VALUES (NULL, 'it''s', 'd', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
            L"SELECT odb_db_key FROM kvrepo.kv_olap_db WHERE UPPER(odb_db_name) = UPPER('it''s') AND "
            L"UPPER(odb_description) = UPPER('d');",
            L"WHERE UPPER(odb_db_name) = UPPER('it''s');",
            L"INSERT INTO kvrepo.kv_cube_db (cdb_db_key, cdb_db_name, cdb_description, cdb_created, cdb_updated) "
            L"VALUES (NULL, 'it''s', 'd', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP);",
            L"SELECT cdb_db_key FROM kvrepo.kv_cube_db WHERE UPPER(cdb_db_name) = UPPER('it''s') AND "
            L"UPPER(cdb_description) = UPPER('d');"},
           {Testing::kOracle,
            L"INSERT INTO kvrepo.kv_olap_db (odb_db_key, odb_db_name, odb_description, odb_created, odb_updated) "
            L"VALUES (kv_olap_db_seq.nextval, 'it''s', 'd', SYSDATE, SYSDATE)",
            L"SELECT kv_olap_db_seq.currval FROM dual", L"WHERE UPPER(odb_db_name) = UPPER('it''s')",
            L"INSERT INTO kvrepo.kv_cube_db (cdb_db_key, cdb_db_name, cdb_description, cdb_created, cdb_updated) "
            L"VALUES (kv_cube_db_seq.nextval, 'it''s', 'd', SYSDATE, SYSDATE)",
            L"SELECT kv_cube_db_seq.currval FROM dual"}}) {
    SCOPED_TRACE(c.repositoryType);
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto olap = factory->CreateOlapDbTable(statement);
    auto cubes = factory->CreateCubeDbTable(statement);
    // Answers are used up in the order the statements go out: an empty one for the INSERT, then a
    // row holding 42 for the key query, which Insert returns.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(olap->Insert(L"it's", L"d"), 42);
    olap->GetByName(L"it's");
    // Here the key query is answered without rows as well, and Insert reports that as -1 instead
    // of throwing.
    statement->AnswerNext(Testing::ScriptedAnswer{});
    statement->AnswerNext(Testing::ScriptedAnswer{});
    EXPECT_EQ(cubes->Insert(L"it's", L"d"), -1) << "no key read back";
    cubes->GetByName(L"it's");
    const std::vector<std::wstring>& texts = statement->Texts();
    // Two inserts of two statements each and two lookups make six. The assertion ends the test
    // before the indexes below could run past the end.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], c.olapInsert);
    EXPECT_EQ(texts[1], c.olapKeyQuery);
    // EndsWith pins the end of the text, so a semicolon too many or too few fails; the select list
    // before FROM is left unchecked.
    EXPECT_THAT(texts[2], ::testing::EndsWith(L"\nFROM kvrepo.kv_olap_db\n" + c.olapByName));
    EXPECT_EQ(texts[3], c.cubeInsert);
    EXPECT_EQ(texts[4], c.cubeKeyQuery);
    // A substring is enough here because the terminator differs by flavour, while the cast to
    // VARCHAR(4000) is expected even for Oracle and Teradata.
    EXPECT_THAT(texts[5], HasSubstr(L"\nFROM kvrepo.kv_cube_db\nWHERE UPPER(CAST(cdb_db_name AS VARCHAR(4000))) = "
                                    L"UPPER('it''s')"));
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
