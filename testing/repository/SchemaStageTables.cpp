// Stage tables and views:
//   kv_stage_tab (one row per stage table), kv_stage_col (its columns) with its version copy
//   kv_stage_col_v, kv_view_tab (one row per
//   view) and kv_view_repl (the view's replications).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {
namespace {

// Serves kv_stage_col and kv_stage_col_v, so the copy differs only by its version number. The
// layout is close to the generic ColumnRecordColumns but cannot be swapped for it: sc_src_table
// and sc_src_column are Text of 64 here and LongText there, and sc_business_key_ind and
// sc_col_type exist only here.
Columns StageColColumns() {
  // The order is 21 columns, then sc_doc_1 to sc_doc_16 as columns 22 to 37, then 12 more, 49 in
  // all; the version copy has 50. A column put in before the doc columns shifts everything after
  // it for code that reads by position. sc_obj_key is an Int because it repeats for each column of
  // a stage table, while sc_col_key is the Key of the row, and sc_order gives the place of a
  // column within its table.
  return Join({
      {Int("sc_obj_key"),
       Key("sc_col_key"),
       Text("sc_col_name", 64),
       Text("sc_display_name", 256),
       Text("sc_data_type", 256),
       Flag("sc_nulls_flag"),
       Flag("sc_numeric_flag"),
       Flag("sc_additive_flag"),
       Flag("sc_attribute_flag"),
       Text("sc_format", 64),
       Text("sc_src_table", 64),
       Text("sc_src_column", 64),
       LongText("sc_src_strategy"),
       Int("sc_order"),
       Flag("sc_key_type"),
       Flag("sc_join_flag"),
       Flag("sc_business_key_ind"),
       LongText("sc_attributes"),
       Flag("sc_transform_type"),
       LongText("sc_transform_model"),
       LongText("sc_transform_code")},
      Numbered("sc_doc_", 1, 16, LongText),
      {Flag("sc_primary_index_ind"), Text("sc_default_value", 1024), Flag("sc_case_flag"), Text("sc_title", 64),
       Flag("sc_compress_flag"), LongText("sc_compress_value"), Text("sc_comments", 256), Text("sc_col_type", 64),
       Flag("sc_update_flag"), Text("sc_display_type", 64), Text("sc_pre_join_source", 64), Flag("sc_ind_1")},
  });
}

}  // namespace

// Lists the stage and view tables, but the columns of views are not among them: kv_view_col comes
// from ObjectTables, built on the generic column record. A change to how views are stored may
// therefore need edits in both places. kv_stage_tab and kv_view_tab name no column groups, while
// the column and replication tables are grouped by the object key they belong to.
std::vector<TableDefinition> StageTables() {
  // kv_stage_tab cuts its doc columns in two: 23 columns, st_doc_1 to st_doc_8 at 24 to 31, then
  // st_attributes, st_pct_free and st_buffer_pool_ind at 32 to 34, and st_doc_9 to st_doc_16 at 35
  // to 42. Joining the two runs would move those three columns. kv_view_tab keeps its sixteen in
  // one run. It also has both vt_view_where and vt_where, two separate columns, so a query must
  // pick the right one. In kv_view_repl the view's key is an Int and vr_repl_key is the Key, which
  // lets one view have several replications.
  return {
      {"kv_stage_tab",
       Join({
           {Key("st_obj_key"),          Text("st_table_name", 64), Text("st_short_name", 22), Text("st_schema", 64),
            LongText("st_description"), Flag("st_active"),         Flag("st_type_ind"),       Stamp("st_created"),
            Stamp("st_updated"),        Text("st_tablespace", 64), Int("st_initial_kb"),      Int("st_next_kb"),
            Int("st_min_extents"),      Int("st_max_extents"),     Int("st_pct_increase"),    Int("st_build_key"),
            Int("st_update_key"),       Text("st_author", 64),     Stamp("st_dbcreated_dt"),  Stamp("st_dbmodified_dt"),
            LongText("st_post_fix"),    LongText("st_gen_spec"),   LongText("st_where")},
           Numbered("st_doc_", 1, 8, LongText),
           {LongText("st_attributes"), Int("st_pct_free"), Flag("st_buffer_pool_ind")},
           Numbered("st_doc_", 9, 16, LongText),
           {Flag("st_primary_index_unique"), Text("st_comments", 256), Flag("st_multiset_ind"), Flag("st_fallback_ind"),
            Text("st_data_block_size", 24), Text("st_tablespace2", 64), Text("st_indexspace", 64)},
       })},
      {"kv_stage_col", StageColColumns(), {{"sc_obj_key", "sc_order"}}},
      {"kv_stage_col_v", Versioned("sc_version_no", StageColColumns()), {{"sc_obj_key"}}},
      {"kv_view_tab", Join({
                          {Key("vt_obj_key"),
                           Text("vt_table_name", 64),
                           Text("vt_display_name", 256),
                           Text("vt_short_name", 22),
                           Text("vt_mnemonic", 4),
                           Text("vt_schema", 64),
                           LongText("vt_description"),
                           Flag("vt_active"),
                           Stamp("vt_created"),
                           Stamp("vt_updated"),
                           Text("vt_tablespace", 64),
                           Int("vt_initial_kb"),
                           Int("vt_next_kb"),
                           Int("vt_min_extents"),
                           Int("vt_max_extents"),
                           Int("vt_pct_increase"),
                           Int("vt_build_key"),
                           Int("vt_update_key"),
                           Text("vt_author", 64),
                           LongText("vt_view_where"),
                           Flag("vt_type_ind"),
                           Stamp("vt_dbcreated_dt"),
                           Stamp("vt_dbmodified_dt"),
                           LongText("vt_post_fix"),
                           Int("vt_get_key"),
                           Text("vt_artificial_seq", 64),
                           LongText("vt_gen_spec"),
                           LongText("vt_where"),
                           LongText("vt_attributes"),
                           Int("vt_pct_free"),
                           Flag("vt_buffer_pool_ind")},
                          Numbered("vt_doc_", 1, 16, LongText),
                          {Flag("vt_primary_index_unique"), Text("vt_comments", 256), Text("vt_lock_mode", 24),
                           Text("vt_indexspace", 64)},
                      })},
      {"kv_view_repl",
       {Int("vr_obj_key"), Key("vr_repl_key"), Text("vr_view_name", 256), Int("vr_target_key"), Text("vr_schema", 64),
        Text("vr_database", 64), LongText("vr_description"), Flag("vr_active"), Int("vr_order"), Stamp("vr_created"),
        Stamp("vr_updated"), Stamp("vr_dbcreated_dt"), Stamp("vr_dbmodified_dt"), LongText("vr_view_where"),
        Flag("vr_type_ind"), LongText("vr_attributes"), Text("vr_lock_mode", 24)},
       {{"vr_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
