// What the repository types write differently in the template family, and which classes the
// factory builds for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Templates/DbcDefaultTemplateTable.h"
#include "dao/Templates/IsTemplateLockedForEditJoin.h"
#include "dao/Templates/ObjTemLinkTable.h"
#include "dao/Templates/TemHeaderTable.h"
#include "dao/Templates/TemLineTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

// Runs the same four writes for each repository type and compares the complete statement texts, so
// a change in spacing, quoting or terminator in one flavour fails here.
TEST(TemplatesFlavourTest, TimeFunctionsAndDualDifferByRepositoryType) {
  struct Case {
    std::int32_t type;
    std::wstring now;
    std::wstring dual;
    std::wstring terminator;
  };
  const Case cases[] = {
      {Testing::kSqlServer, L"GETDATE()", L"", L";"},
      {Testing::kDb2, L"CURRENT TIMESTAMP", L"", L";"},
      {Testing::kTeradata, L"CURRENT_TIMESTAMP", L"", L";"},
      {Testing::kOracle, L"SYSDATE", L" FROM Dual", L""},
  };
  // The column list is left open because the script language column follows only when a value is
  // given. The first insert closes it at once, and the second adds th_script_language_key with the
  // value 9.
  const std::wstring headerColumns =
      L"INSERT INTO kvrepo.kv_tem_header (th_obj_key, th_name, th_purpose, th_type, th_author, th_user_key, "
      L"th_created, th_updated";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto factory = Testing::FactoryOfRepositoryType(c.type);
    // Both tables made below share this statement, so its texts line up in call order: two header
    // inserts, the header update, then the default template insert.
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // The classes are listed in the order SQL Server, DB2, Teradata, Oracle.
    EXPECT_TRUE((Testing::IsFlavourOf<TemHeaderTableSqlServer, TemHeaderTableDb2, TemHeaderTableTeradata,
                                      TemHeaderTableOracle>(c.type, factory->CreateTemHeaderTable(statement))));
    auto header = factory->CreateTemHeaderTable(statement);
    header->Insert(1, L"n", L"p", L"3", L"a", std::nullopt);
    // The quote in the name is doubled inside the literal, so n' is written as 'n''' with the last
    // quote closing it.
    header->Insert(2, L"n'", L"p", L"x", L"a", 9);
    header->MarkUpdated(1);
    // The two nullopt arguments leave their columns out of the insert altogether instead of
    // writing NULL. The operation code goes through UPPER, so 'c' is stored in upper case.
    factory->CreateDbcDefaultTemplateTable(statement)->InsertIfConnectionExists(3, 4, std::nullopt, 5, L"c",
                                                                                std::nullopt);
    // The time function stands twice in each header insert, for creation and update. The default
    // template is written with INSERT ... SELECT so that WHERE EXISTS can hold the row back when
    // connection 3 is missing. Oracle needs FROM Dual for such a select without a table, placed
    // between the select list and the WHERE, and its texts carry no closing semicolon.
    EXPECT_EQ(statement->Texts(),
              (std::vector<std::wstring>{
                  headerColumns + L") VALUES (1, 'n', 'p', '3', 'a', 0, " + c.now + L", " + c.now + L")" + c.terminator,
                  headerColumns + L", th_script_language_key) VALUES (2, 'n''', 'p', 'x', 'a', 0, " + c.now + L", " +
                      c.now + L", 9)" + c.terminator,
                  L"UPDATE kvrepo.kv_tem_header SET th_updated = " + c.now + L" WHERE th_obj_key = 1" + c.terminator,
                  L"INSERT INTO kvrepo.kv_dbc_default_template\n(ddt_connect_key, ddt_table_type_key, "
                  L"ddt_template_key, ddt_operation_type)\nSELECT\n3, 4, 5, UPPER('c')" +
                      c.dual + L"\nWHERE EXISTS (SELECT 1 FROM kvrepo.kv_dbc_connect WHERE dc_obj_key = 3)" +
                      c.terminator}));
  }
}

// Type 0 is none of the four types above. The five classes checked first are built without regard
// to the type, so they still come out of this factory.
TEST(TemplatesFlavourTest, TheUnflavouredClassesServeEveryTypeAndTheHeaderRefusesAnUnknownOne) {
  const auto statement = std::make_shared<Testing::RecordingStatement>();
  const auto factory = Testing::FactoryOfRepositoryType(0);
  EXPECT_TRUE(Testing::IsOfClass<TemLineTable>(factory->CreateTemLineTable(statement)));
  EXPECT_TRUE(Testing::IsOfClass<DbcDefaultTemplateTable>(factory->CreateDbcDefaultTemplateTable(statement)));
  EXPECT_TRUE(Testing::IsOfClass<IsTemplateLockedForEditJoin>(factory->CreateIsTemplateLockedForEditJoin(statement)));
  EXPECT_TRUE(Testing::IsOfClass<ObjTableTemLinkTable>(factory->CreateObjTableTemLinkTable(statement)));
  EXPECT_TRUE(
      Testing::IsOfClass<ObjSourceMappingTemLinkTable>(factory->CreateObjSourceMappingTemLinkTable(statement)));
  // The header table exists only in flavours, so there is no general class to fall back on. The
  // call sits in a lambda so that the helper makes it and can watch the refusal.
  Testing::ExpectEachRefusesTheRepositoryType({[&] { factory->CreateTemHeaderTable(statement); }});
}

}  // namespace
}  // namespace Kelvarin::Dao
