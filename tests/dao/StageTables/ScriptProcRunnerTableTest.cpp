// The script and procedure runner settings on the Teradata test data source, made by the factory.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dao/StageTables/ScriptProcRunnerTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/HolderValues.h"

namespace Kelvarin::Dao {
namespace {

using Testing::IntegerHolder;
using Testing::TextHolder;

class ScriptProcRunnerTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  std::string Stored() const {
    return Value(
               "SELECT group_concat(coalesce(ta_val_1, 'N') || '/' || coalesce(ta_text_1, 'N') || ' ' || "
               "coalesce(ta_val_7, 'N') || '/' || coalesce(ta_text_7, 'N') || ' ' || coalesce(ta_val_2, 'N'), ';') "
               "FROM kv_table_attributes WHERE ta_type = 'R' AND ta_obj_key = 0")
        .value_or("none");
  }
};

TEST_F(ScriptProcRunnerTableTest, ReplaceWritesTheSettingsWhenOneEntryIsComplete) {
  auto table = Factory().CreateScriptProcRunnerTable(nullptr);
  const ScriptProcRunnerTableRow none = table->Get();
  for (const auto& entry : none.entries) EXPECT_TRUE(entry.value.IsNull() && entry.text.IsNull());

  ScriptProcRunnerTableRow settings;
  settings.entries[0].value = IntegerHolder(-4);
  settings.entries[6].value = IntegerHolder(7);
  settings.entries[6].text = TextHolder(L"bteq's");
  table->Replace(settings);
  EXPECT_EQ(Stored(), "-4/N 7/bteq's N");

  const ScriptProcRunnerTableRow read = table->Get();
  EXPECT_EQ(read.entries[0].value.Value(), -4);
  EXPECT_TRUE(read.entries[0].text.IsNull());
  EXPECT_EQ(Rdbms::ToWString(read.entries[6].text), L"bteq's");

  // Halves of different entries are no complete entry: the settings are cleared.
  ScriptProcRunnerTableRow halves;
  halves.entries[0].value = IntegerHolder(1);
  halves.entries[1].text = TextHolder(L"two");
  table->Replace(halves);
  EXPECT_EQ(Stored(), "none");
}

TEST_F(ScriptProcRunnerTableTest, ARowThatFailsItsChecksKeepsTheStoredSettings) {
  auto table = Factory().CreateScriptProcRunnerTable(nullptr);
  ScriptProcRunnerTableRow settings;
  settings.entries[0].value = IntegerHolder(1);
  settings.entries[0].text = TextHolder(L"one");
  table->Replace(settings);

  // Entry 1 is complete; entry 3 holds an integer of a wrong length, found while the text is built.
  ScriptProcRunnerTableRow invalidLater = settings;
  invalidLater.entries[2].value = IntegerHolder(3);
  *invalidLater.entries[2].value.GetIndicatorPointer() = 3;
  // No entry complete, and the text of entry 2 of an odd length, found by the completeness test.
  ScriptProcRunnerTableRow invalidText;
  invalidText.entries[1].text = TextHolder(L"two");
  *invalidText.entries[1].text.GetIndicatorPointer() = 3;

  for (const ScriptProcRunnerTableRow* invalid : {&invalidLater, &invalidText}) {
    try {
      table->Replace(*invalid);
      ADD_FAILURE() << "an invalid row was taken";
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Data is not valid");
    }
    EXPECT_EQ(Stored(), "1/one N/N N");
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
