// The insert and update lists of optional columns, and the column-table constants.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;

// A record in the form the data-access interfaces declare.
struct ConnectionColumns {
  // An empty optional leaves the column out of the statement; an empty string is a value and is
  // written.
  std::optional<std::wstring> type;
  std::optional<std::wstring> host;
  std::optional<std::int32_t> wizardSetKey;
  std::optional<std::wstring> authentication;
};

// The order of the entries decides the order of the columns in the lists. Text members pass
// through QuoteSqlString, while the number needs no quoting function.
const OptionalColumnTable<ConnectionColumns>& Table() {
  static const OptionalColumnTable<ConnectionColumns> table = {
      {L"dc_type", OptionalColumn(&ConnectionColumns::type, QuoteSqlString)},
      {L"dc_host_id", OptionalColumn(&ConnectionColumns::host, QuoteSqlString)},
      {L"dc_wizard_set_key", OptionalColumn(&ConnectionColumns::wizardSetKey)},
      {L"dc_authentication", OptionalColumn(&ConnectionColumns::authentication, QuoteSqlString)},
  };
  return table;
}

// The members are set in the reverse of the table's order, so the result shows that the table
// decides. The host is unset and appears in neither list, which keeps columns and values paired.
TEST(OptionalColumnsTest, InsertListsHoldOnlyTheSetColumnsInTableOrder) {
  ConnectionColumns record;
  record.authentication = L"O'Neil";
  record.wizardSetKey = -5;
  record.type = L"T";
  InsertLists lists = BuildOptionalColumnInsertLists(L"\n    ", Table(), record);
  EXPECT_EQ(lists.columns, L"\n    dc_type, \n    dc_wizard_set_key, \n    dc_authentication");
  EXPECT_EQ(lists.values, L"\n    'T', \n    -5, \n    'O''Neil'");
}

TEST(OptionalColumnsTest, OneSetColumnGivesOneItemAndNoneGivesEmptyLists) {
  ConnectionColumns record;
  record.type = L"ODBC";
  InsertLists one = BuildOptionalColumnInsertLists(L"\n    ", Table(), record);
  EXPECT_EQ(one.columns, L"\n    dc_type");
  EXPECT_EQ(one.values, L"\n    'ODBC'");

  InsertLists none = BuildOptionalColumnInsertLists(L"\n    ", Table(), ConnectionColumns{});
  EXPECT_EQ(none.columns, L"");
  EXPECT_EQ(none.values, L"");
  // An UPDATE can't have an empty SET list, so a caller has to check for this result before
  // building the statement.
  EXPECT_EQ(BuildOptionalColumnUpdateList(L"\n    ", Table(), ConnectionColumns{}), L"");
}

// The prefix stands before each item and a comma with a space between items, so a prefix of four
// spaces leaves five after the comma.
TEST(OptionalColumnsTest, UpdateListSetsEachSetColumnAndWritesZeroAndEmptyText) {
  ConnectionColumns record;
  record.host = L"";
  record.wizardSetKey = 0;  // zero is a value, not an absent one
  EXPECT_EQ(BuildOptionalColumnUpdateList(L"    ", Table(), record),
            L"    dc_host_id = '',     dc_wizard_set_key = 0");
}

// The null entry becomes an empty std::function. The record has no column set and the call still
// throws, so the function of an entry is called even for an absent value.
TEST(OptionalColumnsTest, AnEntryWithoutAFunctionIsAnError) {
  OptionalColumnTable<ConnectionColumns> broken = {{L"dc_type", nullptr}};
  EXPECT_THROW(BuildOptionalColumnInsertLists(L"", broken, ConnectionColumns{}), std::bad_function_call);
}

// The separator also precedes the first element, so the start text should already hold an item:
// start, then ,'A', then ,'B'. An empty range returns the start text unchanged.
TEST(JoinWithSeparatorTest, PutsTheSeparatorBeforeEachElement) {
  std::vector<std::wstring> keys = {L"'A'", L"'B'"};
  EXPECT_EQ(JoinWithSeparator(keys.begin(), keys.end(), std::wstring(L"start"), L","), L"start,'A','B'");
  EXPECT_EQ(JoinWithSeparator(keys.end(), keys.end(), std::wstring(L"start"), L","), L"start");
}

TEST(ColumnTableObjectTypesTest, KeysAreInCharacterOrderWithTheirTypeLists) {
  std::vector<std::wstring> keys;
  for (const auto& [key, types] : ColumnTableObjectTypes()) keys.push_back(key);
  EXPECT_THAT(keys, ElementsAre(L"KV_AGG_COL", L"KV_DIM_COL", L"KV_EXPORT_COL", L"KV_FACT_COL", L"KV_JOIN_COL",
                                L"KV_LOAD_COL", L"KV_NORMAL_COL", L"KV_ODS_COL", L"KV_RETRO_COL",
                                L"KV_SOURCE_MAPPING_COL", L"KV_STAGE_COL", L"KV_VIEW_COL"));
  // ElementsAre fixes the order inside a type list as well: 5 comes before 2, so the lists are not
  // sorted by number.
  EXPECT_THAT(ColumnTableObjectTypes().at(L"KV_FACT_COL"), ElementsAre(5, 2));
  EXPECT_THAT(ColumnTableObjectTypes().at(L"KV_NORMAL_COL"), ElementsAre(27, 28, 29, 30, 31, 32));
  EXPECT_EQ(SourceMappingTabTableName, L"kv_source_mapping_tab");
}

}  // namespace
}  // namespace Kelvarin::Dao
