// The extended-property classes on a Teradata repository of the test data source, made by the
// factory and run through the real driver manager; what they wrote is read back from the
// repository file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dao/ExtendedProperties/AllExtendedPropertyScopesJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeTable.h"
#include "dao/ExtendedProperties/ExtPropDefTable.h"
#include "dao/ExtendedProperties/ExtPropScopeTable.h"
#include "dao/ExtendedProperties/ExtPropValueJoin.h"
#include "dao/ExtendedProperties/ExtPropValueTable.h"
#include "dao/ExtendedProperties/ExtendedPropertyScope.h"
#include "dao/ExtendedProperties/ListDefinedExtendedPropertiesJoin.h"
#include "dao/ExtendedProperties/OrphanExtPropDefScopesJoin.h"
#include "platform/Text.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExtendedPropertyScope, outside the unnamed one. The connection type is printed as its character
// code: L'D' shows as 68, and an unset one as 0.
void PrintTo(const ExtendedPropertyScope& scope, std::ostream* out) {
  *out << "{" << scope.id << ", " << static_cast<int>(scope.connectionType) << ", " << scope.objectType << ", "
       << scope.databaseType << ", " << scope.ticked << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int32_t kTableType = 5;
constexpr std::int32_t kIndexType = 10;

using Testing::Utf8;

// The helpers write rows straight to the repository, so a test does not depend on one data-access
// class to check another. The tables form a chain: a value row joins a holder (a table, index or
// connection) to a definition, and link rows join the definition to the scopes that say where it
// applies.
class ExtendedPropertiesTest : public Testing::TdLiteRepositoryTest {
 protected:
  // An omitted argument is stored as NULL. The queries for enabled definitions look for scopes
  // with exactly one of the three types set, so which arguments are left out matters as much as
  // the values given.
  void AddScope(int id, std::optional<std::string> connectionType, std::optional<int> objectType,
                std::optional<int> databaseType) {
    auto value = [](const auto& optional) -> Testing::Repository::SqlValue {
      // The branch on the type is made at compile time because the lambda serves both strings and
      // ints; an int is widened to the 64-bit integer the seed takes.
      if (!optional) return nullptr;
      if constexpr (std::is_same_v<std::decay_t<decltype(*optional)>, int>)
        return std::int64_t{*optional};
      else
        return *optional;
    };
    Seed().Insert("kv_ext_prop_scope", {{"eps_id", std::int64_t{id}},
                                        {"eps_con_type", value(connectionType)},
                                        {"eps_obj_type", value(objectType)},
                                        {"eps_db_type", value(databaseType)}});
  }
  // Neither end has to exist. The orphan test relies on this to link a definition to scope 99,
  // which has no row.
  void Link(int definitionKey, int scopeId) {
    Seed().Insert("kv_ext_prop_def_scope",
                  {{"epds_def_key", std::int64_t{definitionKey}}, {"epds_scope_id", std::int64_t{scopeId}}});
  }
  // Returns the key of the new row. The display name and description are derived from the name:
  // "OWNER" gets "OWNER shown" and "about OWNER".
  int AddDefinition(const std::string& name, int order) {
    return static_cast<int>(Seed().Insert("kv_ext_prop_def", {{"epd_variable_name", name},
                                                              {"epd_display_name", name + " shown"},
                                                              {"epd_desc", "about " + name},
                                                              {"epd_mask", "N"},
                                                              {"epd_order", std::int64_t{order}}}));
  }
  void AddValue(int holder, int definitionKey, const std::string& value) {
    Seed().Insert(
        "kv_ext_prop_value",
        {{"epv_obj_key", std::int64_t{holder}}, {"epv_def_key", std::int64_t{definitionKey}}, {"epv_value", value}});
  }
  // Both keys are object keys. This row is what ties an index to its table, and through it an
  // index can take the definitions enabled for the table's type.
  void AddIndex(int objKey, int indexKey, const std::string& type = "S") {
    Seed().Insert(
        "kv_index_header",
        {{"ih_obj_key", std::int64_t{objKey}}, {"ih_index_key", std::int64_t{indexKey}}, {"ih_index_type", type}});
  }
};

// --- Definitions -----------------------------------------------------------------------------

TEST_F(ExtendedPropertiesTest, InsertsStoreEveryValueAndReturnTheNewKey) {
  auto definitions = Factory().CreateExtPropDefTable(nullptr);
  // InsertAtEnd takes the highest order plus one, or 0 in an empty table. With orders 0 and -3
  // present, the third definition below gets 1; counting rows would have given 2.
  const int first = definitions->InsertAtEnd(L"O'Neil_VAR", L"", L"It's 'quoted'", true);
  const int second = definitions->InsertWithOrder(L"second", L"Second", L"", false, -3);
  const int third = definitions->InsertAtEnd(L"third", L"Third", L"x", false);
  EXPECT_EQ(Rows("SELECT epd_key, epd_variable_name, epd_display_name, epd_desc, epd_mask, epd_order "
                 "FROM kv_ext_prop_def ORDER BY epd_key"),
            (std::vector<std::string>{std::to_string(first) + "|O'Neil_VAR||It's 'quoted'|Y|0",
                                      std::to_string(second) + "|second|Second||N|-3",
                                      std::to_string(third) + "|third|Third|x|N|1"}));
  EXPECT_NE(first, second);

  // The orders are -3, 0 and 1, so the definition inserted second comes first.
  auto all = definitions->GetAll();  // in display order
  std::vector<std::string> names;
  for (; !all->IsEnd(); all->MoveNext()) names.push_back(Utf8(all->Current().epd_variable_name));
  all.reset();
  EXPECT_THAT(names, ElementsAre("second", "O'Neil_VAR", "third"));

  // The lookup ignores case, and the quote in the name has to survive the trip into the query.
  auto found = definitions->GetByVariableName(L"o'neil_var");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->epd_key.Value(), first);
  EXPECT_EQ(Utf8(found->epd_desc), "It's 'quoted'");
  EXPECT_FALSE(definitions->GetByVariableName(L"nobody").has_value());

  EXPECT_TRUE(definitions->Update(second, L"Second'", L"d", L"e", true, 7));
  EXPECT_EQ(Rows("SELECT epd_variable_name, epd_mask, epd_order FROM kv_ext_prop_def WHERE epd_key = " +
                 std::to_string(second)),
            (std::vector<std::string>{"Second'|Y|7"}));
  EXPECT_TRUE(definitions->Delete(second));
  // The row is already gone, so Delete reports false, and so does the Update after it. The final
  // count of 2 shows that this Update did not insert a row instead.
  EXPECT_FALSE(definitions->Delete(second));
  EXPECT_FALSE(definitions->Update(second, L"a", L"b", L"c", false, 1));
  EXPECT_EQ(Count("kv_ext_prop_def"), 2);
}

