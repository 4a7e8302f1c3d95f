// Source mappings:
//   kv_source_mapping_tab, kv_source_mapping_col (the source settings of each parent column under a
//   mapping), kv_source_mapping_att and kv_source_mapping_xat, and the version copy of each (the
//   version number in front).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {
namespace {

// Gives one row per mapping, with the object it loads in smt_parent_obj_key. That key is an Int,
// so several mappings can share one parent. smt_where is a bounded Text of 12000, while
// smt_gen_spec is a LongText.
Columns SourceMappingTabColumns() {
  return Join({
      {Key("smt_source_mapping_key"), Int("smt_parent_obj_key"), Text("smt_table_name", 64), Text("smt_short_name", 22),
       LongText("smt_description"), Int("smt_build_key"), Int("smt_update_key"), LongText("smt_gen_spec"),
       Text("smt_where", 12000), LongText("smt_attributes")},
      Numbered("smt_doc_", 1, 16, LongText),
  });
}

// No column here is a Key: a row is found by its mapping and parent column together, since a
// parent column can appear under several mappings and a mapping covers many columns.
Columns SourceMappingColColumns() {
  return Join({
      {Int("smc_source_mapping_key"), Int("smc_parent_col_key"), Text("smc_src_table", 64), Text("smc_src_column", 64),
       Flag("smc_transform_type"), LongText("smc_transform_model"), LongText("smc_transform_code"),
       Flag("smc_join_flag"), LongText("smc_src_strategy"), Text("smc_pre_join_source", 64),
       LongText("smc_attributes")},
      Numbered("smc_doc_", 1, 16, LongText),
  });
}

// Keyed by the mapping key alone, so it extends the kv_source_mapping_tab row with the same key.
// The extend columns continue smt_gen_spec and smt_where, which are held in that table.
Columns SourceMappingAttColumns() {
  return Join({
      {Key("sma_source_mapping_key"), LongText("sma_gen_spec_extend_1"), LongText("sma_gen_spec_extend_2"),
       LongText("sma_where_extend_1"), LongText("sma_where_extend_2"), LongText("sma_build_parameter")},
      Numbered("sma_autoadd_", 1, 5, LongText),
      {LongText("sma_autoadd_proc"), Int("sma_update_template_key"), Int("sma_custom_template_key")},
  });
}

// Unlike the att table, this one holds the base custom text as well as its two extensions, for
// both the gen spec and the where clause.
Columns SourceMappingXatColumns() {
  return {Key("smx_source_mapping_key"),
          LongText("smx_custom_gen_spec"),
          LongText("smx_custom_gen_spec_extend_1"),
          LongText("smx_custom_gen_spec_extend_2"),
          LongText("smx_custom_where"),
          LongText("smx_custom_where_extend_1"),
          LongText("smx_custom_where_extend_2")};
}

}  // namespace

// Each column function is called twice, for the current table and for its version copy, so a
// change to one reaches both. The column groups are written separately and may differ:
// kv_source_mapping_col pairs mapping and parent column, while its copy lists the mapping key
// alone.
std::vector<TableDefinition> SourceMappingTables() {
  return {
      {"kv_source_mapping_tab", SourceMappingTabColumns(), {{"smt_parent_obj_key"}}},
      {"kv_source_mapping_col", SourceMappingColColumns(), {{"smc_source_mapping_key", "smc_parent_col_key"}}},
      {"kv_source_mapping_att", SourceMappingAttColumns()},
      {"kv_source_mapping_xat", SourceMappingXatColumns()},
      {"kv_source_mapping_tab_v", Versioned("smt_version_no", SourceMappingTabColumns()), {{"smt_parent_obj_key"}}},
      {"kv_source_mapping_col_v", Versioned("smc_version_no", SourceMappingColColumns()), {{"smc_source_mapping_key"}}},
      {"kv_source_mapping_att_v", Versioned("sma_version_no", SourceMappingAttColumns())},
      {"kv_source_mapping_xat_v", Versioned("smx_version_no", SourceMappingXatColumns())},
  };
}

}  // namespace Kelvarin::Testing::Repository
