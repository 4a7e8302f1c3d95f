// The connection default templates through the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/Templates/DbcDefaultTemplateTable.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/dao/Templates/TemplatesRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::TemplatesRepositoryTest;

// Writes connection default templates through the factory's table class and reads them back both
// by plain SQL and by the class's own lookups. This helper turns the rows of a lookup into texts
// with bars between the fields, so a result can be compared as a list. The first test takes one
// set of rows through insert, lookup, update, version copy, loss of the connection and delete, so
// its counts depend on the steps before. The second stores a quote as a code.
std::vector<std::string> Defaults(const std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>>& rows) {
  std::vector<std::string> described;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const auto& row = rows->Current();
    described.push_back(std::to_string(row.connectKey.Value()) + "|" + std::to_string(row.tableTypeKey.Value()) +
                        "|" + Testing::Utf8(row.operationType) + "|" + Testing::Utf8(row.tableSubtype) + "|" +
                        Testing::Utf8(row.routineType) + "|" + Testing::Utf8(row.connectionName) + "|" +
                        Testing::Utf8(row.templateName));
  }
  return described;
}

using DbcDefaultTemplateTableTest = TemplatesRepositoryTest;

TEST_F(DbcDefaultTemplateTableTest, DefaultsAreWrittenByFirstCharacterAndFoundWithTheirNames) {
  auto table = Factory().CreateDbcDefaultTemplateTable(nullptr);
  const int dw = Seed().AddConnection({.name = "dw"});
  const int ddl = AddTemplate("O'Brien DDL");
  // The template is found by name in any letter case, and the codes shrink to their first
  // character in upper case: "load" becomes L and "detail" becomes D.
  table->InsertByTemplateName(dw, 5, std::wstring(L"detail"), L"o'brien ddl", L"load", std::nullopt);
  // An empty subtype is stored as NULL, just like one that is not given.
  table->Insert(dw, 5, std::wstring(L""), ddl, L"c", std::wstring(L"p"));
  table->InsertIfConnectionExists(dw, 6, std::nullopt, ddl, L"x", std::nullopt);
  // There is no connection 404, so nothing is written and table type 6 ends up with one row.
  table->InsertIfConnectionExists(404, 6, std::nullopt, ddl, L"x", std::nullopt);
  // An unknown template name does not stop the insert: the row is written with a NULL template
  // key.
  table->InsertByTemplateName(dw, 7, std::nullopt, L"missing", L"m", std::nullopt);
  // The plain insert takes the template key unchecked. No template has key 999, which
  // GetWithoutTemplate relies on further down.
  table->Insert(dw, 8, std::nullopt, 999, L"n", std::nullopt);
  EXPECT_THAT(Rows("SELECT ddt_connect_key, ddt_table_type_key, ddt_template_key IS NULL, ddt_operation_type, "
                   "ddt_table_subtype, ddt_routine_type FROM kv_dbc_default_template ORDER BY ddt_table_type_key, "
                   "ddt_operation_type"),
              ElementsAre(std::to_string(dw) + "|5|0|C|NULL|P", std::to_string(dw) + "|5|0|L|D|NULL",
                          std::to_string(dw) + "|6|0|X|NULL|NULL", std::to_string(dw) + "|7|1|M|NULL|NULL",
                          std::to_string(dw) + "|8|0|N|NULL|NULL"));

  const std::string c = std::to_string(dw) + "|";
  // Five rows are stored, but type 7 has no template key and type 8 points to a template that does
  // not exist, which leaves three.
  EXPECT_THAT(Defaults(table->GetByConnection(dw)), ::testing::SizeIs(3));  // the one without template is left out
  // A subtype that is not given does not narrow the search, so the row with D is found. One that
  // is given has to match, and "q" matches nothing.
  EXPECT_THAT(Defaults(table->GetByKey(dw, 5, std::nullopt, L"Load", std::nullopt)),
              ElementsAre(c + "5|L|D|<NULL>|dw|O'Brien DDL"));
  EXPECT_THAT(Defaults(table->GetByKey(dw, 5, std::wstring(L"q"), L"l", std::nullopt)), IsEmpty());
  EXPECT_THAT(Defaults(table->GetByConnectionAndSubtype(dw, std::wstring(L"D"))),
              ElementsAre(c + "5|L|D|<NULL>|dw|O'Brien DDL"));
  EXPECT_THAT(Defaults(table->GetByConnectionAndSubtype(dw, std::wstring(L"'"))), IsEmpty());
  // The parameter is optional by type, yet this lookup needs a value and throws without one.
  EXPECT_THROW(table->GetByConnectionAndSubtype(dw, std::nullopt), std::bad_optional_access);
  // The operation type is cut to its first character, so an empty text has nothing to take and
  // throws.
  EXPECT_THROW(table->Insert(dw, 1, std::nullopt, ddl, L"", std::nullopt), std::out_of_range);
  // Lists the row whose key 999 leads nowhere. The row with a NULL key is not among the results.
  EXPECT_THAT(Defaults(table->GetWithoutTemplate()), ElementsAre(c + "8|N|<NULL>|<NULL>|dw|<NULL>"));

  // Gives the type 7 row its template, so four rows now use it: two of type 5 and one each of
  // types 6 and 7.
  table->UpdateTemplate(dw, 7, std::nullopt, ddl, L"m", std::nullopt);
  EXPECT_THAT(Defaults(table->GetByTemplate(ddl)), ::testing::SizeIs(4));
  table->CopyToVersion(2, dw);
  // The copy takes all five rows, including the one whose template does not exist.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM kv_dbc_default_template_v WHERE ddt_version_no = 2"), "5");

  Testing::Repository::ExecuteSql(Db(), "DELETE FROM kv_dbc_connect");
  // All five rows have lost their connection, but the one with key 999 is not listed, which leaves
  // four.
  EXPECT_THAT(Defaults(table->GetWithoutConnection()), ::testing::SizeIs(4));
  EXPECT_THAT(Defaults(table->GetByConnection(dw)), IsEmpty());

  // Again the missing subtype matches the row stored with D, so one of the five rows goes.
  table->DeleteByKey(dw, 5, std::nullopt, L"l", std::nullopt);
  EXPECT_EQ(Count("kv_dbc_default_template"), 4);
  // Takes the three rows left with this template. The row with key 999 remains for the delete by
  // connection, which works although the connection itself is gone.
  table->DeleteByTemplate(ddl);
  table->DeleteByConnection(dw);
  EXPECT_EQ(Count("kv_dbc_default_template"), 0);
}

TEST_F(DbcDefaultTemplateTableTest, ACodeOrSubtypeHoldingAQuoteStaysALiteral) {
  auto table = Factory().CreateDbcDefaultTemplateTable(nullptr);
  const int dw = Seed().AddConnection({.name = "dw"});
  const int ddl = AddTemplate("ddl");
  // The first character of 'x is the quote itself, so both codes are stored as a single quote.
  table->Insert(dw, 1, std::wstring(L"'"), ddl, L"'x", std::nullopt);
  EXPECT_EQ(Rows("SELECT ddt_operation_type, ddt_table_subtype FROM kv_dbc_default_template"),
            std::vector<std::string>{"'|'"});
  EXPECT_THAT(Defaults(table->GetByConnectionAndSubtype(dw, std::wstring(L"'"))), ::testing::SizeIs(1));
  // The lookup compares the whole text and does not cut it to one character; otherwise its leading
  // quote would have found the stored row.
  EXPECT_THAT(Defaults(table->GetByConnectionAndSubtype(dw, std::wstring(L"' OR ''='"))), IsEmpty());
}

}  // namespace
}  // namespace Kelvarin::Dao