// Two definitions whose variable names differ only in case: the new one cannot be told apart.
TEST_F(ExtendedPropertiesTest, AKeyReadBackThatFindsTwoRowsFailsAndTheRowStays) {
  auto definitions = Factory().CreateExtPropDefTable(nullptr);
  definitions->InsertAtEnd(L"Twin", L"", L"", false);
  EXPECT_THAT([&] { definitions->InsertAtEnd(L"TWIN", L"", L"", false); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(kNewRowKeyNotUniqueText)));
  // The insert runs before its key is looked up by name. That lookup ignores case and finds both
  // Twin and TWIN, and the exception does not undo the insert.
  EXPECT_EQ(Count("kv_ext_prop_def"), 2);
}

// A scope counts for a query only if the type asked about is the only one it sets. LOAD_DATE is
// linked to a pure index scope; OWNER is linked to a mixed scope, a pure connection-type scope and
// a pure database-type scope.
TEST_F(ExtendedPropertiesTest, EnabledDefinitionIsFoundOnlyThroughAScopeOfThatTypeAlone) {
  const int loadDate = AddDefinition("LOAD_DATE", 1);
  const int owner = AddDefinition("OWNER", 2);
  AddScope(1, std::nullopt, kIndexType, std::nullopt);
  AddScope(2, std::nullopt, kTableType, 4);      // two types set: no kind of scope
  AddScope(3, "'", std::nullopt, std::nullopt);  // a connection type that is a quote
  AddScope(4, std::nullopt, std::nullopt, 4);
  Link(loadDate, 1);
  Link(owner, 2);
  Link(owner, 3);
  Link(owner, 4);

  auto join = Factory().CreateExtPropDefScopeJoin(nullptr);
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForObjectType(L"load_date", kIndexType), loadDate);
  // OWNER's only scope with the table type is scope 2, which also sets a database type, so it does
  // not match.
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForObjectType(L"OWNER", kTableType), std::nullopt);
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForObjectType(L"LOAD_DATE", kTableType), std::nullopt);
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForConnectionType(L"OWNER", L'\''), owner);
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForConnectionType(L"OWNER", L'D'), std::nullopt);
  // Only scope 4 may match here. Scope 2 holds database type 4 as well, and if it counted, OWNER
  // would be found twice.
  EXPECT_EQ(join->GetEnabledExtPropDefKeyForDatabaseType(L"OWNER", 4), owner);

  AddScope(5, std::nullopt, kIndexType, std::nullopt);  // the same definition enabled twice
  Link(loadDate, 5);
  // Both rows carry the same definition key, yet the call still throws: it requires a single
  // matching row, not merely a single distinct key.
  EXPECT_THAT(
      [&] { join->GetEnabledExtPropDefKeyForObjectType(L"LOAD_DATE", kIndexType); },
      ::testing::ThrowsMessage<std::logic_error>(::testing::StrEq(
          "multiple rows found for variable name in IExtPropDefScopeJoin::GetEnabledExtPropDefKeyByVariableName()")));
}

