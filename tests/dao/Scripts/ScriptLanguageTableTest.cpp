// The script language tables: the Teradata flavour through the factory against the Teradata test
// data source, and how the other flavours supply the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Scripts/ScriptLanguageTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Testing::TdLiteRepositoryTest;

using ScriptLanguageTableTest = TdLiteRepositoryTest;

// Takes script languages through insert, read, update and delete, and follows their keys into the
// script headers and templates that refer to them. The key is not an argument of Insert: the
// repository supplies it, and how it does so is what the last test compares across four repository
// types by the opening of the recorded INSERT. Lookups by name ignore case and need a single
// match, while the usage join starts from the languages and so also lists those that nothing
// refers to.
TEST_F(ScriptLanguageTableTest, InsertsReadsAndUpdatesLanguages) {
  auto table = Factory().CreateScriptLanguageTable(nullptr);
  EXPECT_FALSE(table->GetByKey(1).has_value());
  // The first two inserts into the empty table get the keys 1 and 2, which the lookups and the
  // update below count on. $SCRIPT_NAME$ is stored as it stands, with nothing put in its place.
  table->Insert(L"PowerShell", L"Windows' shell", L"ps1", L"pwsh -File '$SCRIPT_NAME$'");
  table->Insert(L"Bash", L"", L"sh", L"bash $SCRIPT_NAME$");
  EXPECT_THAT(
      Rows("SELECT sl_key, sl_name, sl_description, sl_file_extension, sl_command FROM kv_script_language "
           "ORDER BY sl_key"),
      ElementsAre("1|PowerShell|Windows' shell|ps1|pwsh -File '$SCRIPT_NAME$'", "2|Bash||sh|bash $SCRIPT_NAME$"));

  std::vector<std::wstring> names;
  for (auto rows = table->GetAll(); !rows->IsEnd(); rows->MoveNext())
    names.push_back(Rdbms::ToWString(rows->Current().name));
  // The list is ordered by name, not by key: Bash has key 2 and still comes first.
  EXPECT_THAT(names, ElementsAre(L"Bash", L"PowerShell"));

  std::optional<ScriptLanguageTableRow> powerShell = table->GetByName(L"powershell");
  ASSERT_TRUE(powerShell.has_value());
  EXPECT_EQ(powerShell->key.Value(), 1);
  EXPECT_EQ(Rdbms::ToWString(powerShell->command), L"pwsh -File '$SCRIPT_NAME$'");
  EXPECT_EQ(Rdbms::ToWString(table->GetByKey(2)->fileExtension), L"sh");

  // Update replaces all four texts of the row. An empty command is written as an empty string; it
  // does not mean that the old command is kept.
  table->Update(2, L"Bash's", L"Bourne again", L"bash", L"");
  EXPECT_EQ(Rows("SELECT sl_name, sl_description, sl_file_extension, sl_command FROM kv_script_language "
                 "WHERE sl_key = 2"),
            std::vector<std::string>{"Bash's|Bourne again|bash|"});
  EXPECT_EQ(table->GetByName(L"BASH'S")->key.Value(), 2);

  // A name that differs only in case is accepted by Insert, but from then on the lookup by name
  // finds keys 1 and 2's successor too and throws.
  table->Insert(L"bash's", L"", L"", L"");
  EXPECT_THROW(table->GetByName(L"Bash's"), std::runtime_error);
}

TEST_F(ScriptLanguageTableTest, DeletingALanguageClearsItFromScriptsAndTemplates) {
  auto table = Factory().CreateScriptLanguageTable(nullptr);
  const int used = Seed().AddScriptLanguage({.name = "Used"});
  const int other = Seed().AddScriptLanguage({.name = "Other"});
  Seed().AddScript({.name = "first", .languageKey = used});
  Seed().AddScript({.name = "second", .languageKey = used});
  Seed().AddScript({.name = "third", .languageKey = other});
  // Templates refer to languages as well, so the deletion has to clear this row in addition to the
  // script headers.
  Seed().Insert("kv_tem_header", {{"th_obj_key", std::int64_t{90}},
                                  {"th_name", std::string("template")},
                                  {"th_script_language_key", std::int64_t{used}}});

  // Both scripts that use the deleted language remain with a NULL key, and the third keeps its
  // own, so the clearing is limited to the deleted key.
  table->DeleteByKey(used);
  table->DeleteByKey(9999);  // no such language: nothing changes
  EXPECT_THAT(Rows("SELECT sl_name FROM kv_script_language"), ElementsAre("Other"));
  EXPECT_THAT(Rows("SELECT sh_name, sh_script_language_key FROM kv_scr_header ORDER BY sh_name"),
              ElementsAre("first|NULL", "second|NULL", "third|" + std::to_string(other)));
  // Value gives an empty optional for an SQL NULL.
  EXPECT_EQ(Value("SELECT th_script_language_key FROM kv_tem_header"), std::nullopt);
}

