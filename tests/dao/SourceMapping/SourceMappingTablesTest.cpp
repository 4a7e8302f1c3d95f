// Source-mapping headers, lookups, tasks and the import through the factory against the Teradata
// test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/InsertImportedSourceMappingsJoin.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingListJoin.h"
#include "dao/SourceMapping/SourceMappingParentJoin.h"
#include "dao/SourceMapping/SourceMappingProceduresJoin.h"
#include "dao/SourceMapping/SourceMappingSourceCol.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingWithParentColJoin.h"
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"
#include "platform/Text.h"
#include "tests/dao/SourceMapping/SourceMappingTestSupport.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::SourceMappingRowsOf;
using ::testing::UnorderedElementsAre;

using SourceMappingTablesTest = Testing::SourceMappingRepositoryTest;

// Reduces the answer of a used-name lookup to the positions it reports. Such a row points into the
// list the caller passed, counted from zero, so a name listed twice can be told apart by position.
std::vector<int> UsedPositions(const std::shared_ptr<IRowSet<SourceMappingTabTableUsedNameRow>>& rows) {
  std::vector<int> positions;
  for (const auto& row : SourceMappingRowsOf(rows)) positions.push_back(row.arrayIndex.Value());
  return positions;
}

// Collects the names in the order of the row set; no rows give an empty list. Callers expecting
// several mappings compare without regard to order.
std::vector<std::wstring> MappingNames(const ISourceMappingTabTable::Rows& rows) {
  std::vector<std::wstring> names;
  for (const auto& row : SourceMappingRowsOf(rows)) names.push_back(Rdbms::ToWString(row.tableName));
  return names;
}

// Three mappings are made through the table class, and three rows without an owner are seeded
// directly: a header whose parent 999 does not exist, and settings rows for the mappings 888 and
// 777. The ordinary lookups must pass over the latter, the orphan lookups must find exactly them.
TEST_F(SourceMappingTablesTest, HeadersAreFoundCountedAndTheirNamesChecked) {
  const int parent = AddStageTable("Sales", "stage_sales");
  const int other = AddStageTable("Other", "stage_other");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  // The apostrophe has to survive the insert, the lookup by name and the list of names further
  // down.
  const int first = tab->InsertWithDefaults(parent, L"O'Neil", L"on");
  tab->InsertWithDefaults(parent, L"Second", L"se");
  tab->InsertWithDefaults(other, L"Third", L"th");
  Seed().Insert("kv_source_mapping_tab", {{"smt_parent_obj_key", std::int64_t{999}}, {"smt_table_name", "Lost"}});
  Seed().Insert("kv_source_mapping_att", {{"sma_source_mapping_key", std::int64_t{888}}});
  Seed().Insert("kv_source_mapping_xat", {{"smx_source_mapping_key", std::int64_t{777}}});

  EXPECT_THAT(MappingNames(tab->GetBySourceMappingKey(first)), ElementsAre(L"O'Neil"));
  // Names and short names are compared without regard to case, but come back as they were stored.
  EXPECT_THAT(MappingNames(tab->GetByTableName(L"o'neil")), ElementsAre(L"O'Neil"));
  EXPECT_THAT(MappingNames(tab->GetByShortName(L"SE")), ElementsAre(L"Second"));
  // The parent is looked up by its object name "Other", not by its table name "stage_other".
  EXPECT_THAT(MappingNames(tab->GetByParentObjectName(L"Other")), ElementsAre(L"Third"));
  EXPECT_THAT(MappingNames(tab->GetByParentObjectKeyAndTableName(parent, L"second")), ElementsAre(L"Second"));
  EXPECT_THAT(MappingNames(tab->GetByParentObjectKeys({std::to_wstring(parent), std::to_wstring(other)})),
              UnorderedElementsAre(L"O'Neil", L"Second", L"Third"));
  EXPECT_THAT(MappingNames(tab->GetWithoutParentObject()), ElementsAre(L"Lost"));
  // "Lost" appears here although its parent does not exist, so this list must not be used where a
  // parent is taken for granted.
  EXPECT_THAT(MappingNames(tab->GetAll()), UnorderedElementsAre(L"O'Neil", L"Second", L"Third", L"Lost"));
  EXPECT_EQ(tab->CountByParentObjectKey(parent), 2);
  EXPECT_EQ(tab->CountByParentObjectKey(12345), 0);
  EXPECT_TRUE(tab->GetBySourceMappingKey(12345)->IsEmpty());
  // at() throws when the lookup found nothing, so an empty answer fails the test instead of
  // reading past the end.
  EXPECT_EQ(SourceMappingRowsOf(tab->GetAttKeysWithoutSourceMapping()).at(0).sourceMappingKey.Value(), 888);
  EXPECT_EQ(SourceMappingRowsOf(tab->GetXatKeysWithoutSourceMapping()).at(0).sourceMappingKey.Value(), 777);

  // Positions in the caller's list, once per mapping carrying the name.
  EXPECT_THAT(UsedPositions(tab->GetUsedTableNames({L"SECOND", L"free", L"second", L"o'neil"})),
              UnorderedElementsAre(0, 2, 3));
  // In the list above, "Second" stands at 0 and 2 and "o'neil" at 3, while "free" at 1 is not
  // reported. Here "TH" is at 0 and "xx" is free.
  EXPECT_THAT(UsedPositions(tab->GetUsedShortNames({L"TH", L"xx"})), ElementsAre(0));
  // An empty list is a valid question and is answered with an empty row set.
  EXPECT_TRUE(tab->GetUsedTableNames({})->IsEmpty());

  // A key passed as nullopt keeps its stored value: the first call sets the build key to 11, the
  // second sets the update key to 12, and the 11 is still there afterwards.
  EXPECT_TRUE(tab->UpdateBuildAndUpdateKeys(first, 11, std::nullopt));
  EXPECT_TRUE(tab->UpdateBuildAndUpdateKeys(first, std::nullopt, 12));
  EXPECT_THAT(Rows("SELECT smt_build_key, smt_update_key FROM kv_source_mapping_tab WHERE smt_source_mapping_key = " +
                   std::to_string(first)),
              ElementsAre("11|12"));
  // An update that meets no row reports false and does not throw; the same holds for the full
  // update below.
  EXPECT_FALSE(tab->UpdateBuildAndUpdateKeys(12345, 1, 2));
  DocumentationTexts docs{};
  EXPECT_FALSE(tab->Update(12345, parent, L"x", L"x", L"", 0, 0, L"", docs));

  // There is no header with the key 888, yet its settings row goes, so the delete does not depend
  // on finding a header first.
  tab->DeleteBySourceMappingKey(888);
  EXPECT_EQ(Count("kv_source_mapping_att"), 0);
}