// --- Scopes and links ------------------------------------------------------------------------

TEST_F(ExtendedPropertiesTest, ScopesAreReadAsRecordsAndOnlyMissingOnesAreInserted) {
  AddScope(1, "D", std::nullopt, std::nullopt);
  auto scopes = Factory().CreateExtPropScopeTable(nullptr);
  scopes->InsertMissing({{1, L'X', 9, 9, true},         // the id exists: left as it is
                         {2, 0, kTableType, 0, false},  // 0 is written as NULL
                         {-3, L'\'', -1, 3, false}});
  // Unset columns read back as 0 for the connection type and -1 for the other two. The 0 passed as
  // database type of scope 2 therefore returns as -1. Scope 1 keeps its L'D', since InsertMissing
  // never updates a row that is there.
  EXPECT_THAT(scopes->GetAll(), ElementsAre(ExtendedPropertyScope{1, L'D', -1, -1, false},
                                            ExtendedPropertyScope{2, 0, kTableType, -1, false},
                                            ExtendedPropertyScope{-3, L'\'', -1, 3, false}));

  auto links = Factory().CreateExtPropDefScopeTable(nullptr);
  // Link rows are written without checking either end: no definition -7 or 8 exists, nor a scope
  // 3.
  links->InsertScopes(-7, {3, 1, 2});
  links->Insert(8, 1);
  EXPECT_TRUE(links->Exists(-7, 1));
  EXPECT_FALSE(links->Exists(8, 2));
  std::vector<int> scopeIds;
  for (auto rows = links->GetByDefKey(-7); !rows->IsEnd(); rows->MoveNext()) {
    scopeIds.push_back(rows->Current().epds_scope_id.Value());
  }
  // The ids come back in the order in which InsertScopes was given them, not sorted.
  EXPECT_THAT(scopeIds, ElementsAre(3, 1, 2));
  EXPECT_TRUE(links->GetByDefKey(99)->IsEmpty());
  EXPECT_TRUE(links->Delete(-7, 3));
  EXPECT_FALSE(links->Delete(-7, 3));
  // Links to scopes 1 and 2 are still there, so this reports true. The link of definition 8 must
  // survive.
  EXPECT_TRUE(links->DeleteByDefKey(-7));
  EXPECT_EQ(Rows("SELECT epds_def_key, epds_scope_id FROM kv_ext_prop_def_scope"), (std::vector<std::string>{"8|1"}));
}

// --- Values ----------------------------------------------------------------------------------

