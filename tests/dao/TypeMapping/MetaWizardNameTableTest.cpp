// The name rules of the mapping rule sets: the Teradata flavour through the factory against the
// Teradata test data source, and how the other flavours write and read the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/TypeMapping/MetaWizardNameTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Each rule as "set:input>output".
std::vector<std::wstring> Rules(const std::shared_ptr<IRowSet<MetaWizardNameTableRow>>& rows) {
  // Moves the row set to its end, so it can be listed only once. The rules keep the order of the
  // query; the checks of several rules use UnorderedElementsAre and so do not depend on that
  // order.
  std::vector<std::wstring> rules;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const MetaWizardNameTableRow& row = rows->Current();
    rules.push_back(std::to_wstring(row.wizardSetKey.Value()) + L":" + Rdbms::ToWString(row.nameIn) + L">" +
                    Rdbms::ToWString(row.nameOut));
  }
  return rules;
}

using MetaWizardNameTableTest = TdLiteRepositoryTest;

TEST_F(MetaWizardNameTableTest, InsertReturnsTheKeyOfTheRuleItWroteAndFailsWhenTheSetHasTheInputName) {
  auto table = Factory().CreateMetaWizardNameTable(nullptr);
  // The rule key given is not used: the repository makes it.
  const std::int32_t first = table->Insert(999, 1, L"O'Hara_ID", 3, L"Y", L"Cust'Id", L"Customer's id", L"a=1;");
  // The same input name is accepted in set 2, because the key is read back by set and input name
  // together.
  const std::int32_t second = table->Insert(999, 2, L"O'Hara_ID", -1, L"N", L"Other", L"Other", L"");
  EXPECT_NE(first, 999);
  EXPECT_THAT(Rows("SELECT mwn_wizard_key, mwn_wizard_set_key, mwn_name_in, mwn_order, mwn_active_flag, mwn_name_out, "
                   "mwn_display_name_out, mwn_attributes FROM kv_meta_wizard_name ORDER BY mwn_wizard_key"),
              ElementsAre(std::to_string(first) + "|1|O'Hara_ID|3|Y|Cust'Id|Customer's id|a=1;",
                          std::to_string(second) + "|2|O'Hara_ID|-1|N|Other|Other|"));

  // The row is written first and its key is then looked up by set and input name without regard to
  // case. In set 1 both O'Hara_ID and o'hara_id now match, so the new key cannot be told from the
  // old one and Insert throws.
  EXPECT_THAT([&] { table->Insert(0, 1, L"o'hara_id", 4, L"Y", L"x", L"x", L""); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The failed insert leaves its row behind, since only the key lookup after it failed: two good
  // rules and this one make three. A caller that wants no such row has to undo the insert itself.
  EXPECT_EQ(Count("kv_meta_wizard_name"), 3);
}

TEST_F(MetaWizardNameTableTest, ReadsUpdatesAndDeletesRulesOfEverySetByNamesInAnyCase) {
  auto table = Factory().CreateMetaWizardNameTable(nullptr);
  // This rule and the next have the same three names in different case but belong to different
  // sets. Reads by name therefore return both, while reads by set or by key return one side only.
  const std::int32_t rule = table->Insert(0, 1, L"O'Hara", 1, L"Y", L"Out'1", L"Display'1", L"");
  table->Insert(0, 2, L"o'hara", 1, L"Y", L"OUT'1", L"DISPLAY'1", L"");
  table->Insert(0, 2, L"Other", 2, L"Y", L"Out2", L"Display2", L"");

  // The name comes back in the case it was written in; case is ignored only when comparing.
  EXPECT_THAT(Rules(table->GetByWizardSetKey(2)), UnorderedElementsAre(L"2:o'hara>OUT'1", L"2:Other>Out2"));
  EXPECT_TRUE(table->GetByWizardSetKey(7)->IsEmpty());
  EXPECT_THAT(Rules(table->GetByWizardKey(rule)), ElementsAre(L"1:O'Hara>Out'1"));
  EXPECT_TRUE(table->GetByWizardKey(999)->IsEnd());
  EXPECT_THAT(Rules(table->GetByNameIn(L"O'HARA")), UnorderedElementsAre(L"1:O'Hara>Out'1", L"2:o'hara>OUT'1"));
  EXPECT_THAT(Rules(table->GetByNameOut(L"out'1")), UnorderedElementsAre(L"1:O'Hara>Out'1", L"2:o'hara>OUT'1"));
  EXPECT_THAT(Rules(table->GetByDisplayNameOut(L"display'1")),
              UnorderedElementsAre(L"1:O'Hara>Out'1", L"2:o'hara>OUT'1"));

  // An update rewrites every column but the key, and so moves the rule to another set.
  EXPECT_TRUE(table->Update(rule, 3, L"Moved", 9, L"N", L"Out'3", L"Display'3", L"b=2;"));
  // No rule has key 999, so the update returns false.
  EXPECT_FALSE(table->Update(999, 3, L"x", 9, L"N", L"x", L"x", L""));
  EXPECT_THAT(Rows("SELECT mwn_wizard_set_key, mwn_name_in, mwn_order, mwn_active_flag, mwn_name_out, "
                   "mwn_display_name_out, mwn_attributes FROM kv_meta_wizard_name WHERE mwn_wizard_key = " +
                   std::to_string(rule)),
              ElementsAre("3|Moved|9|N|Out'3|Display'3|b=2;"));

  // The update above renamed the rule's output to Out'3, so this removes it and the delete by its
  // key then finds nothing.
  EXPECT_TRUE(table->DeleteByNameOut(L"out'3"));
  EXPECT_FALSE(table->DeleteByWizardKey(rule));
  // Only the rule of set 2 still has this display name. With it gone, no rule has the input name
  // O'Hara in any case, so the delete by input name returns false.
  EXPECT_TRUE(table->DeleteByDisplayNameOut(L"display'1"));
  EXPECT_FALSE(table->DeleteByNameIn(L"O'HARA"));
  EXPECT_TRUE(table->DeleteByNameIn(L"OTHER"));
  EXPECT_EQ(Count("kv_meta_wizard_name"), 0);
}

TEST(MetaWizardNameTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  // The end of the value list, the same in all flavours: everything after the key columns, with
  // the quote of O'Hara doubled.
  const std::wstring values = L"'O''Hara', 3, 'Y', 'out', 'display', 'attr')";
  // Holds no semicolon, because Oracle's text ends without one; the DB2 and Teradata cases add it.
  const std::wstring byValues =
      L"SELECT mwn_wizard_key FROM kvrepo.kv_meta_wizard_name WHERE mwn_wizard_set_key = 7 AND UPPER(mwn_name_in) = "
      L"UPPER('O''Hara')";
  // insertHead runs from the column list to the end of the values, and keyRead is the whole second
  // statement.
  struct Case {
    std::int32_t type;
    std::wstring insertHead;
    std::wstring keyRead;
  };
  // SQL Server and DB2 leave the key column out of the insert, Teradata names it and writes NULL,
  // and Oracle takes the next value of a sequence. To learn the key, SQL Server asks for the last
  // identity value of the session, which needs no comparison of names; the other three search by
  // set and input name.
  const Case cases[] = {
      {Testing::kSqlServer,
       L"(mwn_wizard_set_key, mwn_name_in, mwn_order, mwn_active_flag, mwn_name_out, "
       L"mwn_display_name_out, mwn_attributes) VALUES (7, " +
           values,
       L"SELECT @@IDENTITY;"},
      {Testing::kDb2,
       L"(mwn_wizard_set_key, mwn_name_in, mwn_order, mwn_active_flag, mwn_name_out, "
       L"mwn_display_name_out, mwn_attributes) VALUES (7, " +
           values,
       byValues + L";"},
      {Testing::kTeradata,
       L"(mwn_wizard_set_key, mwn_wizard_key, mwn_name_in, mwn_order, mwn_active_flag, "
       L"mwn_name_out, mwn_display_name_out, mwn_attributes) VALUES (7, NULL, " +
           values,
       byValues + L";"},
      {Testing::kOracle,
       L"(mwn_wizard_set_key, mwn_wizard_key, mwn_name_in, mwn_order, mwn_active_flag, "
       L"mwn_name_out, mwn_display_name_out, mwn_attributes) VALUES (7, "
       L"kv_meta_wizard_name_seq.nextval, " +
           values,
       byValues},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateMetaWizardNameTable(statement);
    // Answers are handed out in the order the statements run: no rows for the insert, then one row
    // with 42 for the key read. In the other order the key read would find no row.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    // The rule key 5 passed in appears in neither expected text. The result 42 can only come from
    // the answer to the key read.
    EXPECT_EQ(table->Insert(5, 7, L"O'Hara", 3, L"Y", L"out", L"display", L"attr"), 42) << c.type;
    // An ASSERT, because the lines below index both texts and must not run when there are fewer.
    ASSERT_EQ(statement->Texts().size(), 2u);
    // Only a part is compared, so whatever follows the value list, such as a terminator, is not
    // checked here.
    EXPECT_THAT(statement->Texts()[0], HasSubstr(L"INSERT INTO kvrepo.kv_meta_wizard_name " + c.insertHead)) << c.type;
    EXPECT_EQ(statement->Texts()[1], c.keyRead);
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