// The keys of GetByParentObjectKeys go into the statement unquoted: only decimal integers may.
// The lookups of mappings with their parents, of their columns beside the parent's columns and
// the objects their sources name, and of the objects their build and update keys name.
TEST_F(SourceMappingTablesTest, MappingsAreLookedUpWithTheirParentsColumnsSourcesAndProcedures) {
  const int parent = AddStageTable("Sales", "stage_sales");
  const int other = AddStageTable("Other", "stage_other");
  const int bare = AddStageTable("Bare", "stage_bare");
  // Stored out of their order.
  const int amount = AddStageColumn(parent, "amount", 3, "", "", "", "");
  // "amount" was added first and has the lowest key. The order id, name, amount expected below can
  // therefore only come from the column order, not from the keys.
  const int id = AddStageColumn(parent, "id", 1, "", "", "", "");
  const int name = AddStageColumn(parent, "name", 2, "", "", "", "");
  const int otherId = AddStageColumn(other, "other_id", 1, "", "", "", "");
  // The one object the sources can name. Its type 8 is what the column lookups report for them,
  // while "nowhere" matches no object and gives NULL.
  Seed().AddObject("Customers", 8);
  const int build = Seed().AddProcedure({.name = "build_sales", .type = "P"});
  const int update = Seed().AddScript({.name = "update_sales", .type = "U"});
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int first = tab->InsertWithDefaults(parent, L"O'Neil", L"o'n");
  const int second = tab->InsertWithDefaults(parent, L"Second", L"se");
  // The same name in another case under another parent, so that every lookup by name has to return
  // both mappings.
  const int elsewhere = tab->InsertWithDefaults(other, L"o'neil", L"on2");
  Rows("UPDATE kv_source_mapping_tab SET smt_build_key = " + std::to_string(build) +
       ", smt_update_key = " + std::to_string(update) + " WHERE smt_source_mapping_key = " + std::to_string(first));
  // No object has the key 9999; the mapping must still be listed, with NULL for the object.
  Rows("UPDATE kv_source_mapping_tab SET smt_build_key = 9999 WHERE smt_source_mapping_key = " +
       std::to_string(second));
  // Inserts column rows directly, out of the parent's column order and with just the source filled
  // in.
  const auto mapColumn = [&](int mapping, int column, const std::string& table, const std::string& source) {
    Seed().Insert("kv_source_mapping_col", {{"smc_source_mapping_key", std::int64_t{mapping}},
                                            {"smc_parent_col_key", std::int64_t{column}},
                                            {"smc_src_table", table},
                                            {"smc_src_column", source}});
  };
  mapColumn(first, name, "nowhere", "nm");
  mapColumn(first, id, "Customers", "cust_id");
  // The same source as the row above in other letters. It makes one mapping match a source twice,
  // which the lookup by source column must not turn into two results.
  mapColumn(first, amount, "CUSTOMERS", "CUST_ID");
  mapColumn(elsewhere, otherId, "Customers", "other");

  // With their parents.
  auto parents = Factory().CreateSourceMappingParentJoin(nullptr);
  // Turns each row into one text made of mapping key, parent key, mapping name, parent type and
  // parent name, so that a whole row is compared at once. The values are read without a NULL
  // check, since the rows expected here all have a parent.
  const auto described = [](const ISourceMappingParentJoin::Rows& rows) {
    std::vector<std::string> texts;
    for (const auto& row : SourceMappingRowsOf(rows)) {
      texts.push_back(std::to_string(row.sourceMappingKey.Value()) + "|" + std::to_string(row.parentObjKey.Value()) +
                      "|" + Platform::ToUtf8(Rdbms::ToWString(row.tableName)) + "|" +
                      std::to_string(row.parentObjectType.Value()) + "|" +
                      Platform::ToUtf8(Rdbms::ToWString(row.parentName)));
    }
    return texts;
  };
  const std::string p = std::to_string(parent);
  const std::string mine = std::to_string(first) + "|" + p + "|O'Neil|7|Sales";
  const std::string theirs = std::to_string(elsewhere) + "|" + std::to_string(other) + "|o'neil|7|Other";
  EXPECT_THAT(described(parents->GetBySourceMappingKey(first)), ElementsAre(mine));
  EXPECT_THAT(described(parents->GetByTableName(L"O'NEIL")), UnorderedElementsAre(mine, theirs));
  EXPECT_THAT(described(parents->GetByShortName(L"o'n")), ElementsAre(mine));
  EXPECT_THAT(described(parents->GetByParentObjectKey(other)), ElementsAre(theirs));
  // Once, though two of its columns read that source.
  EXPECT_THAT(described(parents->GetBySourceColumn(L"customers", L"Cust_Id")), ElementsAre(mine));
  // A key without a mapping gives an empty row set.
  EXPECT_TRUE(parents->GetBySourceMappingKey(4711)->IsEmpty());

  // Beside the parent's columns, in their order, only those the mapping has; and by name from
  // every parent of the kind.
  auto beside = Factory().CreateSourceMappingWithParentColJoin(nullptr);
  // The object type is tested for NULL before its value is read, because a source table that names
  // no object has none.
  const auto columns = [](const ISourceMappingWithParentColJoin::Rows& rows) {
    std::vector<std::string> texts;
    for (const auto& row : SourceMappingRowsOf(rows)) {
      texts.push_back(Platform::ToUtf8(Rdbms::ToWString(row.colName)) + "|" +
                      (row.srcObjectType.IsNull() ? std::string("NULL") : std::to_string(row.srcObjectType.Value())) +
                      "|" + Platform::ToUtf8(Rdbms::ToWString(row.srcTable)));
    }
    return texts;
  };
  // The caller names the parent's column table and the prefix of its columns, because the parents'
  // columns are kept in a table of their own kind. "CUSTOMERS" finds the object "Customers" but is
  // returned as the mapping spells it.
  EXPECT_THAT(columns(beside->GetBySourceMappingKey(L"kv_stage_col", L"sc", first)),
              ElementsAre("id|8|Customers", "name|NULL|nowhere", "amount|8|CUSTOMERS"));
  // By name the caller gives an object type instead of a table. Both mappings called o'neil
  // answer, one with one column and one with three.
  EXPECT_THAT(columns(beside->GetBySourceMappingTableName(7, L"o'NEIL")),
              UnorderedElementsAre("other_id|8|Customers", "id|8|Customers", "name|NULL|nowhere", "amount|8|CUSTOMERS"));
  // The parent has three columns, but this mapping has no rows for them, so nothing is returned
  // for it.
  EXPECT_TRUE(beside->GetBySourceMappingKey(L"kv_stage_col", L"sc", second)->IsEmpty());

  // The sources of every column of the mappings of a name.
  std::vector<std::string> sources;
  // Unlike the lookup above, this one takes no object type and reports the sources with the key of
  // the parent column instead of its name.
  for (const auto& row :
       SourceMappingRowsOf(Factory().CreateSourceMappingSourceCol(nullptr)->GetBySourceMappingTableName(L"o'neil"))) {
    sources.push_back(Platform::ToUtf8(Rdbms::ToWString(row.srcTable)) + "." +
                      Platform::ToUtf8(Rdbms::ToWString(row.srcColumn)) + "|" +
                      (row.srcObjectType.IsNull() ? std::string("NULL") : std::to_string(row.srcObjectType.Value())) +
                      "|" + std::to_string(row.parentColKey.Value()));
  }
  EXPECT_THAT(sources, UnorderedElementsAre("nowhere.nm|NULL|" + std::to_string(name),
                                            "Customers.cust_id|8|" + std::to_string(id),
                                            "CUSTOMERS.CUST_ID|8|" + std::to_string(amount),
                                            "Customers.other|8|" + std::to_string(otherId)));

  // The objects the build and update keys name, NULL where no object has the key.
  std::vector<std::string> procedures;
  for (const auto& row : SourceMappingRowsOf(Factory().CreateSourceMappingProceduresJoin(nullptr)->GetByParentObjectKey(parent))) {
    // The type decides whether the object exists; the name is read only when it does.
    const auto text = [](const Rdbms::IntegerDataType& type, const Rdbms::WideTextDataType& objectName) {
      return type.IsNull() ? std::string("NULL") : std::to_string(type.Value()) + ":" + Platform::ToUtf8(Rdbms::ToWString(objectName));
    };
    procedures.push_back(std::to_string(row.sourceMappingKey.Value()) + "|" + std::to_string(row.buildKey.Value()) +
                         "|" + text(row.buildObjectType, row.buildName) + "|" + std::to_string(row.updateKey.Value()) +
                         "|" + text(row.updateObjectType, row.updateName));
  }
  // A procedure has type 1 and a script type 3, and one lookup resolves both. The second mapping
  // has 9999 as build key and the default 0 as update key: neither names an object, both give NULL
  // and the mapping is listed all the same.
  EXPECT_THAT(procedures,
              UnorderedElementsAre(std::to_string(first) + "|" + std::to_string(build) + "|1:build_sales|" +
                                       std::to_string(update) + "|3:update_sales",
                                   std::to_string(second) + "|9999|NULL|0|NULL"));

  // A parent column added to every mapping of its parent; only the mapping named reads a source.
  EXPECT_TRUE(parents->AddParentColumn(second, parent, 777, L"crm's", L"amt"));
  // The other mapping of the parent gets the column too, with empty texts, so both mappings keep a
  // row for it.
  EXPECT_THAT(Rows("SELECT smc_source_mapping_key, smc_src_table, smc_src_column FROM kv_source_mapping_col "
                   "WHERE smc_parent_col_key = 777 ORDER BY 1"),
              ElementsAre(std::to_string(first) + "||", std::to_string(second) + "|crm's|amt"));
  // "Bare" has no mappings, so there is nothing to add the column to and the call reports false.
  EXPECT_FALSE(parents->AddParentColumn(second, bare, 778, L"crm", L"amt"));
}

