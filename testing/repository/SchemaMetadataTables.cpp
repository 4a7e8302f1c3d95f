// Metadata tables:
//   kv_obj_object, kv_obj_type, kv_dbc_connect, kv_dbc_target, kv_load_tab, kv_load_col, kv_load_act,
//   kv_user_adm, kv_table_attributes(_v), kv_object_attributes, kv_ui_config, kv_meta_names,
//   kv_ext_prop_def, kv_ext_prop_scope, kv_ext_prop_def_scope, kv_ext_prop_value,
//   dw_parameter and kv_dbc_connect_v (the connections' versions).

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// Shared by kv_dbc_connect and its version twin, so a column added here appears in both. The twin
// puts dc_version_no in front and clears the key mark of dc_obj_key: connection 5 can then have
// one row for version 1 and another for version 2, which a key on dc_obj_key would reject.
Columns ConnectionColumns() {
  // The parts give 23, 16 and 3 columns, 42 in all, and 43 in the version twin. The user and
  // password columns are plain text like the rest; nothing at this level transforms what is stored
  // in them.
  return Join({
      {Key("dc_obj_key"), Text("dc_name", 64), Flag("dc_type"), Text("dc_method", 64), Text("dc_host_id", 64),
       Text("dc_dblink_id", 1024), Text("dc_database_id", 1024), Text("dc_odbc_source", 64),
       Text("dc_extract_userid", 1024), Text("dc_extract_pwd", 1024), Text("dc_admin_userid", 1024),
       Text("dc_admin_pwd", 1024), Text("dc_work_dir", 256), Text("dc_database_home", 256),
       Text("dc_pre_login_act", 64), Text("dc_login_prompt", 64), Text("dc_password_prompt", 64),
       Text("dc_post_login_act", 64), Text("dc_command_prompt", 64), LongText("dc_telnet_attributes"),
       LongText("dc_attributes"), LongText("dc_connect_string"), LongText("dc_server")},
      Numbered("dc_doc_", 1, 16, LongText),
      {Int("dc_wizard_set_key"), Int("dc_db_type_ind"), LongText("dc_authentication")},
  });
}

// The columns that point to connections, scripts and procedures are plain integers, with nothing
// here that ties them to the other tables, so a key without a matching row is not caught by this
// definition. Seeds can also set columns by name through otherColumns, and those names are checked
// against the table, so renaming a column here breaks a seed that uses the old name.
Columns LoadTableColumns() {
  // As in the join objects, the documentation texts are split, here around five columns: lt_doc_1
  // to lt_doc_8 are columns 53 to 60, lt_attributes to lt_from_clause are 61 to 65, and lt_doc_9
  // to lt_doc_16 are 66 to 73. The last eight columns bring the total to 81.
  return Join({
      {Key("lt_obj_key"), Text("lt_table_name", 64), Text("lt_short_name", 22), Text("lt_schema", 64),
       LongText("lt_description"), Flag("lt_active"), Stamp("lt_created"), Stamp("lt_updated"),
       Text("lt_tablespace", 64), Int("lt_initial_kb"), Int("lt_next_kb"), Int("lt_min_extents"),
       Int("lt_max_extents"), Int("lt_pct_increase"), Flag("lt_type"), Int("lt_connect_key"), Int("lt_script_key"),
       Text("lt_source_schema", 64), LongText("lt_source_table"), LongText("lt_source_columns"),
       LongText("lt_from_table"), LongText("lt_view_table"), LongText("lt_view_columns"),
       LongText("lt_where_clause"), Text("lt_view_name", 64), LongText("lt_view_where"),
       LongText("lt_load_statement"), Text("lt_author", 64), Flag("lt_pre_action"), LongText("lt_pre_sql"),
       Stamp("lt_dbcreated_dt"), Stamp("lt_dbmodified_dt"), LongText("lt_post_fix"), Int("lt_file_wait"),
       Flag("lt_wait_action"), Text("lt_file_name", 256), Text("lt_file_path", 1024),
       Text("lt_file_name_rename", 256), Text("lt_file_path_rename", 1024), Text("lt_trig_name", 256),
       Text("lt_trig_path", 1024), Text("lt_trig_name_rename", 256), Text("lt_trig_path_rename", 1024),
       Text("lt_trig_delimiter", 10), Text("lt_trig_prefix", 64), Text("lt_file_delimiter", 10),
       Flag("lt_file_header_line"), Flag("lt_file_parsed"), Int("lt_procedure_key"), Flag("lt_transform_ind"),
       Flag("lt_non_mandatory_ind"), Flag("lt_missing_col_act")},
      Numbered("lt_doc_", 1, 8, LongText),
      {LongText("lt_attributes"), Int("lt_pct_free"), Flag("lt_buffer_pool_ind"), LongText("lt_load_options"),
       LongText("lt_from_clause")},
      Numbered("lt_doc_", 9, 16, LongText),
      {Flag("lt_primary_index_unique"), Text("lt_comments", 256), Flag("lt_multiset_ind"), Flag("lt_fallback_ind"),
       Text("lt_data_block_size", 24), Text("lt_tablespace2", 64), Text("lt_indexspace", 64),
       Int("lt_script_connect_key")},
  });
}

