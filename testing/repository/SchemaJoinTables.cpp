// Join objects and table joins:
//   kv_join_tab (one row per join object), kv_join_col (its columns) and kv_table_joins (one row
//   per column pair of a join between a parent and a child object).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// One row per join object, with jt_obj_key as the table's key. An insert that leaves it NULL gets
// this table's next number, not one drawn from kv_obj_object, so a row meant to belong to an
// object has to be given that object's key.
Columns JoinObjectColumns() {
  // The documentation texts come in two runs with three other columns between them: jt_doc_8 is
  // the 32nd column, jt_attributes to jt_buffer_pool_ind are 33 to 35, and jt_doc_9 is the 36th.
  // Merging the two Numbered calls would keep the names but change the column order.
  return Join({
      {Key("jt_obj_key"), Text("jt_table_name", 64), Text("jt_display_name", 256), Text("jt_short_name", 22),
       Text("jt_mnemonic", 4), Text("jt_schema", 64), LongText("jt_description"), Flag("jt_active"),
       Stamp("jt_created"), Stamp("jt_updated"), Text("jt_tablespace", 64), Int("jt_initial_kb"), Int("jt_next_kb"),
       Int("jt_min_extents"), Int("jt_max_extents"), Int("jt_pct_increase"), Int("jt_build_key"),
       Int("jt_update_key"), Text("jt_author", 64), Flag("jt_type_ind"), Stamp("jt_dbcreated_dt"),
       Stamp("jt_dbmodified_dt"), LongText("jt_post_fix"), LongText("jt_gen_spec")},
      Numbered("jt_doc_", 1, 8, LongText),
      {LongText("jt_attributes"), Int("jt_pct_free"), Flag("jt_buffer_pool_ind")},
      Numbered("jt_doc_", 9, 16, LongText),
      {LongText("jt_where"), Flag("jt_primary_index_unique"), Text("jt_comments", 256), Text("jt_indexspace", 64)},
  });
}

// The key is jc_col_key, so a column row is identified without its join object; jc_obj_key is
// plain because it repeats for each column of the same object.
Columns JoinColumnColumns() {
  // Two separate numbers deal with order: jc_order is the one paired with jc_obj_key in the
  // table's column list below, while jc_order_by is an independent value.
  return Join({
      {Int("jc_obj_key"), Key("jc_col_key"), Text("jc_col_name", 64), Text("jc_display_name", 256),
       Text("jc_data_type", 256), Flag("jc_nulls_flag"), Flag("jc_numeric_flag"), Flag("jc_additive_flag"),
       Flag("jc_attribute_flag"), Flag("jc_join_flag"), Flag("jc_eul_flag"), Text("jc_format", 64),
       Text("jc_src_table", 64), Text("jc_src_column", 64), LongText("jc_src_strategy"), Int("jc_order"),
       Text("jc_col_type", 64), Flag("jc_key_type"), Text("jc_default_value", 1024), Flag("jc_business_key_ind"),
       Flag("jc_artificial_key_ind"), LongText("jc_attributes"), Flag("jc_transform_type"),
       LongText("jc_transform_model"), LongText("jc_transform_code")},
      Numbered("jc_doc_", 1, 16, LongText),
      {Flag("jc_sum_flag"), Flag("jc_count_flag"), Flag("jc_group_flag"), Int("jc_order_by"),
       Flag("jc_primary_index_ind"), Flag("jc_case_flag"), Text("jc_title", 64), Flag("jc_compress_flag"),
       LongText("jc_compress_value"), Text("jc_comments", 256), Flag("jc_update_flag"), Text("jc_display_type", 64),
       Text("jc_pre_join_source", 64), Flag("jc_ind_1")},
  });
}

}  // namespace

// In kv_table_joins the key belongs to the column pair, not to the join as a whole: a join over
// two column pairs takes two rows with two tj_join_key values. Parent and child keys are listed
// separately, since a row can be looked up from either side.
std::vector<TableDefinition> JoinTables() {
  return {
      {"kv_join_tab", JoinObjectColumns()},
      {"kv_join_col", JoinColumnColumns(), {{"jc_obj_key", "jc_order"}}},
      {"kv_table_joins",
       {Key("tj_join_key"), Int("tj_parent_obj_key"), Int("tj_parent_obj_type"), Int("tj_parent_col_key"),
        Int("tj_child_obj_key"), Int("tj_child_obj_type"), Int("tj_child_col_key"), Int("tj_join_type"),
        Int("tj_part"), Int("tj_max_part"), Int("tj_priority"), Text("tj_parent_table", 64),
        Text("tj_parent_column", 64), Text("tj_child_table", 64), Text("tj_child_column", 64),
        Text("tj_options", 64)},
       {{"tj_parent_obj_key"}, {"tj_child_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