// The good key "4" stands in front of each bad one, so a check of the first key alone would not
// pass. Refused are further SQL after a number, two numbers in one text, a leading blank, an empty
// text and a sign without digits.
TEST_F(SourceMappingTablesTest, ParentKeysThatAreNoDecimalIntegersAreRefusedBeforeAnyStatement) {
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  for (const std::wstring& key : {std::wstring(L"1) OR (1=1"), std::wstring(L"1,2"), std::wstring(L" 3"),
                                  std::wstring(L""), std::wstring(L"-")}) {
    EXPECT_THROW(tab->GetByParentObjectKeys({L"4", key}), std::invalid_argument) << Platform::ToUtf8(key);
  }
  // A minus sign followed by digits is a decimal integer and is accepted. No parent has these
  // keys, hence the empty answer.
  EXPECT_TRUE(tab->GetByParentObjectKeys({L"-3", L"12"})->IsEmpty());
}

// A copy of a mapping that does not exist inserts nothing; the read-back would otherwise report
// the parent's other mapping of that name as the new copy.
TEST_F(SourceMappingTablesTest, ACopyOfNothingReportsNoKeyInsteadOfAnotherMapping) {
  const int parent = AddStageTable("Sales", "stage_sales");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int existing = tab->InsertWithDefaults(parent, L"Src", L"s");
  ASSERT_GT(existing, 0);
  // No mapping has the key 12345, so there is nothing to copy. The parent's own "Src" would match
  // the name "SRC", and its key must not be returned; -1 stands for no new row.
  EXPECT_EQ(tab->InsertCopy(parent, L"SRC", L"s2", 12345), -1);
  // Here the mapping exists but has no version 9, which leads to the same -1.
  EXPECT_EQ(tab->RestoreFromVersion(parent, L"SRC", L"s2", existing, 9), -1);
  EXPECT_EQ(Count("kv_source_mapping_tab"), 1);

  // A name may be used again under another parent: the new row is looked up by parent and name
  // together, so the original does not get in the way.
  const int copy = tab->InsertCopy(AddStageTable("Copy", "stage_copy"), L"Src", L"s3", existing);
  EXPECT_GT(copy, existing);
}