// Rows of one load table share lc_obj_key, and lc_order gives their load order. lc_col_key is
// numbered over the whole table, so its values need not be consecutive within one load table and
// should not be used as a position.
Columns LoadColumnColumns() {
  // Source table and source column are 4000 wide here, against 64 in the export and join column
  // tables, so a text that fits here may exceed the declared width there. SQLite itself does not
  // enforce a VARCHAR width.
  return Join({
      {Int("lc_obj_key"), Key("lc_col_key"), Text("lc_col_name", 64), Text("lc_display_name", 256),
       Text("lc_data_type", 256), Flag("lc_nulls_flag"), Flag("lc_numeric_flag"), Flag("lc_additive_flag"),
       Flag("lc_attribute_flag"), Text("lc_format", 64), LongText("lc_src_table"), LongText("lc_src_column"),
       LongText("lc_src_strategy"), Int("lc_order"), LongText("lc_attributes"), Flag("lc_transform_type"),
       LongText("lc_transform_model"), LongText("lc_transform_code")},
      Numbered("lc_doc_", 1, 16, LongText),
      {Flag("lc_primary_index_ind"), Text("lc_default_value", 1024), Flag("lc_case_flag"), Text("lc_title", 64),
       Flag("lc_compress_flag"), LongText("lc_compress_value"), Text("lc_comments", 256), Flag("lc_update_flag"),
       Text("lc_display_type", 64), Flag("lc_ind_1")},
  });
}

// No column is marked as key, because an object may have several rows told apart by ta_type. For
// the version twin, Versioned therefore has no key mark to clear and just adds ta_version_no in
// front.
Columns TableAttributeColumns() {
  // Three runs of twelve after the two leading columns make 38: ta_text_1 is the 3rd, ta_ind_1 the
  // 15th and ta_val_1 the 27th.
  return Join({
      {Int("ta_obj_key"), Flag("ta_type")},
      Numbered("ta_text_", 1, 12, LongText),
      Numbered("ta_ind_", 1, 12, Flag),
      Numbered("ta_val_", 1, 12, Int),
  });
}

}  // namespace

