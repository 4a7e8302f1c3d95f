// A source mapping of a stage table through the factory against the Teradata test data source:
// created, filled from the parent's columns, applied to and cleared from the parent (its columns
// and its table settings), stored in versions, restored under a new parent and deleted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingEntityJoin.h"
#include "dao/SourceMapping/SourceMappingParentColTable.h"
#include "dao/SourceMapping/SourceMappingParentTabTable.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingTabVTable.h"
#include "dao/SourceMapping/SourceMappingXatTable.h"
#include "tests/dao/SourceMapping/SourceMappingTestSupport.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;

using SourceMappingLifeTest = Testing::SourceMappingRepositoryTest;

// One mapping is followed from creation to deletion, so each block works on the rows the earlier
// ones left and the order of the blocks matters. The SELECTs without a WHERE count on there being
// a single mapping until the restore adds a second, and a single stage table until "Bare" is
// added.
TEST_F(SourceMappingLifeTest, AStageTableMappingLivesThroughTheFactory) {
  const int parent = AddStageTable("Sales", "stage_sales");
  // The old strategies and the attributes "a;" and "b;" are what the apply and the clear are
  // measured against: one strategy gets replaced and two survive, and the mapping's attributes are
  // appended to those already there.
  const int id = AddStageColumn(parent, "id", 1, "Y", "old id", "a;", "");
  const int name = AddStageColumn(parent, "name", 2, "Y", "old name", "b;", "");
  const int amount = AddStageColumn(parent, "amount", 3, "Y", "old amount", "", "");

  auto tab = Factory().CreateSourceMappingTabTable(nullptr);
  const int key = tab->InsertWithDefaults(parent, L"Sales_src", L"ss");
  // Every later step needs this key, so the test stops here if the insert did not return one.
  ASSERT_GT(key, 0);
  // The defaults are empty texts and zero keys, not NULL; Rows would print a NULL as the word
  // NULL.
  EXPECT_THAT(
      Rows("SELECT smt_source_mapping_key, smt_parent_obj_key, smt_table_name, smt_short_name, smt_description, "
           "smt_build_key, smt_update_key, smt_gen_spec, smt_doc_16 FROM kv_source_mapping_tab"),
      ElementsAre(std::to_string(key) + "|" + std::to_string(parent) + "|Sales_src|ss||0|0||"));
  DocumentationTexts docs{};
  // The array counts from zero, so index 15 ends up in smt_doc_16. The apostrophes here and in the
  // description must arrive in the table unchanged.
  docs[15] = L"doc'16";
  EXPECT_TRUE(tab->Update(key, parent, L"Sales_src", L"ss", L"the source's", 0, 0, L"att", docs));
  EXPECT_THAT(Rows("SELECT smt_description, smt_attributes, smt_doc_16 FROM kv_source_mapping_tab"),
              ElementsAre("the source's|att|doc'16"));

  auto columns = Factory().CreateSourceMappingColTable(nullptr);
  // 7 is the object type of a stage table. Each of the three parent columns gets a row with an
  // empty source, which the updates below then fill.
  EXPECT_TRUE(columns->InsertForAllParentColumns(7, parent, key));
  EXPECT_THAT(Rows("SELECT smc_parent_col_key, smc_src_table, smc_doc_16 FROM kv_source_mapping_col "
                   "ORDER BY smc_parent_col_key"),
              ElementsAre(std::to_string(id) + "||", std::to_string(name) + "||", std::to_string(amount) + "||"));
  // An automatic join, a manual one and one through another table.
  ISourceMappingColTable::ColumnsToUpdate automatic;
  // The only one of the three that names a source table and column. With neither a manual join nor
  // a pre-join source, its strategy "new id" replaces the parent's "old id".
  automatic.srcTable = L"src";
  automatic.srcColumn = L"src_id";
  automatic.joinFlag = L"Y";
  automatic.srcStrategy = L"new id";
  automatic.attributes = L"x;";
  ISourceMappingColTable::ColumnsToUpdate manual;
  manual.joinFlag = L"Y";
  manual.srcStrategy = L"new name";
  // This attribute makes the apply leave the parent's strategy alone: "old name" stays although
  // the mapping says "new name".
  manual.attributes = L"MANUAL_JOIN;";
  ISourceMappingColTable::ColumnsToUpdate other;
  other.joinFlag = L"Y";
  other.srcStrategy = L"new amount";
  // A pre-join source has the same effect on the strategy: "old amount" stays, while the join flag
  // and the source itself are taken over.
  other.preJoinSource = L"other_table";
  EXPECT_TRUE(columns->Update(key, id, automatic));
  EXPECT_TRUE(columns->Update(key, name, manual));
  EXPECT_TRUE(columns->Update(key, amount, other));

  auto parentColumns = Factory().CreateSourceMappingParentColTable(nullptr);
  EXPECT_TRUE(parentColumns->ApplySourceMapping(7, parent, key));
  // Attributes are joined, not replaced: "a;" and "x;" give "a;x;", "b;" and "MANUAL_JOIN;" give
  // "b;MANUAL_JOIN;".
  EXPECT_THAT(Rows("SELECT sc_src_table, sc_src_column, sc_join_flag, sc_src_strategy, sc_pre_join_source, "
                   "sc_attributes FROM kv_stage_col ORDER BY sc_order"),
              ElementsAre("src|src_id|Y|new id||a;x;", "||Y|old name||b;MANUAL_JOIN;", "||Y|old amount|other_table|"));
  EXPECT_TRUE(parentColumns->ClearSourceMapping(7, parent));
  // The clear is not an undo. The applied strategy becomes NULL instead of "old id" again, the two
  // strategies that were never replaced stay, and of the attributes only "MANUAL_JOIN;" is taken
  // out, so "x;" remains.
  EXPECT_THAT(Rows("SELECT sc_src_table, sc_src_column, sc_join_flag, sc_src_strategy, sc_pre_join_source, "
                   "sc_attributes FROM kv_stage_col ORDER BY sc_order"),
              ElementsAre("NULL|NULL|NULL|NULL|NULL|a;x;", "NULL|NULL|NULL|old name|NULL|b;",
                          "NULL|NULL|NULL|old amount|NULL|"));

  // The table settings: an existing 'P' row is updated, 'A' and 'C' rows are inserted, the two
  // template links take the lowest free slots and a link of another kind stays.
  Seed().Insert("kv_source_mapping_att", {{"sma_source_mapping_key", std::int64_t{key}},
                                          {"sma_gen_spec_extend_1", std::string("gx1")},
                                          {"sma_build_parameter", std::string("bp")},
                                          {"sma_autoadd_1", std::string("aa1")},
                                          {"sma_autoadd_proc", std::string("ap")},
                                          {"sma_update_template_key", std::int64_t{101}},
                                          {"sma_custom_template_key", std::int64_t{202}}});
  // These two texts go to the parent's 'C' row, the general settings above to its 'P' and 'A'
  // rows, and the two template keys to its 'L' row.
  Seed().Insert("kv_source_mapping_xat", {{"smx_source_mapping_key", std::int64_t{key}},
                                          {"smx_custom_gen_spec", std::string("cgs")},
                                          {"smx_custom_where_extend_2", std::string("cw2")}});
  // ta_text_6 is to be overwritten by "gx1"; ta_text_2 must outlive both the apply and the clear.
  Seed().AddTableAttributes(parent, "P", {{"ta_text_6", std::string("old")}, {"ta_text_2", std::string("kept")}});
  // A link is a pair of ta_ind_n (its kind) and ta_val_n (its key). Slots 1 and 3 are taken, which
  // leaves 2 and 4 as the lowest free ones.
  Seed().AddTableAttributes(parent, "L",
                            {{"ta_ind_1", std::string("4")},
                             {"ta_val_1", std::int64_t{44}},
                             {"ta_ind_3", std::string("1")},
                             {"ta_val_3", std::int64_t{9}}});
  auto parentTable = Factory().CreateSourceMappingParentTabTable(nullptr);
  EXPECT_TRUE(parentTable->ApplySourceMapping(7, parent, key));
  EXPECT_THAT(Rows("SELECT st_build_key, st_update_key, st_gen_spec, st_where FROM kv_stage_tab"),
              ElementsAre("0|0||"));
  EXPECT_THAT(Rows("SELECT ta_type, ta_text_1, ta_text_2, ta_text_6, ta_text_10 FROM kv_table_attributes "
                   "WHERE ta_type IN ('P', 'A', 'C') ORDER BY ta_type"),
              ElementsAre("A|aa1|NULL|NULL|ap", "C|cgs|NULL|cw2|NULL", "P|bp|kept|gx1|NULL"));
  const std::string links =
      "SELECT ta_ind_1, ta_val_1, ta_ind_2, ta_val_2, ta_ind_3, ta_val_3, ta_ind_4, ta_val_4, ta_ind_5 "
      "FROM kv_table_attributes WHERE ta_type = 'L'";
  // Template 101 goes into slot 2 as kind 1 and template 202 into slot 4 as kind 2. The link of
  // kind 1 already in slot 3 is neither replaced nor moved.
  EXPECT_THAT(Rows(links), ElementsAre("4|44|1|101|1|9|2|202|NULL"));
  auto row = parentTable->GetByObjectKey(7, parent);
  ASSERT_FALSE(row->IsEmpty());
  EXPECT_EQ(row->Current().buildKey.Value(), 0);
  // Lets go of the row set on the parent's record before the clear writes to that record.
  row.reset();

  // Cleared again: the mapping's settings leave the parent, a link of another kind keeps its slot.
  EXPECT_TRUE(parentTable->ClearSourceMapping(7, parent));
  EXPECT_THAT(Rows("SELECT st_build_key, st_update_key, st_gen_spec, st_where FROM kv_stage_tab"),
              ElementsAre("NULL|NULL|NULL|NULL"));
  // The rows themselves stay and only the mapping's columns in them turn NULL. The text "old" from
  // before the apply does not come back.
  EXPECT_THAT(Rows("SELECT ta_type, ta_text_1, ta_text_2, ta_text_6, ta_text_10 FROM kv_table_attributes "
                   "WHERE ta_type IN ('P', 'A', 'C') ORDER BY ta_type"),
              ElementsAre("A|NULL|NULL|NULL|NULL", "C|NULL|NULL|NULL|NULL", "P|NULL|kept|NULL|NULL"));
  // Links of kinds 1 and 2 go wherever they came from: slot 3 with key 9 is emptied too, although
  // the mapping never set it.
  EXPECT_THAT(Rows(links), ElementsAre("4|44|NULL|NULL|NULL|NULL|NULL|NULL|NULL"));
  // A parent without table settings ('P') stops after its table record; its other rows stay.
  const int bare = AddStageTable("Bare", "stage_bare");
  Seed().AddTableAttributes(bare, "A", {{"ta_text_1", std::string("auto")}});
  EXPECT_FALSE(parentTable->ClearSourceMapping(7, bare));
  // A new stage table starts with a generated st_gen_spec, so the NULL here shows that the table
  // record was cleared before the call gave up and returned false.
  EXPECT_THAT(Rows("SELECT st_build_key, st_gen_spec FROM kv_stage_tab WHERE st_obj_key = " + std::to_string(bare)),
              ElementsAre("NULL|NULL"));
  EXPECT_THAT(Rows("SELECT ta_text_1 FROM kv_table_attributes WHERE ta_type = 'A' AND ta_obj_key = " +
                   std::to_string(bare)),
              ElementsAre("auto"));
  // Applying must also work on the emptied rows a clear leaves behind.
  EXPECT_TRUE(parentTable->ApplySourceMapping(7, parent, key));

  // Stored in a version, restored under a new key for a parent with some columns of the same names.
  Factory().CreateSourceMappingTabVTable(nullptr)->CopyToVersion(3, parent);
  // Each of the four mapping tables is stored by its own call. All of them take the parent's key,
  // although the settings rows carry just the mapping's key.
  Factory().CreateSourceMappingColVTable(nullptr)->CopyToVersion(3, parent);
  Factory().CreateSourceMappingAttVTable(nullptr)->CopyToVersion(3, parent);
  Factory().CreateSourceMappingXatVTable(nullptr)->CopyToVersion(3, parent);
  EXPECT_THAT(Rows("SELECT smt_version_no, smt_source_mapping_key, smt_table_name FROM kv_source_mapping_tab_v"),
              ElementsAre("3|" + std::to_string(key) + "|Sales_src"));
  EXPECT_EQ(Count("kv_source_mapping_col_v"), 3);
  EXPECT_THAT(Rows("SELECT sma_version_no, sma_update_template_key FROM kv_source_mapping_att_v"),
              ElementsAre("3|101"));
  EXPECT_THAT(Rows("SELECT smx_version_no, smx_custom_gen_spec FROM kv_source_mapping_xat_v"), ElementsAre("3|cgs"));
  auto versions = Factory().CreateSourceMappingTabVTable(nullptr)->GetByVersionAndParentObjectKey(3, parent);
  ASSERT_FALSE(versions->IsEmpty());
  EXPECT_EQ(versions->Current().versionNo.Value(), 3);
  EXPECT_EQ(Rdbms::ToWString(versions->Current().tableName), L"Sales_src");
  versions.reset();

  // Rows is called for its effect alone here. It gives version 3 the names of the parent's columns
  // beside their keys: a stored mapping column knows its parent column by key, while the restore
  // pairs columns by name.
  Rows(
      "INSERT INTO kv_stage_col_v (sc_version_no, sc_obj_key, sc_col_key, sc_col_name) "
      "SELECT 3, sc_obj_key, sc_col_key, sc_col_name FROM kv_stage_col");
  const int copy = AddStageTable("Sales copy", "stage_sales_copy");
  // The new parent has "name" in capitals, its columns in another order and no "amount", so
  // neither case nor position may decide which columns belong together.
  const int copyName = AddStageColumn(copy, "NAME", 1, "", "", "", "");
  const int copyId = AddStageColumn(copy, "id", 2, "", "", "", "");
  // The name and short name come from the arguments, the rest of the header from version 3 of the
  // old mapping. The new key returned here is what the next three restores file their rows under,
  // so this call has to come first.
  const int restored = tab->RestoreFromVersion(copy, L"Sales_src", L"ss2", key, 3);
  ASSERT_GT(restored, 0);
  EXPECT_NE(restored, key);
  columns->RestoreFromVersion(7, 7, copy, restored, key, 3);
  Factory().CreateSourceMappingAttTable(nullptr)->RestoreFromVersion(restored, key, 3);
  Factory().CreateSourceMappingXatTable(nullptr)->RestoreFromVersion(restored, key, 3);
  EXPECT_THAT(Rows("SELECT smt_parent_obj_key, smt_short_name, smt_description FROM kv_source_mapping_tab "
                   "WHERE smt_source_mapping_key = " +
                   std::to_string(restored)),
              ElementsAre(std::to_string(copy) + "|ss2|the source's"));
  // Three columns were stored and two come back, since "amount" has no counterpart. "NAME" was
  // added before "id" and has the lower key, hence its place in front.
  EXPECT_THAT(
      Rows("SELECT smc_parent_col_key, smc_src_table FROM kv_source_mapping_col WHERE smc_source_mapping_key = " +
           std::to_string(restored) + " ORDER BY smc_parent_col_key"),
      ElementsAre(std::to_string(copyName) + "|", std::to_string(copyId) + "|src"));
  EXPECT_THAT(Rows("SELECT sma_update_template_key FROM kv_source_mapping_att WHERE sma_source_mapping_key = " +
                   std::to_string(restored)),
              ElementsAre("101"));

  // Deleting the first parent's mappings leaves the restored one.
  Factory().CreateSourceMappingEntityJoin(nullptr)->DeleteByParentObjectKey(parent);
  // Each text is a table with the start of a condition, completed by the old key. The settings and
  // column tables are checked one by one because a delete of the header alone would leave their
  // rows behind.
  for (const char* rows : {"kv_source_mapping_tab WHERE smt_source_mapping_key = ",
                           "kv_source_mapping_col WHERE smc_source_mapping_key = ",
                           "kv_source_mapping_att WHERE sma_source_mapping_key = ",
                           "kv_source_mapping_xat WHERE smx_source_mapping_key = "}) {
    EXPECT_EQ(Count(std::string(rows) + std::to_string(key)), 0) << rows;
  }
  // What remains is the restored mapping with its two columns.
  EXPECT_EQ(Count("kv_source_mapping_tab"), 1);
  EXPECT_EQ(Count("kv_source_mapping_col"), 2);
}

}  // namespace
}  // namespace Kelvarin::Dao
