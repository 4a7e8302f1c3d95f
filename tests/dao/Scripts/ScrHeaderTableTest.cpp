// The script header table: the Teradata flavour through the factory against the Teradata test
// data source, and the time functions of the other flavours.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Scripts/ScrHeaderTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;

using ScrHeaderTableTest = TdLiteRepositoryTest;

// Writes script headers through the table object and reads them back with plain SQL, so that a
// mistake in the table's own reading cannot hide one in its writing. Keys come from the caller and
// times from the repository's clock, so the tests check whether a time is NULL or how far two
// times lie apart, not its value. The last test hands the table a recording statement instead and
// compares the SQL text sent for four repository types.
TEST_F(ScrHeaderTableTest, InsertWritesTheCallersKeyAndTheRepositorysTimes) {
  auto table = Factory().CreateScrHeaderTable(nullptr);
  // The final argument goes to sh_connect_key, here 5, and the missing language becomes NULL. The
  // single quotes in the texts must arrive undoubled in the table.
  EXPECT_TRUE(
      table->Insert(41, L"O'Neil's Copy", L"Copies 'files'", L"U", L"Ann O'Hara", L"Draft's", false, std::nullopt, 5));
  // The flag true fills sh_updated, so its IS NULL column reads 0 where the row before has 1.
  // Empty texts are stored as empty strings, not as NULL, and the negative key is kept as given.
  EXPECT_TRUE(table->Insert(42, L"Marked", L"", L"X", L"", L"", true, 7, -6));
  EXPECT_THAT(Rows("SELECT sh_obj_key, sh_name, sh_purpose, sh_type, sh_user_key, sh_connect_key, sh_author, "
                   "sh_status, sh_script_language_key, sh_updated IS NULL, sh_compiled IS NULL, sh_created IS NULL "
                   "FROM kv_scr_header ORDER BY sh_obj_key"),
              ElementsAre("41|O'Neil's Copy|Copies 'files'|U|0|5|Ann O'Hara|Draft's|NULL|1|1|0",
                          "42|Marked||X|0|-6|||7|0|1|0"));
  // A header inserted as updated is marked one second before its creation.
  EXPECT_EQ(Value("SELECT CAST(ROUND((julianday(sh_created) - julianday(sh_updated)) * 86400) AS INTEGER) "
                  "FROM kv_scr_header WHERE sh_obj_key = 42"),
            "1");
}

TEST_F(ScrHeaderTableTest, ReadsByKeyNameAndAllInUpperCaseNameOrder) {
  auto table = Factory().CreateScrHeaderTable(nullptr);
  // A missing script shows in two ways: the lookup by name gives an empty optional, the lookup by
  // key an empty row set.
  EXPECT_FALSE(table->GetByName(L"Load_Customers").has_value());
  EXPECT_TRUE(table->GetByKey(1)->IsEmpty());
  table->Insert(1, L"b'second", L"", L"U", L"", L"", false, std::nullopt, 0);
  table->Insert(2, L"A'first", L"", L"U", L"", L"", false, std::nullopt, 0);
  table->Insert(3, L"Load_Customers", L"", L"W", L"", L"", false, 9, 0);

  std::vector<std::wstring> names;
  for (auto rows = table->GetAll(); !rows->IsEnd(); rows->MoveNext())
    names.push_back(Rdbms::ToWString(rows->Current().name));
  // Plain character order would put the lower-case b after L. Compared in upper case the names run
  // A, B, L, which is the order expected here.
  EXPECT_THAT(names, ElementsAre(L"A'first", L"b'second", L"Load_Customers"));

  std::optional<ScrHeaderTableRow> found = table->GetByName(L"LOAD_customers");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->objKey.Value(), 3);
  EXPECT_EQ(found->scriptLanguageKey.Value(), 9);
  EXPECT_EQ(table->GetByName(L"B'SECOND")->objKey.Value(), 1);
  EXPECT_EQ(Rdbms::ToWString(table->GetByKey(2)->Current().name), L"A'first");

  // Insert accepts a name that differs from an existing one only in case. The lookup by name then
  // has two matches, keys 3 and 4, and throws instead of choosing one.
  table->Insert(4, L"LOAD_CUSTOMERS", L"", L"W", L"", L"", false, std::nullopt, 0);
  EXPECT_THROW(table->GetByName(L"load_customers"), std::runtime_error);
}