// Two mappings of the parent with the same name: the new one's key cannot be told from the
// other's, so the insert fails (its row stays) instead of returning whichever comes first.
TEST_F(SourceMappingTablesTest, AReadBackThatFindsTwoMappingsFails) {
  const int parent = AddStageTable("Sales", "stage_sales");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int existing = tab->InsertWithDefaults(parent, L"Src", L"s");
  // Caught by hand because the text of the error is compared as well. Without an exception
  // ADD_FAILURE reports the case, as the catch block would not be reached.
  try {
    tab->InsertWithDefaults(parent, L"SRC", L"s2");
    ADD_FAILURE() << "two rows were taken for the new one";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kNewRowKeyNotUniqueText);
  }
  // A copy finds its new key in the same way and fails for the same reason.
  EXPECT_THROW(tab->InsertCopy(parent, L"src", L"s3", existing), std::runtime_error);
  // The first mapping plus one row from each failed call. A caller that catches the error must
  // expect the new row to be in the table, unless it rolls back itself.
  EXPECT_EQ(Count("kv_source_mapping_tab"), 3);
}

// The way opposite to applying a mapping: the parent's table record goes to the header, its 'P'
// row to the general settings and its 'C' row to the custom ones.
TEST_F(SourceMappingTablesTest, CopySettingsFromParentTakesTheLowestTemplateLinksOfEachKind) {
  const int parent = AddStageTable("Sales", "stage_sales");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int key = tab->InsertWithDefaults(parent, L"Src", L"s");
  // Keys other than zero, so that the copy has something to overwrite; both are 0 afterwards.
  EXPECT_TRUE(tab->UpdateBuildAndUpdateKeys(key, 3, 4));
  Seed().AddTableAttributes(parent, "P", {{"ta_text_6", std::string("g1")}, {"ta_text_1", std::string("bp")}});
  // Kind 1 stands in slots 4 and 5, kind 2 in slots 2 and 7. The lower slot wins for each kind,
  // which makes 40 the update template and 20 the custom one.
  Seed().AddTableAttributes(parent, "L",
                            {{"ta_ind_2", std::string("2")},
                             {"ta_val_2", std::int64_t{20}},
                             {"ta_ind_4", std::string("1")},
                             {"ta_val_4", std::int64_t{40}},
                             {"ta_ind_5", std::string("1")},
                             {"ta_val_5", std::int64_t{50}},
                             {"ta_ind_7", std::string("2")},
                             {"ta_val_7", std::int64_t{70}}});
  Seed().AddTableAttributes(parent, "C", {{"ta_text_4", std::string("cw")}});

  EXPECT_TRUE(tab->CopySettingsFromParent(7, parent, key));
  EXPECT_THAT(Rows("SELECT smt_build_key, smt_update_key, smt_gen_spec, smt_where FROM kv_source_mapping_tab"),
              ElementsAre("0|0|gen stage_sales|where stage_sales"));
  // sma_autoadd_1 is NULL because the parent has no 'A' row; an absent settings row does not stop
  // the copy.
  EXPECT_THAT(Rows("SELECT sma_gen_spec_extend_1, sma_build_parameter, sma_autoadd_1, sma_update_template_key, "
                   "sma_custom_template_key FROM kv_source_mapping_att"),
              ElementsAre("g1|bp|NULL|40|20"));
  EXPECT_THAT(Rows("SELECT smx_custom_gen_spec, smx_custom_where FROM kv_source_mapping_xat"), ElementsAre("NULL|cw"));
  // A second copy updates the rows it made.
  EXPECT_TRUE(tab->CopySettingsFromParent(7, parent, key));
  // One settings row after two copies: the second run found the row of the first and updated it.
  EXPECT_EQ(Count("kv_source_mapping_att"), 1);
  // A mapping that does not exist is reported as false, whereas an object type without table
  // settings, as below, is a misuse and throws.
  EXPECT_FALSE(tab->CopySettingsFromParent(7, parent, 12345));
  EXPECT_THROW(tab->CopySettingsFromParent(3, parent, key), std::logic_error);
}

