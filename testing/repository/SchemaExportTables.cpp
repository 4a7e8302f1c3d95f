// Export tables:
//   kv_export_tab (one row per export) and kv_export_col (its columns), in the shape of the
//   other object families.

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

// The function name has to match its PART entry in KV_REPOSITORY_SCHEMA_PARTS, which declares it;
// renamed here alone, the declared function would have no definition. In kv_export_tab the
// export's object key is the table's key, so there is one row per export. In kv_export_col the key
// is ec_col_key, numbered across the whole table, while ec_obj_key is a plain integer that repeats
// for each column of an export: an export with three columns has three rows with one ec_obj_key
// and three different ec_col_key values.
std::vector<TableDefinition> ExportTables() {
  // Join is needed because Numbered returns a whole list, which cannot stand inside a braced list
  // of single columns. The parts keep their order, so in kv_export_col the 18 columns up to
  // ec_transform_code come first, ec_doc_1 to ec_doc_16 take places 19 to 34, and
  // ec_primary_index_ind is the 35th. Moving a part shifts the places of the columns after it,
  // which matters to SQL that relies on position instead of names.
  return {
      {"kv_export_tab",
       Join({
           {Key("et_obj_key"), Text("et_table_name", 64), Text("et_short_name", 22), Text("et_schema", 64),
            LongText("et_description"), Flag("et_active"), Text("et_type", 64), Stamp("et_created"),
            Stamp("et_updated"), Text("et_tablespace", 64), Int("et_initial_kb"), Int("et_next_kb"),
            Int("et_min_extents"), Int("et_max_extents"), Int("et_pct_increase"), Int("et_connect_key"),
            Int("et_script_key"), Text("et_source_schema", 64), LongText("et_source_table"),
            LongText("et_source_columns"), LongText("et_from_table"), LongText("et_view_table"),
            LongText("et_view_columns"), LongText("et_where_clause"), Text("et_view_name", 64),
            LongText("et_view_where"), LongText("et_export_statement"), Text("et_author", 64),
            Flag("et_pre_action"), LongText("et_pre_sql"), Stamp("et_dbcreated_dt"), Stamp("et_dbmodified_dt"),
            LongText("et_post_fix"), Text("et_file_name", 256), Text("et_file_path", 1024),
            Text("et_trig_name", 256), Text("et_trig_path", 1024), Text("et_trig_delimiter", 10),
            LongText("et_export_options"), Text("et_export_format", 64), Text("et_export_routine", 64),
            Text("et_trig_param_1", 256), Text("et_trig_param_2", 256), Text("et_trig_param_3", 256),
            Flag("et_compress_ind"), Text("et_compress_name", 256), Text("et_compress_path", 1024),
            Text("et_compress_param", 256), Text("et_file_delimiter", 10), Flag("et_header_row_ind"),
            Text("et_enclosed_by", 10), Int("et_procedure_key"), Flag("et_transform_ind"),
            Flag("et_non_mandatory_ind"), Flag("et_missing_col_act")},
           Numbered("et_doc_", 1, 16, LongText),
           {LongText("et_attributes"), Int("et_pct_free"), Flag("et_buffer_pool_ind"),
            Flag("et_primary_index_unique"), Text("et_comments", 256), Text("et_indexspace", 64)},
       })},
      {"kv_export_col",
       Join({
           {Int("ec_obj_key"), Key("ec_col_key"), Text("ec_col_name", 64), Text("ec_display_name", 256),
            Text("ec_data_type", 256), Flag("ec_nulls_flag"), Flag("ec_numeric_flag"), Flag("ec_additive_flag"),
            Flag("ec_attribute_flag"), Text("ec_format", 64), Text("ec_src_table", 64), Text("ec_src_column", 64),
            LongText("ec_src_strategy"), Int("ec_order"), LongText("ec_attributes"), Flag("ec_transform_type"),
            LongText("ec_transform_model"), LongText("ec_transform_code")},
           Numbered("ec_doc_", 1, 16, LongText),
           {Flag("ec_primary_index_ind"), Text("ec_default_value", 1024), Flag("ec_case_flag"), Text("ec_title", 64),
            Flag("ec_compress_flag"), LongText("ec_compress_value"), Text("ec_comments", 256), Text("ec_col_type", 64),
            Flag("ec_update_flag"), Text("ec_display_type", 64), Text("ec_pre_join_source", 64), Flag("ec_ind_1")},
       }),
       {{"ec_obj_key", "ec_order"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