// Key columns such as oo_obj_key let SQLite draw the next number when NULL is inserted. Tables
// without one, such as kv_load_act or kv_ext_prop_value, get no number of their own, so the caller
// has to supply the values that identify a row.
std::vector<TableDefinition> MetadataTables() {
  // Numbered takes a plain function with one name argument. Text also needs a width, so la_param
  // passes a lambda that fixes it at 4002; the lambda must capture nothing, or it would not
  // convert to the function pointer. The prefix has no trailing underscore, so the names run from
  // la_param1 to la_param9. The braces around the lone la_connect_key make it a list, as Join
  // accepts lists and not single columns.
  return {
      {"kv_obj_object",
       {Key("oo_obj_key"), Text("oo_name", 64), Int("oo_type_key"), Int("oo_group_key"), Int("oo_project_key"),
        Text("oo_schema", 64), Flag("oo_active"), Int("oo_target_key")},
       {{"oo_name"}}},
      {"kv_obj_type",
       {Key("ot_type_key"), Flag("ot_short_code"), Text("ot_description", 64), Flag("ot_class"),
        Text("ot_pre_fix", 12), Text("ot_post_fix", 12), Text("ot_tablespace", 64), Text("ot_index_tablespace", 64),
        Int("ot_like_obj"), Int("ot_sub_type"), Int("ot_position"), Flag("ot_end_user_visible"),
        Text("ot_flags", 64), LongText("ot_index_options"), LongText("ot_storage_otions"), LongText("ot_options")}},
      {"kv_dbc_connect", ConnectionColumns()},
      {"kv_dbc_connect_v", Versioned("dc_version_no", ConnectionColumns())},
      {"kv_dbc_target",
       {Key("dt_target_key"), Text("dt_name", 64), Int("dt_connect_key"), Text("dt_database", 1024),
        Text("dt_schema", 1024), Text("dt_work_url", 1024), Text("dt_work_dir", 1024), LongText("dt_tgt_attributes")},
       {{"dt_connect_key"}}},
      {"kv_load_tab", LoadTableColumns()},
      {"kv_load_col", LoadColumnColumns(), {{"lc_obj_key", "lc_order"}}},
      // The file actions of a load table, in action-number order.
      {"kv_load_act",
       Join({{Int("la_obj_key"), Int("la_act_number"), Text("la_type", 3), Text("la_program", 4002)},
             Numbered("la_param", 1, 9, [](std::string name) { return Text(std::move(name), 4002); }),
             {Int("la_connect_key")}}),
       {{"la_obj_key", "la_act_number"}}},
      {"kv_user_adm",
       {Key("ua_user_key"), Text("ua_name", 64), Text("ua_initials", 4), Text("ua_settings", 256),
        Text("ua_version", 64), Stamp("ua_last_login")}},
      {"kv_table_attributes", TableAttributeColumns(), {{"ta_obj_key", "ta_type"}}},
      {"kv_table_attributes_v", Versioned("ta_version_no", TableAttributeColumns()), {{"ta_obj_key"}}},
      {"kv_object_attributes",
       {Int("oat_obj_key"), Text("oat_att_type", 64), Document("oat_att_values_json")},
       {{"oat_obj_key"}}},
      {"kv_ui_config",
       {Key("uc_key"), Text("uc_name", 64), Text("uc_type", 64), Text("uc_description", 256),
        Document("uc_config_json")}},
      {"kv_meta_names",
       {Text("mn_object", 64), Flag("mn_default"), Text("mn_prefix", 64), Text("mn_postfix", 64),
        Text("mn_name", 256)}},
      {"kv_ext_prop_def",
       {Key("epd_key"), Text("epd_variable_name", 64), Text("epd_display_name", 64), LongText("epd_desc"),
        Flag("epd_mask"), Int("epd_order")}},
      // A scope sets one of its three types; the callers choose the ids.
      {"kv_ext_prop_scope", {Int("eps_id"), Flag("eps_con_type"), Int("eps_obj_type"), Int("eps_db_type")}},
      {"kv_ext_prop_def_scope", {Int("epds_def_key"), Int("epds_scope_id")}, {{"epds_def_key"}}},
      {"kv_ext_prop_value", {Int("epv_obj_key"), Int("epv_def_key"), LongText("epv_value")}, {{"epv_obj_key"}}},
      {"dw_parameter",
       {Text("dw_parameter_name", 256), LongText("dw_parameter_value"), Text("dw_parameter_comments", 256),
        Flag("dw_parameter_type")},
       {{"dw_parameter_name"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