// Teradata refuses DELETE ... FROM ... JOIN; the rows of the parent column go through a sub-select
// of the parent's mappings instead.
TEST_F(SourceMappingTablesTest, DeleteByParentColKeyRemovesTheColumnInEveryMappingOfTheParent) {
  const int parent = AddStageTable("Sales", "stage_sales");
  const int other = AddStageTable("Other", "stage_other");
  const int id = AddStageColumn(parent, "id", 1, "", "", "", "");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int first = tab->InsertWithDefaults(parent, L"A", L"a");
  const int second = tab->InsertWithDefaults(parent, L"B", L"b");
  // A mapping of another parent that will hold the same column key. It shows that the delete is
  // bound to the parent's mappings and not to the column key alone.
  const int foreign = tab->InsertWithDefaults(other, L"C", L"c");
  auto columns = Factory().CreateSourceMappingColTable(nullptr);
  // One call adds the column to both mappings of the parent.
  EXPECT_TRUE(columns->InsertParentColumnForAllMappings(parent, id));
  EXPECT_TRUE(columns->Insert(foreign, id, SourceMappingColTexts{}));
  // Another column in one of the parent's own mappings, which the delete must leave.
  EXPECT_TRUE(columns->Insert(first, id + 1, SourceMappingColTexts{}));

  EXPECT_TRUE(columns->DeleteByParentColKey(id, parent));
  // The column is gone from both mappings of the parent. What is left is the other column in the
  // first mapping and the same column key in the foreign one.
  EXPECT_THAT(Rows("SELECT smc_source_mapping_key, smc_parent_col_key FROM kv_source_mapping_col "
                   "ORDER BY smc_source_mapping_key, smc_parent_col_key"),
              ElementsAre(std::to_string(first) + "|" + std::to_string(id + 1),
                          std::to_string(foreign) + "|" + std::to_string(id)));
  // The second time there is no row left to delete, which is reported as false.
  EXPECT_FALSE(columns->DeleteByParentColKey(id, parent));
  (void)second;
}