TEST_F(ExtendedPropertiesTest, ValuesAreStoredCopiedUpdatedAndDeleted) {
  const int definition = AddDefinition("OWNER", 1);
  const int other = AddDefinition("Other", 2);
  const int table = Seed().AddObject("SALES", kTableType);
  auto values = Factory().CreateExtPropValueTable(nullptr);
  values->Insert(table, definition, L"O'Neil");
  // Neither -5 nor the copy target 77 is the key of an object. GetWithoutObject has to find
  // exactly these two holders further down.
  values->Insert(-5, other, L"");
  values->CopyValues(table, 77);
  // The expected order works because the seeded table's key falls between -5 and 77. The value of
  // -5 is not copied, as CopyValues takes only what its source holder has.
  EXPECT_EQ(Rows("SELECT epv_obj_key, epv_def_key, epv_value FROM kv_ext_prop_value ORDER BY epv_obj_key"),
            (std::vector<std::string>{"-5|" + std::to_string(other) + "|",
                                      std::to_string(table) + "|" + std::to_string(definition) + "|O'Neil",
                                      "77|" + std::to_string(definition) + "|O'Neil"}));

  auto byName = values->GetByObjKeyAndVariableName(table, L"owner");
  ASSERT_FALSE(byName->IsEmpty());
  EXPECT_EQ(Utf8(byName->Current().epv_value), "O'Neil");
  byName.reset();
  auto withoutObject = values->GetWithoutObject();
  std::vector<int> holders;
  for (; !withoutObject->IsEnd(); withoutObject->MoveNext())
    holders.push_back(withoutObject->Current().epv_obj_key.Value());
  withoutObject.reset();
  EXPECT_THAT(holders, ::testing::UnorderedElementsAre(-5, 77));

  // The name matches regardless of case, but only the given holder's row changes. Holder 77 has a
  // value for the same definition and gets its own text from the next call.
  values->UpdateByVariableName(table, L"OWNER", L"it's new");
  values->Update(77, definition, L"copy'");
  EXPECT_EQ(Rows("SELECT epv_value FROM kv_ext_prop_value WHERE epv_obj_key IN (" + std::to_string(table) +
                 ", 77) ORDER BY epv_obj_key"),
            (std::vector<std::string>{"it's new", "copy'"}));

  values->DeleteByVariableName(77, L"Owner");
  values->Delete(-5, other);
  EXPECT_EQ(Count("kv_ext_prop_value"), 1);
  // This value refers to definition 404, which does not exist, so it is the row
  // GetWithoutDefinition must return.
  Seed().Insert("kv_ext_prop_value", {{"epv_obj_key", std::int64_t{table}}, {"epv_def_key", std::int64_t{404}}});
  EXPECT_EQ(values->GetWithoutDefinition()->Current().epv_def_key.Value(), 404);
  // A negative key is a valid decimal integer: -1 is accepted and simply matches nothing.
  values->DeleteByDefKeys({L"404", L"-1"});
  values->DeleteByObjKey(table);
  EXPECT_EQ(Count("kv_ext_prop_value"), 0);
}

TEST_F(ExtendedPropertiesTest, DefinitionKeysThatAreNoNumbersAreRefusedBeforeAnyStatement) {
  const int definition = AddDefinition("OWNER", 1);
  AddValue(1, definition, "kept");
  auto values = Factory().CreateExtPropValueTable(nullptr);
  // Only an optional minus sign followed by digits is accepted, so an empty text, a lone minus, a
  // trailing blank, a plus sign and an exponent are all refused. The first entry would alter the
  // condition if it reached the SQL text.
  for (const wchar_t* key : {L"1) OR (1=1", L"", L"-", L"12 ", L"+5", L"1e3"}) {
    EXPECT_THAT(
        [&] {
          // The valid key stands first on purpose. If keys were deleted one at a time as they were
          // checked, its value would be gone before the bad key threw, and the count below would
          // be 0.
          values->DeleteByDefKeys({std::to_wstring(definition), key});
        },
        ::testing::ThrowsMessage<std::invalid_argument>(
            ::testing::StrEq("An extended property definition key must be a decimal integer: '" +
                             Platform::ToUtf8(std::wstring(key)) + "'")));
  }
  EXPECT_EQ(Count("kv_ext_prop_value"), 1);
}

