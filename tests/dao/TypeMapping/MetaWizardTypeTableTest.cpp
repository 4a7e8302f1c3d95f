// The data-type rules of the mapping rule sets: the Teradata flavour through the factory against
// the Teradata test data source, and how the other flavours write and read the key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/TypeMapping/MetaWizardTypeTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;

// A rule of set 1 mapping `in` to `out` at `order`, every other text showing its column.
std::int32_t InsertRule(IMetaWizardTypeTable& table, std::int32_t setKey, const std::wstring& in, std::int32_t order,
                        const std::wstring& out) {
  // Callers choose only the set, input type, order and output type, the four values by which the
  // new key is looked up. The other texts are fixed, and two of them contain a quote, so each
  // insert made here also exercises the quoting.
  return table.Insert(setKey, in, order, L"Y", out, L"T", L"model's", L"code", L"attr", L"N", L"Y", L"A", L"latin'1",
                      L"fmt");
}

// Puts the order number first, as in "10:NUMBER>DECIMAL", so a wrongly sorted result is easy to
// see in a failure. The row set is at its end afterwards.
std::vector<std::wstring> Mappings(const std::shared_ptr<IRowSet<MetaWizardTypeTableRow>>& rows) {
  std::vector<std::wstring> mappings;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const MetaWizardTypeTableRow& row = rows->Current();
    mappings.push_back(std::to_wstring(row.order.Value()) + L":" + Rdbms::ToWString(row.dataTypeIn) + L">" +
                       Rdbms::ToWString(row.dataTypeOut));
  }
  return mappings;
}

using MetaWizardTypeTableTest = TdLiteRepositoryTest;