// The steps build on each other: two rows of one mapping are renamed, emptied and filled, then two
// rows without an owner are added, one lacking its mapping and one lacking its parent column.
TEST_F(SourceMappingTablesTest, ColumnRowsAreCopiedRenamedAndFoundWithoutTheirParents) {
  const int parent = AddStageTable("Sales", "stage_sales");
  const int id = AddStageColumn(parent, "id", 1, "", "", "", "");
  const int name = AddStageColumn(parent, "name", 2, "", "", "", "");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int key = tab->InsertWithDefaults(parent, L"A", L"a");
  auto columns = Factory().CreateSourceMappingColTable(nullptr);
  SourceMappingColTexts texts{};
  texts.srcTable = L"Sales";
  EXPECT_TRUE(columns->Insert(key, id, texts));
  // The row of "id" is copied as a row for "name", source included, so both read "Sales" from here
  // on.
  EXPECT_TRUE(columns->InsertCopyOfParentColumn(id, name, parent));
  // The old name is matched without regard to case, and the new one brings an apostrophe.
  EXPECT_TRUE(columns->RenameSrcTable(key, L"SALES", L"O'Neil"));
  EXPECT_THAT(Rows("SELECT smc_src_table FROM kv_source_mapping_col"), ElementsAre("O'Neil", "O'Neil"));
  // Changes just the listed columns: "name" now reads "n" while "id" keeps "O'Neil". An empty
  // list, as below, changes nothing and gives false.
  EXPECT_TRUE(columns->SetSrcTableForParentColumns(key, {name}, L"n"));
  EXPECT_FALSE(columns->SetSrcTableForParentColumns(key, {}, L"n"));
  // Empties every row of the mapping, so that the next call, which fills just the empty ones, has
  // to reach both. A row passed over here would still show its old text.
  EXPECT_TRUE(columns->SetSrcTable(key, L""));
  EXPECT_TRUE(columns->FillEmptySrcTable(key, L"filled"));
  EXPECT_THAT(Rows("SELECT smc_src_table FROM kv_source_mapping_col"), ElementsAre("filled", "filled"));
  // No mapping has the key 999, but the parent column exists, so this row counts for the first
  // orphan lookup and not for the second.
  EXPECT_TRUE(columns->Insert(999, id, texts));
  EXPECT_EQ(SourceMappingRowsOf(columns->GetWithoutSourceMapping()).size(), 1u);
  EXPECT_TRUE(columns->Insert(key, 4242, texts));
  // Each entry pairs a column prefix with the table to search for the parent columns. Only 4242 is
  // found in none of them.
  auto orphans = SourceMappingRowsOf(columns->GetWithoutParentColumn({{L"sc", L"kv_stage_col"}}));
  // Must hold before orphans[0] is read, as the index operator does not check the range.
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].parentColKey.Value(), 4242);
  // With no table to search, every row would look like an orphan, so an empty list is refused with
  // an exception.
  EXPECT_THROW(columns->GetWithoutParentColumn({}), std::logic_error);
  EXPECT_TRUE(columns->DeleteBySourceMappingKeyAndParentColKey(key, 4242));
  // The row of mapping 999 is still stored but belongs to another key, which leaves the rows of
  // "id" and "name".
  EXPECT_EQ(SourceMappingRowsOf(columns->GetBySourceMappingKey(key)).size(), 2u);
}

TEST_F(SourceMappingTablesTest, TasksOfTheObjectAndOfItsMappingsAreFoundAndRemoved) {
  const int parent = AddStageTable("Sales", "stage_sales");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int mapping = tab->InsertWithDefaults(parent, L"A", L"a");
  const int job = Seed().AddJob({.name = "Nightly"});
  // A task points to its target by key and type together: 7 is the stage table, 69 a source
  // mapping.
  const int onObject = Seed().AddTask(job, {.name = "load", .objectKey = parent, .objectType = 7});
  const int onMapping = Seed().AddTask(job, {.name = "map", .objectKey = mapping, .objectType = 69});
  // Carries the mapping's key with another type. A lookup by key alone would wrongly return it.
  Seed().AddTask(job, {.name = "wrong type", .objectKey = mapping, .objectType = 13});
  const int unrelated = Seed().AddTask(job, {.name = "other", .objectKey = parent + 100, .objectType = 7});
  // The task on the object is the parent in this dependency and the child in the next one; the
  // third does not involve it.
  Seed().AddDependency(job, onObject, onMapping);
  Seed().AddDependency(job, unrelated, onObject);
  Seed().AddDependency(job, unrelated, 4242);

  auto tasks = Factory().CreateTasksForObjectAndSourceMappingsJoin(nullptr);
  std::vector<TasksForObjectAndSourceMappingsJoinRow> found = SourceMappingRowsOf(tasks->GetTasksForObject(parent, 7));
  std::vector<int> keys;
  for (const auto& row : found) {
    keys.push_back(row.taskKey.Value());
    EXPECT_EQ(Rdbms::ToWString(row.jobName), L"Nightly");
  }
  EXPECT_THAT(keys, UnorderedElementsAre(onObject, onMapping));

  // Dependencies are removed on either side of the task, so just the one that does not mention it
  // is left.
  tasks->DeleteTaskDependencies(job, onObject);
  EXPECT_THAT(Rows("SELECT wdp_parent_task_key, wdp_child_task_key FROM kv_wrk_dependency"),
              ElementsAre(std::to_string(unrelated) + "|4242"));
  // An empty list must do nothing. IN () with no keys would not be a valid statement.
  tasks->DeleteTasks({});
  found.push_back(found.front());  // a key twice stays in the list twice
  tasks->DeleteTasks(found);
  // Four tasks were added and two deleted. The one of the wrong type and the unrelated one stay,
  // and the repeated key does no harm.
  EXPECT_EQ(Count("kv_wrk_task_ctrl"), 2);
}