// A table with two indexes, each holding values under its index key; the values of all three
// come ordered by holder name, then definition order, with NULLs for definitions nobody holds.
TEST_F(ExtendedPropertiesTest, ValuesOfATableAndItsIndexesComeOrderedByHolder) {
  const int first = AddDefinition("FIRST", 1);
  const int second = AddDefinition("SECOND", 2);
  const int unheld = AddDefinition("UNHELD", 3);
  AddScope(1, std::nullopt, kTableType, std::nullopt);
  for (int definition : {first, second, unheld}) Link(definition, 1);
  const int table = Seed().AddObject("SALES", kTableType);
  // B is created before A, so the expected A-before-B order can come only from sorting by name,
  // not from key order.
  const int indexB = Seed().AddObject("SALES_IX_B", kIndexType);
  const int indexA = Seed().AddObject("SALES_IX_A", kIndexType);
  AddIndex(table, indexA);
  AddIndex(table, indexB);
  AddValue(table, first, "table first");
  AddValue(indexB, second, "b second");
  AddValue(indexA, first, "a first");
  AddValue(indexA, second, "a second");

  auto join = Factory().CreateExtPropValueJoin(nullptr);
  auto read = [](std::shared_ptr<IRowSet<ExtPropValueJoinRow>> rows) {
    std::vector<std::string> lines;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      lines.push_back(Utf8(rows->Current().oo_name) + "/" + Utf8(rows->Current().epd_variable_name) + "=" +
                      Utf8(rows->Current().epv_value));
    }
    return lines;
  };
  // UNHELD leads because its holder name is NULL, which sorts first here. SALES_IX_B has no value
  // for FIRST, yet no NULL row appears for it: such a row is given only when none of the three
  // holders has a value.
  EXPECT_THAT(read(join->GetExtPropValuesForObjectTypeWithIndexes(table, kTableType)),
              ElementsAre("<NULL>/UNHELD=<NULL>", "SALES/FIRST=table first", "SALES_IX_A/FIRST=a first",
                          "SALES_IX_A/SECOND=a second", "SALES_IX_B/SECOND=b second"));
  // Without the indexes a single holder counts. SECOND is now NULL although both indexes hold it,
  // and with no second holder to group by, the rows follow definition order 1, 2, 3.
  EXPECT_THAT(read(join->GetExtPropValuesForObjectType(table, kTableType)),
              ElementsAre("SALES/FIRST=table first", "<NULL>/SECOND=<NULL>", "<NULL>/UNHELD=<NULL>"));
  // An index takes the definitions of its table's object type and its own values.
  EXPECT_THAT(read(join->GetExtPropValuesForObjectType(indexA, kIndexType)),
              ElementsAre("SALES_IX_A/FIRST=a first", "SALES_IX_A/SECOND=a second", "<NULL>/UNHELD=<NULL>"));

  AddScope(2, "'", std::nullopt, std::nullopt);
  AddScope(3, std::nullopt, std::nullopt, 3);
  Link(second, 2);
  Link(unheld, 3);
  // The first argument only selects whose values are shown; the type argument selects the
  // definitions. That is why an index key works here with a connection type.
  EXPECT_THAT(read(join->GetExtPropValuesForConnectionType(indexB, L'\'')), ElementsAre("SALES_IX_B/SECOND=b second"));
  EXPECT_THAT(read(join->GetExtPropValuesForDatabaseType(table, 3)), ElementsAre("<NULL>/UNHELD=<NULL>"));
}

// --- Scope and usage queries -----------------------------------------------------------------

