// The mapping rule sets: the Teradata flavour through the factory against the Teradata test data
// source, what deleting a set leaves, and how the other flavours write and read the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Connections/DbcConnectTable.h"
#include "dao/TypeMapping/MetaWizardNameTable.h"
#include "dao/TypeMapping/MetaWizardSetTable.h"
#include "dao/TypeMapping/MetaWizardTypeTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Leaves the row set at its end. The names keep their stored case, which lets the checks below
// tell O'HARA from O'Hara.
std::vector<std::wstring> RuleSetNames(const std::shared_ptr<IRowSet<MetaWizardSetTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

using MetaWizardSetTableTest = TdLiteRepositoryTest;

// Set names need not be unique. What matters to Insert is that name and description together
// single out the new row when its key is read back.
TEST_F(MetaWizardSetTableTest, InsertReturnsTheKeyOfTheSetItWroteAndFailsWhenAnotherSetHasItsValues) {
  auto table = Factory().CreateMetaWizardSetTable(nullptr);
  const std::int32_t first = table->Insert(L"O'Hara Types", L"Ann's mapping");
  // The name repeats but the description differs, so the lookup by both still finds one row and
  // returns its key.
  const std::int32_t second = table->Insert(L"O'Hara Types", L"another description");
  EXPECT_THAT(Rows("SELECT mws_wizard_set_key, mws_name, mws_description FROM kv_meta_wizard_set "
                   "ORDER BY mws_wizard_set_key"),
              ElementsAre(std::to_string(first) + "|O'Hara Types|Ann's mapping",
                          std::to_string(second) + "|O'Hara Types|another description"));

  // The same name and description in other case: either row could be the new one.
  EXPECT_THAT([&] { table->Insert(L"o'hara TYPES", L"ANN'S MAPPING"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The third row was written before the lookup for its key found two matches, so it stays in the
  // table although Insert threw.
  EXPECT_EQ(Count("kv_meta_wizard_set"), 3);
}

TEST_F(MetaWizardSetTableTest, ReadsUpdatesAndDeletesByKeyAndByNameInAnyCase) {
  auto table = Factory().CreateMetaWizardSetTable(nullptr);
  // The first two names differ only in case. Their descriptions differ, which is what lets both
  // inserts return a key.
  const std::int32_t upper = table->Insert(L"O'HARA", L"one");
  const std::int32_t mixed = table->Insert(L"O'Hara", L"two");
  const std::int32_t other = table->Insert(L"Other", L"three");

  EXPECT_THAT(RuleSetNames(table->GetAll()), UnorderedElementsAre(L"O'HARA", L"O'Hara", L"Other"));
  EXPECT_THAT(RuleSetNames(table->GetByWizardSetKey(mixed)), ElementsAre(L"O'Hara"));
  EXPECT_TRUE(table->GetByWizardSetKey(999)->IsEmpty());
  // The second argument is the key of a set to leave out of the result. No set has key -1, so both
  // spellings are returned; with the key of O'HARA only O'Hara is left. This answers whether
  // another set already uses a name.
  EXPECT_THAT(RuleSetNames(table->GetByName(L"o'hara", -1)), UnorderedElementsAre(L"O'HARA", L"O'Hara"));
  EXPECT_THAT(RuleSetNames(table->GetByName(L"o'hara", upper)), ElementsAre(L"O'Hara"));
  // The only set of this name is the one left out, so nothing remains.
  EXPECT_TRUE(table->GetByName(L"other", other)->IsEnd());

  EXPECT_TRUE(table->Update(mixed, L"McKay's", L"it's two"));
  EXPECT_FALSE(table->Update(999, L"x", L"y"));
  EXPECT_THAT(Rows("SELECT mws_name, mws_description FROM kv_meta_wizard_set WHERE mws_wizard_set_key = " +
                   std::to_string(mixed)),
              ElementsAre("McKay's|it's two"));

  // The set named O'Hara was renamed to McKay's above, so this removes only O'HARA and the second
  // call finds nothing. The renamed set is still there for the delete by key.
  EXPECT_TRUE(table->DeleteByName(L"o'hara"));
  EXPECT_FALSE(table->DeleteByName(L"o'hara"));
  EXPECT_TRUE(table->DeleteByWizardSetKey(mixed));
  EXPECT_FALSE(table->DeleteByWizardSetKey(mixed));
  EXPECT_THAT(Rows("SELECT mws_name FROM kv_meta_wizard_set"), ElementsAre("Other"));
}

// A maintainer must not expect a cascade: removing a set touches only its own row, and a caller
// that wants its rules and connection references gone has to make the other calls too.
TEST_F(MetaWizardSetTableTest, DeletingASetLeavesItsRulesAndConnectionsUntilTheyAreClearedThemselves) {
  auto sets = Factory().CreateMetaWizardSetTable(nullptr);
  auto names = Factory().CreateMetaWizardNameTable(nullptr);
  auto types = Factory().CreateMetaWizardTypeTable(nullptr);
  auto connections = Factory().CreateDbcConnectTable(nullptr);
  const std::int32_t set = sets->Insert(L"Rules", L"");
  const std::int32_t kept = sets->Insert(L"Kept", L"");
  // Both sets get a rule with the same input name, so a delete that went by name instead of by set
  // would show up in the rule left at the end.
  names->Insert(0, set, L"CUST", 1, L"Y", L"customer", L"Customer", L"");
  names->Insert(0, kept, L"CUST", 1, L"Y", L"client", L"Client", L"");
  types->Insert(set, L"NUMBER", 1, L"Y", L"DECIMAL(18)", L"", L"", L"", L"", L"", L"", L"", L"", L"");
  // Only the set key is filled in; the connection's other optional columns stay unset.
  IDbcConnectTable::OptionalColumns usesSet;
  usesSet.wizardSetKey = set;
  connections->Insert(1, L"Source", usesSet);

  // After this the rules of both sets are still present, the type rule too, and the connection
  // still holds the key of a set that no longer exists.
  EXPECT_TRUE(sets->DeleteByWizardSetKey(set));
  EXPECT_EQ(Count("kv_meta_wizard_name"), 2);
  EXPECT_EQ(Count("kv_meta_wizard_type"), 1);
  EXPECT_EQ(Value("SELECT dc_wizard_set_key FROM kv_dbc_connect"), std::to_string(set));

  // Each kind of row goes by its own operation, and takes nothing of the other set.
  EXPECT_TRUE(names->DeleteByWizardSetKey(set));
  // The first call took the set's only rule, so a repeated call returns false.
  EXPECT_FALSE(names->DeleteByWizardSetKey(set));
  EXPECT_TRUE(types->DeleteByWizardSetKey(set));
  EXPECT_EQ(connections->CountByWizardSetKey(set), 1);
  // This empties the reference in the connection. It returns true while some connection names the
  // set, so the second call returns false and the count drops from 1 to 0.
  EXPECT_TRUE(connections->ClearWizardSetKey(set));
  EXPECT_FALSE(connections->ClearWizardSetKey(set));
  EXPECT_EQ(connections->CountByWizardSetKey(set), 0);
  EXPECT_THAT(Rows("SELECT mwn_wizard_set_key, mwn_name_out FROM kv_meta_wizard_name"),
              ElementsAre(std::to_string(kept) + "|client"));
  EXPECT_EQ(Count("kv_meta_wizard_type"), 0);
  EXPECT_EQ(Value("SELECT dc_wizard_set_key FROM kv_dbc_connect"), std::nullopt);
  EXPECT_THAT(Rows("SELECT mws_name FROM kv_meta_wizard_set"), ElementsAre("Kept"));
}

TEST(MetaWizardSetTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  // The key read compares both columns without regard to case, which is why a set that differs
  // only in case makes Insert fail. The semicolon is added per flavour below, as Oracle's text has
  // none.
  const std::wstring byValues =
      L"SELECT mws_wizard_set_key FROM kvrepo.kv_meta_wizard_set WHERE UPPER(mws_name) = UPPER('O''Hara') AND "
      L"UPPER(mws_description) = UPPER('d')";
  struct Case {
    std::int32_t type;
    std::wstring insert;
    std::wstring keyRead;
  };
  // SQL Server reads the session's last identity value and compares no columns. The other flavours
  // differ in how the key column is filled: DB2 omits it, Teradata writes NULL and Oracle uses the
  // sequence.
  const Case cases[] = {
      {Testing::kSqlServer,
       L"INSERT INTO kvrepo.kv_meta_wizard_set (mws_name, mws_description) VALUES ('O''Hara', 'd');",
       L"SELECT @@IDENTITY;"},
      {Testing::kDb2, L"INSERT INTO kvrepo.kv_meta_wizard_set (mws_name, mws_description) VALUES ('O''Hara', 'd');",
       byValues + L";"},
      {Testing::kTeradata,
       L"INSERT INTO kvrepo.kv_meta_wizard_set (mws_wizard_set_key, mws_name, mws_description) VALUES (NULL, "
       L"'O''Hara', 'd');",
       byValues + L";"},
      {Testing::kOracle,
       L"INSERT INTO kvrepo.kv_meta_wizard_set (mws_wizard_set_key, mws_name, mws_description) VALUES "
       L"(kv_meta_wizard_set_seq.nextval, 'O''Hara', 'd')",
       byValues},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateMetaWizardSetTable(statement);
    // The first answer belongs to the insert and has no rows; the second belongs to the key read
    // and holds 42. The order must follow that of the statements.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(table->Insert(L"O'Hara", L"d"), 42) << c.type;
    // Compares the full list, so it also proves that Insert runs exactly two statements and that
    // the key is read after the row is written.
    EXPECT_THAT(statement->Texts(), ElementsAre(c.insert, c.keyRead)) << c.type;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