// Needs no database: the recording statement keeps the text it is given. The middle value of each
// row is the task key; the job key before it does not enter the statement, so task 12 of jobs 1
// and 2 is listed twice.
TEST(SourceMappingTasksTextTest, DeleteTasksListsTheKeysInTheirOrder) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kTeradata);
  auto tasks = factory->CreateTasksForObjectAndSourceMappingsJoin(statement);
  tasks->DeleteTasks(Testing::RowsHolding<TasksForObjectAndSourceMappingsJoinRow>(
      {{1, 12, std::wstring(L"j")}, {1, 7, std::wstring(L"j")}, {2, 12, std::wstring(L"k")}}));
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"DELETE FROM kvrepo.kv_wrk_task_ctrl\nWHERE wtc_task_key IN (12,7,12);"));
}

TEST_F(SourceMappingTablesTest, ListSourceMappingsFiltersAndFlagsModifiedProceduresAndScripts) {
  const int parent = AddStageTable("Sales", "stage_sales");
  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int mapping = tab->InsertWithDefaults(parent, L"A", L"a");
  const int procedure = Seed().AddObject("update_proc", 1);
  const int script = Seed().AddObject("build_script", 3);
  // Created and updated are equal here and in the script below, the borderline case in which
  // procedures and scripts are judged differently.
  Seed().Insert("kv_pro_header", {{"ph_obj_key", std::int64_t{procedure}},
                                  {"ph_name", "update_proc"},
                                  {"ph_created", "2024-01-01 00:00:00"},
                                  {"ph_updated", "2024-01-01 00:00:00"}});
  Seed().Insert("kv_scr_header", {{"sh_obj_key", std::int64_t{script}},
                                  {"sh_name", "build_script"},
                                  {"sh_created", "2024-01-01 00:00:00"},
                                  {"sh_updated", "2024-01-01 00:00:00"}});
  // The script goes in as build key and the procedure as update key, so each of the two kinds is
  // listed under its own columns.
  EXPECT_TRUE(tab->UpdateBuildAndUpdateKeys(mapping, script, procedure));
  // Project 5 contains the parent table, and the next row puts that project into group 8. The
  // group filter therefore reaches the mapping by way of the project.
  Seed().Insert("kv_obj_pro_map", {{"opm_project_key", std::int64_t{5}}, {"opm_obj_key", std::int64_t{parent}}});
  Seed().Insert("kv_pro_gro_map", {{"pgm_project_key", std::int64_t{5}}, {"pgm_group_key", std::int64_t{8}}});

  auto list = Factory().CreateSourceMappingListJoin(nullptr);
  // The last field is "N" because the build key names a script, so there is no build procedure
  // that could have been modified.
  auto describe = [](const SourceMappingListJoinRow& row) {
    return Rdbms::ToWString(row.tableName) + L"|" + Rdbms::ToWString(row.updateProcedureName) + L"|" +
           Rdbms::ToWString(row.updateProcedureModified) + L"|" + Rdbms::ToWString(row.buildScriptName) + L"|" +
           Rdbms::ToWString(row.buildScriptModified) + L"|" + Rdbms::ToWString(row.buildProcedureModified);
  };
  // Each line holds object type, group, project and whether the mapping is expected. 0 switches a
  // filter off and several filters must all hold, as in 7, 8, 5. The type -1 is no wildcard but a
  // type nothing has.
  for (const auto& [type, group, project, found] : std::vector<std::tuple<int, int, int, bool>>{{0, 0, 0, true},
                                                                                                {7, 0, 0, true},
                                                                                                {8, 0, 0, false},
                                                                                                {0, 8, 0, true},
                                                                                                {0, 9, 0, false},
                                                                                                {0, 0, 5, true},
                                                                                                {0, 0, 6, false},
                                                                                                {7, 8, 5, true},
                                                                                                {-1, 0, 0, false}}) {
    auto rows = SourceMappingRowsOf(list->ListSourceMappings(type, group, project));
    if (!found) {
      EXPECT_THAT(rows, IsEmpty()) << type << " " << group << " " << project;
      continue;
    }
    // Checked before rows[0] is read; the filter values are printed because the loop would not
    // otherwise show which line failed.
    ASSERT_EQ(rows.size(), 1u) << type << " " << group << " " << project;
    // Equal times: a procedure counts as modified (<=), a script does not (<).
    EXPECT_EQ(describe(rows[0]), L"A|update_proc|Y|build_script|N|N");
  }
}