TEST_F(ExtendedPropertiesTest, ScopesOfADefinitionAreTickedWhereItIsLinkedAndOrphanLinksAreFound) {
  const int definition = AddDefinition("OWNER", 1);
  AddScope(1, "D", std::nullopt, std::nullopt);
  AddScope(2, std::nullopt, kTableType, std::nullopt);
  AddScope(3, std::nullopt, std::nullopt, 4);
  Link(definition, 1);
  Link(definition, 3);
  Link(definition, 99);  // no such scope
  Link(77, 2);           // no such definition
  Link(77, 3);

  auto scopes = Factory().CreateAllExtendedPropertyScopesJoin(nullptr)->GetByDefKey(definition);
  // The order of the returned scopes is not part of the check, so they are sorted by id before
  // comparing.
  std::sort(scopes.begin(), scopes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  // Every stored scope appears, linked or not, with ticked telling the difference. Scope 99 has a
  // link but no scope row, so it is absent.
  EXPECT_THAT(scopes, ElementsAre(ExtendedPropertyScope{1, L'D', -1, -1, true},
                                  ExtendedPropertyScope{2, 0, kTableType, -1, false},
                                  ExtendedPropertyScope{3, 0, -1, 4, true}));

  auto orphans = Factory().CreateOrphanExtPropDefScopesJoin(nullptr);
  // Both orphan queries return their key in the eps_id column, whether it is a definition key or a
  // scope id, so one reader serves both.
  auto keys = [](std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> rows) {
    std::vector<int> read;
    for (; !rows->IsEnd(); rows->MoveNext()) read.push_back(rows->Current().eps_id.Value());
    return read;
  };
  // Definition 77 has two orphan links but is reported once.
  EXPECT_THAT(keys(orphans->GetOrphanDefKeys()), ElementsAre(77));
  EXPECT_THAT(keys(orphans->GetOrphanScopeIds()), ElementsAre(99));
}

// A connection whose connection type enables A and whose database type enables B is listed with
// A, and never with B, even though it holds a value of B.
TEST_F(ExtendedPropertiesTest, AConnectionTypeScopeHidesTheDatabaseTypeScope) {
  const int byConnectionType = AddDefinition("BY_CON_TYPE", 1);
  const int byDatabaseType = AddDefinition("BY_DB_TYPE", 2);
  const int byObjectType = AddDefinition("BY_OBJ_TYPE", 3);
  AddScope(1, "D", std::nullopt, std::nullopt);
  AddScope(2, std::nullopt, std::nullopt, 4);
  AddScope(3, std::nullopt, kTableType, std::nullopt);
  Link(byConnectionType, 1);
  Link(byDatabaseType, 2);
  Link(byObjectType, 3);
  // Database type 0 stands for the repository's own type, as a case of the count test below notes.
  // Both the connection-type scope and the database-type scope would therefore fit WAREHOUSE, and
  // the first has to win.
  const int connection = Seed().AddConnection({.name = "WAREHOUSE", .type = "D", .databaseType = 0});
  // No scope names connection type O, so nothing hides the database-type scope and the value of
  // BY_DB_TYPE is listed.
  const int odbc = Seed().AddConnection({.name = "ODBC_SOURCE", .type = "O", .databaseType = 4});
  const int table = Seed().AddObject("SALES", kTableType);
  const int index = Seed().AddObject("SALES_IX", kIndexType);
  AddIndex(table, index);
  AddValue(connection, byConnectionType, "a");
  AddValue(connection, byDatabaseType, "b");
  AddValue(odbc, byDatabaseType, "c");
  AddValue(index, byObjectType, "d");

  auto list = Factory().CreateListDefinedExtendedPropertiesJoin(nullptr);
  auto read = [](std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> rows) {
    std::vector<std::string> lines;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      const auto& row = rows->Current();
      lines.push_back(Utf8(row.oo_name) + ":" + Utf8(row.epd_variable_name) + ":" +
                      (row.oo_type_key.IsNull() ? "<NULL>" : std::to_string(row.oo_type_key.Value())));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_THAT(read(list->GetByObjKey(connection)), ElementsAre("WAREHOUSE:BY_CON_TYPE:11"));
  // The index qualifies through the scope for its table's type 5, but its row still shows its own
  // type, 10. Connections show type 11.
  EXPECT_THAT(read(list->GetAll()),
              ElementsAre("ODBC_SOURCE:BY_DB_TYPE:11", "SALES_IX:BY_OBJ_TYPE:10", "WAREHOUSE:BY_CON_TYPE:11"));
  // This query fills only the object name and leaves the other columns NULL. WAREHOUSE appears
  // once although it holds two values.
  EXPECT_THAT(read(list->GetObjectNames()),
              ElementsAre("ODBC_SOURCE:<NULL>:<NULL>", "SALES_IX:<NULL>:<NULL>", "WAREHOUSE:<NULL>:<NULL>"));
  // The table holds no value of its own, and the one on its index is not credited to it.
  EXPECT_TRUE(list->GetByObjKey(table)->IsEmpty());
}

TEST_F(ExtendedPropertiesTest, CountTakesTheValuesOnObjectsThatTheTickedScopesCover) {
  const int definition = AddDefinition("OWNER", 1);
  const int warehouse = Seed().AddConnection({.name = "WAREHOUSE", .type = "D", .databaseType = 0});
  const int unix = Seed().AddConnection({.name = "UNIX_BOX", .type = "U", .databaseType = 3});
  const int table = Seed().AddObject("SALES", kTableType);
  const int index = Seed().AddObject("SALES_IX", kIndexType);
  AddIndex(table, index);
  // Each of the four holders has one value of the same definition, so the count equals the number
  // of holders the scopes cover.
  for (int holder : {warehouse, unix, table, index}) AddValue(holder, definition, "v");

  auto list = Factory().CreateListDefinedExtendedPropertiesJoin(nullptr);
  // The scopes are passed in directly and need no rows in the scope table. A holder that fits two
  // ticked scopes counts once: WAREHOUSE fits both type D and database type 4, giving 1. In the
  // case with three ticked scopes, U covers UNIX_BOX and the table type covers SALES, while no
  // connection has the quote as its type, giving 2. SALES_IX is not added there, because unlike in
  // the listing an index does not take its table's type. A scope with no type set covers nothing.
  struct Case {
    std::vector<ExtendedPropertyScope> scopes;
    std::int32_t count;
  } cases[] = {
      {{}, 0},
      {{{1, L'D', -1, -1, false}, {2, 0, kTableType, -1, false}}, 0},  // nothing ticked
      {{{1, L'D', -1, -1, true}}, 1},
      {{{1, L'D', -1, -1, true}, {2, 0, -1, 4, true}}, 1},  // the warehouse's database type is the repository's
      {{{2, 0, -1, 3, true}}, 0},                           // a Unix connection has no database type
      {{{3, 0, kIndexType, -1, true}}, 1},                  // an index counts with its own type
      {{{1, L'U', -1, -1, true}, {3, 0, kTableType, -1, true}, {4, L'\'', -1, -1, true}}, 2},
      {{{5, 0, -1, -1, true}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(list->CountByDefKeyAndScopes(definition, c.scopes), c.count);
}

// --- Row layouts -----------------------------------------------------------------------------

TEST_F(ExtendedPropertiesTest, TextsThatFillTheirWidthOrGoBeyondItReadWhole) {
  Seed().Insert("kv_ext_prop_def", {{"epd_variable_name", std::string(64, 'v')},
                                    {"epd_desc", std::string(4000, 'd')},
                                    {"epd_mask", "Y"},
                                    {"epd_order", std::int64_t{1}}});
  // SQLite does not enforce declared text lengths, so the seed can store a 65-character name and a
  // two-character mask that go past the widths the test is about.
  Seed().Insert("kv_ext_prop_def",
                {{"epd_variable_name", std::string(65, 'w')}, {"epd_mask", "YN"}, {"epd_order", std::int64_t{2}}});
  // The object that made the row set is a temporary destroyed at the end of this statement, so the
  // row set must stay readable without it.
  auto rows = Factory().CreateExtPropDefTable(nullptr)->GetAll();
  EXPECT_EQ(Rdbms::ToWString(rows->Current().epd_variable_name), std::wstring(64, L'v'));
  EXPECT_EQ(Rdbms::ToWString(rows->Current().epd_desc).size(), 4000u);
  rows->MoveNext();
  // All 65 characters have to arrive; a read cut off at the width would give 64 and match neither
  // the text nor its length.
  EXPECT_EQ(Rdbms::ToWString(rows->Current().epd_variable_name), std::wstring(65, L'w'));
  EXPECT_EQ(Rdbms::ToWString(rows->Current().epd_mask), L"YN");
  // The second row was seeded without a description, which must read as NULL and not keep the 4000
  // characters of the row before.
  EXPECT_TRUE(rows->Current().epd_desc.IsNull());
}

}  // namespace
}  // namespace Kelvarin::Dao
