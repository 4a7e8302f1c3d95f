// The UI configurations: the Teradata flavour through the factory against the Teradata test data
// source, as the load of a Windows script reads a connection's properties, and how the flavours
// supply the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Settings/UIConfigurationsTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;
using ::testing::ThrowsMessage;

// A document of exactly `size` characters.
std::wstring Document(std::size_t size) {
  // The two characters held back are the closing quote and brace. `size` must be at least the
  // length of this opening plus 2; a smaller value would wrap around in the unsigned subtraction
  // and ask append for an impossible length.
  std::wstring document = L"{\"uiConfigType\":\"ConnectionProperties\",\"uiConfigName\":\"O'Hara\",\"pad\":\"";
  document.append(size - document.size() - 2, L'x');
  return document + L"\"}";
}

using UIConfigurationsTableTest = TdLiteRepositoryTest;

TEST_F(UIConfigurationsTableTest, TheScriptLoadReadsALongDocumentByNameInAnyCase) {
  auto setup = Factory().CreateUIConfigurationsTable(nullptr);
  // Insert takes no document. The row exists first, and the JSON is put into it by name in the
  // next step.
  setup->Insert(L"O'Hara Props", L"ConnectionProperties", L"Ann's connection");
  const std::wstring document = Document(39'000);
  setup->UpdateByNameWithJson(L"O'Hara Props", L"ConnectionProperties", L"Ann's connection", document);
  // Drops the writing object before the read, so the load below works through an object of its
  // own.
  setup.reset();

  // As the load does it: a new object on a new statement, one read, then the object goes.
  std::optional<UIConfigurationsJsonTableRow> found =
      Factory().CreateUIConfigurationsTable(nullptr)->GetByNameWithJson(L"o'hara PROPS");
  // Stops here when nothing was found, since the checks below dereference the optional.
  ASSERT_TRUE(found.has_value());
  // Comparing the whole text would show a document cut off at a buffer's length. The name must
  // come back as stored, not in the case it was asked for.
  EXPECT_EQ(Rdbms::ToWString(found->configJson), document);
  EXPECT_EQ(Rdbms::ToWString(found->name), L"O'Hara Props");
  EXPECT_EQ(Rdbms::ToWString(found->type), L"ConnectionProperties");
  EXPECT_EQ(Rdbms::ToWString(found->description), L"Ann's connection");
  EXPECT_FALSE(found->key.IsNull());

  // An unknown name is an ordinary result, an empty optional, and not an error.
  EXPECT_FALSE(Factory().CreateUIConfigurationsTable(nullptr)->GetByNameWithJson(L"Nobody").has_value());
}

TEST_F(UIConfigurationsTableTest, NamesDifferingOnlyInCaseAreErrorsOfTheMetadataAndLongDocumentsReadWhole) {
  auto table = Factory().CreateUIConfigurationsTable(nullptr);
  table->Insert(L"Props", L"ConnectionProperties", L"");
  table->Insert(L"Long", L"ConnectionProperties", L"");
  // Much longer than the document of the test before and with an odd length, so a read in pieces
  // has to get its last, partly filled piece right too.
  const std::wstring document = Document(100'001);
  table->UpdateByNameWithJson(L"Long", L"ConnectionProperties", L"", document);
  const std::optional<UIConfigurationsJsonTableRow> found = table->GetByNameWithJson(L"long");
  ASSERT_TRUE(found.has_value());
  // Compared inside EXPECT_TRUE, so a failure reports false instead of printing two texts of
  // 100,001 characters.
  EXPECT_TRUE(Rdbms::ToWString(found->configJson) == document);
  EXPECT_TRUE(table->GetByName(L"long").has_value());

  // The insert accepts a name that differs from an existing one only in case, even with another
  // type. The conflict comes to light when the name is read.
  table->Insert(L"PROPS", L"LoadTableProperties", L"");
  // Both lines belong to the message: a general sentence for the user, then the detail in
  // brackets. StrEq checks the whole text, line break included.
  const std::string moreRows =
      "The metadata contains more rows than we expected to find. Try validating the metadata.\n"
      "(RowSet had more than one row)";
  // Both reads by name must throw rather than pick one of the two rows, whichever spelling is
  // asked for.
  EXPECT_THAT([&] { table->GetByNameWithJson(L"Props"); },
              ThrowsMessage<std::runtime_error>(::testing::StrEq(moreRows)));
  EXPECT_THAT([&] { table->GetByName(L"props"); }, ThrowsMessage<std::runtime_error>(::testing::StrEq(moreRows)));
}

TEST_F(UIConfigurationsTableTest, ListsUpdatesAndDeletesByKey) {
  auto table = Factory().CreateUIConfigurationsTable(nullptr);
  EXPECT_TRUE(table->GetAll()->IsEmpty());
  table->Insert(L"O'Hara", L"ConnectionProperties", L"first");
  table->Insert(L"Second", L"LoadTableProperties", L"second");
  // Looked up in other case, and kept because the name changes below while the key stays.
  const std::int32_t key = table->GetByName(L"o'hara")->key.Value();

  // Inserted without a document.
  std::optional<UIConfigurationsJsonTableRow> fresh = table->GetByNameWithJson(L"Second");
  ASSERT_TRUE(fresh.has_value());
  // ToWString turns NULL into an empty text, so a caller who must tell a missing document from an
  // empty one has to ask IsNull first.
  EXPECT_TRUE(fresh->configJson.IsNull());
  EXPECT_EQ(Rdbms::ToWString(fresh->configJson), L"");

  table->UpdateByNameWithJson(L"O'Hara", L"ConnectionProperties", L"first", L"{\"a\":\"it's\"}");
  // Changes name, type and description but not the document: the row read below carries the new
  // name together with the JSON stored one line earlier.
  table->UpdateByKey(key, L"McKay's", L"LoadTableProperties", L"renamed");
  // Neither key 999 nor the name Nobody has a row. Both updates must pass without an error and
  // without adding a row.
  table->UpdateByKey(999, L"x", L"y", L"z");
  table->UpdateByNameWithJson(L"Nobody", L"x", L"y", L"{}");
  EXPECT_THAT(
      Rows("SELECT uc_name, uc_type, uc_description, uc_config_json FROM kv_ui_config ORDER BY uc_key"),
      ElementsAre("McKay's|LoadTableProperties|renamed|{\"a\":\"it's\"}", "Second|LoadTableProperties|second|NULL"));

  std::vector<std::wstring> names;
  for (auto rows = table->GetAll(); !rows->IsEnd(); rows->MoveNext())
    names.push_back(std::to_wstring(rows->Current().key.Value()) + L":" + Rdbms::ToWString(rows->Current().name));
  // The expected key + 1 relies on the data source handing out consecutive keys to the two
  // inserts.
  EXPECT_THAT(names, ElementsAre(std::to_wstring(key) + L":McKay's", std::to_wstring(key + 1) + L":Second"));

  table->DeleteByKey(key);
  // Deleting a key that has no row does nothing; the other row stays.
  table->DeleteByKey(999);
  EXPECT_THAT(Rows("SELECT uc_name FROM kv_ui_config"), ElementsAre("Second"));
}

TEST_F(UIConfigurationsTableTest, TheLeaseFormTakesNoLease) {
  Factory().CreateUIConfigurationsTable(nullptr)->Insert(L"Props", L"ConnectionProperties", L"");

  // A lease without a statement must still be empty after the table was made and used, so the
  // table got its statement some other way.
  Rdbms::PooledStatementLease empty;
  EXPECT_TRUE(Factory().CreateUIConfigurationsTable(empty)->GetByName(L"props").has_value());
  EXPECT_EQ(empty.GetStatement(), nullptr);

  // The other half: here the lease already has a statement, and the table must use that one and
  // leave it in the lease.
  Rdbms::PooledStatementLease held;
  Factory().LeaseStatement(held);
  const std::shared_ptr<Rdbms::IStatement> statement = held.GetStatement();
  std::vector<std::wstring> sent;
  // Traces the held statement itself. The one text recorded below proves that the read went
  // through it.
  statement->SetTraceCallback([&sent](const std::wstring& sql) { sent.push_back(sql); });
  EXPECT_TRUE(Factory().CreateUIConfigurationsTable(held)->GetByName(L"props").has_value());
  EXPECT_EQ(held.GetStatement(), statement);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr(L"WHERE UPPER(uc_name) = UPPER('props')"));
}

TEST(UIConfigurationsTableFlavourTest, OnlyOracleNamesTheKeyTakenFromTheQualifiedSequence) {
  // The texts are split so that Oracle's key column can go in front of the column names and its
  // sequence value in front of the values. For the other three the parts simply join up.
  const std::wstring rest = L"uc_name, uc_type, uc_description)\nVALUES (\n";
  const std::wstring values = L"'O''Hara',\n'ConnectionProperties',\n'd'\n)";
  const std::vector<std::pair<std::int32_t, std::wstring>> cases = {
      {Testing::kSqlServer, L"INSERT INTO kvrepo.kv_ui_config\n(" + rest + values + L";"},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_ui_config\n(" + rest + values + L";"},
      {Testing::kTeradata, L"INSERT INTO kvrepo.kv_ui_config\n(" + rest + values + L";"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_ui_config\n(uc_key," + rest + L"kvrepo.kv_ui_config_seq.nextval,\n" + values},
  };
  // The read differs between flavours only in its end, where Oracle omits the semicolon. Names are
  // compared through UPPER on both sides, which is what makes the lookup ignore case.
  for (const auto& [type, insert] : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(type);
    auto table = factory->CreateUIConfigurationsTable(statement);
    table->Insert(L"O'Hara", L"ConnectionProperties", L"d");
    table->GetByNameWithJson(L"O'Hara");
    // Ends the test before the two texts are indexed, should a flavour send more or fewer.
    ASSERT_EQ(statement->Texts().size(), 2u);
    EXPECT_EQ(statement->Texts()[0], insert) << type;
    EXPECT_EQ(statement->Texts()[1],
              L"SELECT uc_key, uc_name, uc_type, uc_description, uc_config_json\n FROM "
              L"kvrepo.kv_ui_config\nWHERE UPPER(uc_name) = UPPER('O''Hara')\n" +
                  std::wstring(type == Testing::kOracle ? L"" : L";"));
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