// An imported record refers to procedures, templates and columns by name, and the import has to
// turn each name into a key. The names are given in other letters than the stored ones, two of
// them with an apostrophe.
TEST_F(SourceMappingTablesTest, TheImportResolvesNamesInAnyCaseAndWithQuotes) {
  const int parent = AddStageTable("Sales", "stage_sales");
  const int id = AddStageColumn(parent, "Cust'Id", 1, "", "", "", "");
  const int build = Seed().AddObject("Build'Proc", 1);
  const int update = Seed().AddObject("update_proc", 1);
  const int customTemplate = Seed().AddObject("Tmpl", 4);
  // These two differ in case and type only. For a lookup that ignores case they are one name with
  // two objects.
  Seed().AddObject("Twin", 1);
  Seed().AddObject("TWIN", 3);
  auto import = Factory().CreateInsertImportedSourceMappingsJoin(nullptr);

  auto tabRecord = Testing::RowsHolding<ImportedSourceMappingTabRow>(
                       {{0, std::wstring(L"Src"), std::wstring(L"s"), std::wstring(L"d"), std::wstring(L"BUILD'PROC"),
                         std::wstring(L"Update_Proc"), std::nullopt}})
                       .at(0);
  const int key = import->InsertImportedTab(parent, tabRecord);
  ASSERT_GT(key, 0);
  // "BUILD'PROC" and "Update_Proc" became the keys of their objects. The NULL and the fields left
  // out at the end of the record are stored as empty texts.
  EXPECT_THAT(Rows("SELECT smt_table_name, smt_build_key, smt_update_key, smt_gen_spec, smt_doc_16 "
                   "FROM kv_source_mapping_tab"),
              ElementsAre("Src|" + std::to_string(build) + "|" + std::to_string(update) + "||"));

  // The record is filled with "t" and then changed where the value matters: index 0 is a number,
  // 12 and 13 are the names of the update and custom templates.
  std::vector<Testing::ScriptedValue> att(14, std::wstring(L"t"));
  att[0] = 0;
  att[12] = std::wstring(L"nobody");
  att[13] = std::wstring(L"tmpl");
  import->InsertImportedAtt(key, Testing::RowsHolding<ImportedSourceMappingAttRow>({att}).at(0));
  // No object is called "nobody", so that key becomes NULL and the row is inserted all the same,
  // while "tmpl" finds "Tmpl".
  EXPECT_THAT(
      Rows("SELECT sma_autoadd_proc, sma_update_template_key, sma_custom_template_key FROM kv_source_mapping_att"),
      ElementsAre("t|NULL|" + std::to_string(customTemplate)));

  import->InsertImportedXat(key, Testing::RowsHolding<ImportedSourceMappingXatRow>({{
                                   0,
                                   std::wstring(L"x'1")
                                 }}).at(0));
  // The apostrophe is kept, and a text the record does not give is stored empty.
  EXPECT_THAT(Rows("SELECT smx_custom_gen_spec, smx_custom_where_extend_2 FROM kv_source_mapping_xat"),
              ElementsAre("x'1|"));

  import->InsertImportedCol(key, 7, Testing::RowsHolding<ImportedSourceMappingColRow>({{
                                      0,
                                      std::wstring(L"CUST'ID"),
                                      std::wstring(L"src")
                                    }}).at(0));
  import->InsertImportedCol(key, 7, Testing::RowsHolding<ImportedSourceMappingColRow>({{
                                      0,
                                      std::wstring(L"missing"),
                                      std::wstring(L"m")
                                    }}).at(0));
  // A column name the parent does not have is not skipped: its row is stored with a NULL parent
  // column key, so a caller cannot take every imported row as resolved.
  EXPECT_THAT(Rows("SELECT smc_parent_col_key, smc_src_table FROM kv_source_mapping_col ORDER BY smc_src_table"),
              ElementsAre("NULL|m", std::to_string(id) + "|src"));

  // A name two objects share makes the database refuse the insert.
  auto twin = Testing::RowsHolding<ImportedSourceMappingTabRow>(
                  {{0, std::wstring(L"Src2"), std::wstring(L"s2"), std::wstring(L""), std::wstring(L"twin")}})
                  .at(0);
  // "twin" matches both "Twin" and "TWIN". Unlike a name that matches nothing, which gives NULL,
  // this makes the whole insert fail.
  EXPECT_ANY_THROW(import->InsertImportedTab(parent, twin));
  // The refused insert leaves no row, so the mapping imported at the start is still the only one.
  EXPECT_EQ(Count("kv_source_mapping_tab"), 1);
}

}  // namespace
}  // namespace Kelvarin::Dao