TEST_F(ScrHeaderTableTest, ChangesTypeLanguageAndUpdateTimeCopiesAVersionAndDeletesOnlyTheHeader) {
  auto table = Factory().CreateScrHeaderTable(nullptr);
  // The script gets one line as well, which the count of kv_scr_line at the end of the test relies
  // on.
  const int script = Seed().AddScript({.name = "copy", .type = "U", .languageKey = 3, .lines = {"cp a b"}});
  // No language given clears the seeded 3 to NULL. Changing type and language leaves the update
  // time alone; SetUpdated has to be called for that.
  table->SetTypeAndScriptLanguage(script, L"'", std::nullopt);
  EXPECT_EQ(Rows("SELECT sh_type, sh_script_language_key, sh_updated FROM kv_scr_header"),
            std::vector<std::string>{"'|NULL|NULL"});
  table->SetTypeAndScriptLanguage(script, L"X", -2);
  table->SetUpdated(script);
  table->SetUpdated(9999);  // no such script: nothing happens
  EXPECT_EQ(Rows("SELECT sh_type, sh_script_language_key, sh_updated IS NOT NULL FROM kv_scr_header"),
            std::vector<std::string>{"X|-2|1"});

  // The version number comes first, then the script key. The copy for key 9999 finds no header and
  // adds no row, so only version 3 is in the table afterwards.
  table->CopyToVersion(3, script);
  table->CopyToVersion(4, 9999);
  EXPECT_EQ(Rows("SELECT sh_version_no, sh_obj_key, sh_name, sh_type FROM kv_scr_header_v"),
            std::vector<std::string>{"3|" + std::to_string(script) + "|copy|X"});

  // The script's line stays behind, so whoever removes a whole script must delete its lines
  // separately.
  table->DeleteByKey(script);
  EXPECT_EQ(Count("kv_scr_header"), 0);
  EXPECT_EQ(Count("kv_scr_line"), 1);
}

TEST(ScrHeaderTableFlavourTest, EachFlavourWritesItsOwnTimeFunctions) {
  // Each expected piece spans neighbouring values of the INSERT, so it checks their order as well
  // as the functions used. The update time lies one day before creation for SQL Server, Db2 and
  // Oracle, but one second for Teradata. Db2 gets its NULLs cast to TIMESTAMP, and the Oracle text
  // ends without a semicolon.
  struct Case {
    std::int32_t type;
    const wchar_t* insertedAsUpdated;  // created, updated, compiled
    const wchar_t* insertedPlain;
    const wchar_t* setUpdated;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L", 0, GETDATE(), GETDATE() - 1, NULL, ", L", 0, GETDATE(), NULL, NULL, ",
       L"UPDATE kvrepo.kv_scr_header SET sh_updated = GETDATE() WHERE sh_obj_key = 8;"},
      {Testing::kDb2, L", 0, CURRENT TIMESTAMP, CURRENT TIMESTAMP - 1 DAY, CAST(NULL AS TIMESTAMP), ",
       L", 0, CURRENT TIMESTAMP, CAST(NULL AS TIMESTAMP), CAST(NULL AS TIMESTAMP), ",
       L"UPDATE kvrepo.kv_scr_header SET sh_updated = CURRENT TIMESTAMP WHERE sh_obj_key = 8;"},
      {Testing::kTeradata, L", 0, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP - INTERVAL '1' SECOND, NULL, ",
       L", 0, CURRENT_TIMESTAMP, NULL, NULL, ",
       L"UPDATE kvrepo.kv_scr_header SET sh_updated = CURRENT_TIMESTAMP WHERE sh_obj_key = 8;"},
      {Testing::kOracle, L", 0, SYSDATE, SYSDATE - 1, NULL, ", L", 0, SYSDATE, NULL, NULL, ",
       L"UPDATE kvrepo.kv_scr_header SET sh_updated = SYSDATE WHERE sh_obj_key = 8"},
  };
  for (const Case& c : cases) {
    // A new recording statement for each flavour keeps the positions fixed: 0 is the insert marked
    // as updated, 1 the plain insert, 2 the change of the update time.
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateScrHeaderTable(statement);
    table->Insert(8, L"n", L"p", L"U", L"a", L"s", true, 2, 1);
    table->Insert(8, L"n", L"p", L"U", L"a", L"s", false, std::nullopt, 1);
    table->SetUpdated(8);
    // Ends the test on a wrong count, since the lines below index the texts without a check.
    ASSERT_EQ(statement->Texts().size(), 3u);
    EXPECT_THAT(statement->Texts()[0], HasSubstr(c.insertedAsUpdated)) << c.type;
    EXPECT_THAT(statement->Texts()[1], HasSubstr(c.insertedPlain)) << c.type;
    EXPECT_EQ(statement->Texts()[2], c.setUpdated);
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