TEST_F(ScriptLanguageTableTest, UsageJoinListsEachLanguageWithWhatRefersToIt) {
  const int used = Seed().AddScriptLanguage({.name = "Used"});
  // Nothing refers to this language. It must still appear once, with the three usage columns NULL.
  Seed().AddScriptLanguage({.name = "Unused"});
  const int script = Seed().AddScript({.name = "O'Neil's script", .languageKey = used});
  Seed().Insert("kv_tem_header", {{"th_obj_key", std::int64_t{90}},
                                  {"th_name", std::string("template")},
                                  {"th_script_language_key", std::int64_t{used}}});

  Rdbms::PooledStatementLease lease;  // builds on the record's statement: here none, so a new one
  auto join = Factory().CreateScriptLanguageUsageJoin(lease);
  EXPECT_EQ(lease.GetStatement(), nullptr);
  std::vector<std::wstring> rows;
  for (auto usage = join->GetAll(); !usage->IsEnd(); usage->MoveNext()) {
    const ScriptLanguageUsageJoinRow& row = usage->Current();
    // The usage columns are tested for NULL before their values are read, because a language
    // without a use has none.
    rows.push_back(Rdbms::ToWString(row.language.name) + L"|" +
                   (row.usageObjType.IsNull() ? L"NULL" : std::to_wstring(row.usageObjType.Value())) + L"|" +
                   (row.usageObjKey.IsNull() ? L"NULL" : std::to_wstring(row.usageObjKey.Value())) + L"|" +
                   (row.usageObjName.IsNull() ? L"NULL" : Rdbms::ToWString(row.usageObjName)));
  }
  // Type 3 marks a use by a script and 4 a use by a template. The comparison ignores order because
  // both uses belong to the same language; only the place of the unused one is checked, below.
  EXPECT_THAT(rows, ::testing::UnorderedElementsAre(L"Used|3|" + std::to_wstring(script) + L"|O'Neil's script",
                                                    L"Used|4|90|template", L"Unused|NULL|NULL|NULL"));
  EXPECT_EQ(rows.back(), L"Unused|NULL|NULL|NULL");  // ordered by the language key
}

TEST(ScriptLanguageTableFlavourTest, EachFlavourSuppliesTheKeyItsOwnWay) {
  // SQL Server and Db2 leave sl_key out of the column list. Teradata names it and passes NULL, and
  // Oracle takes the next value of a sequence. The openings reach as far as the name to show its
  // quote doubled, O'Neil becoming 'O''Neil'.
  const std::vector<std::pair<std::int32_t, std::wstring>> cases = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_script_language\n(sl_name, sl_description, sl_file_extension, sl_command)\n"
       L"VALUES (\n'O''Neil',\n"},
      {Testing::kDb2,
       L"INSERT INTO kvrepo.kv_script_language\n(sl_name, sl_description, sl_file_extension, sl_command)\n"
       L"VALUES (\n'O''Neil',\n"},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_script_language\n(sl_key, sl_name, sl_description, sl_file_extension, sl_command)\n"
       L"VALUES (\nNULL,\n'O''Neil',\n"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_script_language\n(sl_key, sl_name, sl_description, sl_file_extension, sl_command)\n"
       L"VALUES (\nkvrepo.kv_script_language_seq.nextval,\n'O''Neil',\n"},
  };
  for (const auto& [type, opening] : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    Testing::FactoryOfRepositoryType(type)->CreateScriptLanguageTable(statement)->Insert(L"O'Neil", L"", L"x", L"y");
    ASSERT_EQ(statement->Texts().size(), 1u);
    EXPECT_THAT(statement->Texts()[0], StartsWith(opening)) << type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