// A rule counts as the same when set, input type, output type and order agree, the types without
// regard to case.
TEST_F(MetaWizardTypeTableTest, InsertReturnsTheKeyOfTheRuleItWroteAndFailsWhenAnotherRuleHasItsValues) {
  auto table = Factory().CreateMetaWizardTypeTable(nullptr);
  const std::int32_t first = InsertRule(*table, 1, L"CHAR('x')", 2, L"VARCHAR(10)");
  // Equal to the first rule except for the order, 3 instead of 2. That alone is enough for the
  // lookup to return a single key.
  const std::int32_t second = InsertRule(*table, 1, L"CHAR('x')", 3, L"VARCHAR(10)");
  // The selected columns follow the order of Insert's arguments after the two keys, so two swapped
  // texts would show up here.
  EXPECT_THAT(
      Rows("SELECT mwt_wizard_key, mwt_wizard_set_key, mwt_data_type_in, mwt_order, mwt_active_flag, "
           "mwt_data_type_out, mwt_transform_type, mwt_transform_model, mwt_transform_code, mwt_attributes, "
           "mwt_nulls, mwt_numeric, mwt_additive, mwt_collation_out, mwt_format_out FROM kv_meta_wizard_type "
           "ORDER BY mwt_wizard_key"),
      ElementsAre(std::to_string(first) + "|1|CHAR('x')|2|Y|VARCHAR(10)|T|model's|code|attr|N|Y|A|latin'1|fmt",
                  std::to_string(second) + "|1|CHAR('x')|3|Y|VARCHAR(10)|T|model's|code|attr|N|Y|A|latin'1|fmt"));

  // Both types match the first rule in other case and the order is 2 as well, so the lookup finds
  // two keys and Insert throws. The second rule does not take part, as its order is 3.
  EXPECT_THAT([&] { InsertRule(*table, 1, L"char('X')", 2, L"varchar(10)"); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The row had already been written when the lookup failed, so the table holds three.
  EXPECT_EQ(Count("kv_meta_wizard_type"), 3);
}

TEST_F(MetaWizardTypeTableTest, ReadsASetInOrderUpdatesAndDeletes) {
  auto table = Factory().CreateMetaWizardTypeTable(nullptr);
  // The rule with order 20 goes in before the one with order 10. Reading NUMBER before DATE
  // therefore shows that the set is sorted by order and not by insertion.
  InsertRule(*table, 1, L"DATE", 20, L"TIMESTAMP");
  const std::int32_t number = InsertRule(*table, 1, L"NUMBER", 10, L"DECIMAL");
  InsertRule(*table, 2, L"CLOB", 5, L"VARCHAR");

  EXPECT_THAT(Mappings(table->GetByWizardSetKey(1)), ElementsAre(L"10:NUMBER>DECIMAL", L"20:DATE>TIMESTAMP"));
  EXPECT_TRUE(table->GetByWizardSetKey(9)->IsEmpty());
  EXPECT_THAT(Mappings(table->GetByWizardKey(number)), ElementsAre(L"10:NUMBER>DECIMAL"));

  // The update also changes the set key, so the rule moves from set 1 to set 2. Empty arguments
  // overwrite the old texts instead of keeping them: "model's" is gone in the check below.
  EXPECT_TRUE(
      table->Update(number, 2, L"NUMBER(5)", 1, L"N", L"INTEGER", L"", L"", L"", L"", L"", L"", L"", L"", L"it's"));
  EXPECT_FALSE(table->Update(999, 2, L"x", 1, L"N", L"x", L"", L"", L"", L"", L"", L"", L"", L"", L""));
  EXPECT_THAT(Rows("SELECT mwt_wizard_set_key, mwt_data_type_in, mwt_order, mwt_active_flag, mwt_data_type_out, "
                   "mwt_transform_model, mwt_format_out FROM kv_meta_wizard_type WHERE mwt_wizard_key = " +
                   std::to_string(number)),
              ElementsAre("2|NUMBER(5)|1|N|INTEGER||it's"));

  // The moved rule is deleted by its key, which leaves DATE alone in set 1.
  EXPECT_TRUE(table->DeleteByWizardKey(number));
  EXPECT_FALSE(table->DeleteByWizardKey(number));
  // Removes DATE, the last rule of set 1, so the repeated call returns false. CLOB belongs to set
  // 2 and stays.
  EXPECT_TRUE(table->DeleteByWizardSetKey(1));
  EXPECT_FALSE(table->DeleteByWizardSetKey(1));
  EXPECT_THAT(Rows("SELECT mwt_data_type_in FROM kv_meta_wizard_type"), ElementsAre("CLOB"));
}

TEST(MetaWizardTypeTableFlavourTest, EachFlavourWritesAndReadsTheKeyItsOwnWay) {
  // All four lookup values appear: the texts through UPPER with their quotes doubled, the set key
  // and order as plain numbers. The order is negative to show that it is written with its sign.
  const std::wstring byValues =
      L"SELECT mwt_wizard_key FROM kvrepo.kv_meta_wizard_type WHERE mwt_wizard_set_key = 7 AND UPPER(mwt_data_type_in) "
      L"= UPPER('CHAR(''1'')') AND UPPER(mwt_data_type_out) = UPPER('VARCHAR') AND mwt_order = -2";
  struct Case {
    std::int32_t type;
    std::wstring afterSetKey;  // what the values hold between the set key and the input type
    std::wstring keyRead;
  };
  // The set key 7 comes first in each value list. SQL Server and DB2 go straight on to the input
  // type, while Teradata puts NULL and Oracle the sequence's next value between them for the rule
  // key.
  const Case cases[] = {
      {Testing::kSqlServer, L"VALUES (7, 'CHAR(''1'')', -2, ", L"SELECT @@IDENTITY;"},
      {Testing::kDb2, L"VALUES (7, 'CHAR(''1'')', -2, ", byValues + L";"},
      {Testing::kTeradata, L"VALUES (7, NULL, 'CHAR(''1'')', -2, ", byValues + L";"},
      {Testing::kOracle, L"VALUES (7, kv_meta_wizard_type_seq.nextval, 'CHAR(''1'')', -2, ", byValues},
  };
  for (const Case& c : cases) {
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto factory = Testing::FactoryOfRepositoryType(c.type);
    auto table = factory->CreateMetaWizardTypeTable(statement);
    // The recorded statement needs one answer per statement in running order: an empty one for the
    // insert, then the row with the key 42 that Insert must return.
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{});
    statement->AnswerNext(std::vector<Testing::ScriptedRow>{{42}});
    EXPECT_EQ(InsertRule(*table, 7, L"CHAR('1')", -2, L"VARCHAR"), 42) << c.type;
    // Stops the test when a statement is missing, since both texts are read by index below.
    ASSERT_EQ(statement->Texts().size(), 2u);
    // Checks only the start of the value list, the part in which the flavours differ. The key read
    // after it is compared in full.
    EXPECT_THAT(statement->Texts()[0], HasSubstr(c.afterSetKey)) << c.type;
    EXPECT_EQ(statement->Texts()[1], c.keyRead);
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
