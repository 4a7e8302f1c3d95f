// OLAP and cube tables:
//   kv_cube_tab          one row per cube
//   kv_olap_mgp          measure groups of OLAP cubes; kv_olap_mgp_mea their measures
//   kv_olap_cube         OLAP cubes (the columns the queries read)
//   kv_olap_dim          OLAP dimensions (the columns the queries read)
//   kv_olap_dim_att      attributes of OLAP dimensions; kv_olap_dim_att_src their source columns
//                        (the columns the queries read)
//   kv_olap_dim_hie      hierarchies of OLAP dimensions
//   kv_olap_cube_dim     dimensions of OLAP cubes; kv_olap_cube_act their actions
//   kv_olap_db, kv_cube_db  OLAP and cube databases
//   kv_cube_dim          dimensions of cubes; kv_cube_hie their hierarchies

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// kv_olap_db and kv_cube_db, by their column prefix.
Columns DatabaseColumns(const std::string& p) {
  // The prefix carries its own trailing underscore, unlike the prefix LineColumns takes, so "odb_"
  // gives odb_db_key, odb_db_name and odb_doc_1 to odb_doc_8, and "cdb_" gives cdb_db_key and so
  // on. A prefix passed without the underscore would run into the name, as in odbdb_key, and
  // queries using the real name would no longer find the column. kv_olap_db and kv_cube_db both
  // take their whole layout from here, so a column added, retyped or moved changes both tables at
  // once. A column that only one of them needs has to be joined on where that table is listed.
  // These two tables stop at eight doc columns, not sixteen.
  return Join({
      {Key(p + "db_key"), LongText(p + "db_name"), LongText(p + "description"), Stamp(p + "created"),
       Stamp(p + "updated"), Flag(p + "status"), LongText(p + "attributes"), LongText(p + "gen_spec")},
      Numbered(p + "doc_", 1, 8, LongText),
  });
}

}  // namespace

// Builds a fresh list of definitions on each call and keeps no state. An entry is a table name,
// its columns and, where present, a list of column groups: {{"omm_obj_key", "omm_order"}} is one
// group of two columns, while {{"a"}, {"b"}} would be two groups of one. kv_cube_tab, kv_olap_db
// and kv_cube_db give no groups. Group names are plain strings that repeat names from the column
// list of the same entry, and the compiler does not compare them, so a renamed column must be
// changed in both places as well as in the queries that read it.
std::vector<TableDefinition> OlapTables() {
  // Join lays its parts end to end, so splitting a list into several braces only helps reading,
  // except where a run of doc columns is cut. In kv_cube_dim, 32 columns come first, then cd_doc_1
  // to cd_doc_8, so cd_order is column 41 and cd_doc_9 to cd_doc_16 end the table at 49. Merging
  // the two Numbered calls would move cd_order and break an insert that names no columns.
  // Partition levels differ too: kv_cube_tab holds ct_partition_by_level_number, kv_olap_mgp
  // om_partition_by_level_key. The name oc_obj_key also occurs in kv_obj_checkout and kv_ods_col,
  // so a join of these tables must qualify it.
  return {
      {"kv_cube_tab",
       Join({
           {Key("ct_obj_key"), Int("ct_connect_key"), Int("ct_db_key"), Int("ct_src_key"), Text("ct_cube_name", 64),
            LongText("ct_as_cube_name"), LongText("ct_description"), LongText("ct_fact_table"),
            LongText("ct_source_table"), LongText("ct_default_measure"), Int("ct_size"), LongText("ct_agg_prefix"),
            Flag("ct_visible_ind"), LongText("ct_source_filter"), Flag("ct_processing_ind"),
            Flag("ct_stop_on_err_ind"), Int("ct_key_error_limit"), LongText("ct_key_error_log"),
            Stamp("ct_processed"), Stamp("ct_created"), Stamp("ct_updated"), Flag("ct_status"),
            Int("ct_measure_count"), Int("ct_dim_count"), Int("ct_parallel"), Flag("ct_drill_through_ind"),
            LongText("ct_drill_filter"), Text("ct_process_method", 64), Flag("ct_process_dim_ind"),
            Text("ct_partition_strategy", 64), Int("ct_partition_by_dim_key"), Int("ct_partition_by_hie_key"),
            Int("ct_partition_by_level_number"), LongText("ct_partition_by_dim_name"),
            LongText("ct_partition_by_hie_name"), LongText("ct_partition_by_level_name"),
            LongText("ct_partition_rule"), Text("ct_partition_value_type", 64),
            Text("ct_partition_initial_value", 256), Text("ct_partition_increment_by", 256),
            Flag("ct_partition_default_ind"), Int("ct_partition_max_auto"), Int("ct_partition_historic"),
            LongText("ct_attributes"), LongText("ct_gen_spec")},
           Numbered("ct_doc_", 1, 16, LongText),
       })},
      {"kv_olap_mgp",
       Join({
           {Key("om_mgp_key"), Int("om_obj_key"), LongText("om_name"), LongText("om_description"), Int("om_src_key"),
            Text("om_source_table", 64), LongText("om_agg_prefix"), Flag("om_err_config_ind"),
            Text("om_err_dup", 24), Text("om_err_act", 24), Int("om_err_limit"), Text("om_err_limit_act", 24),
            LongText("om_err_log_file"), Text("om_err_not_found", 24), Text("om_err_unknown_null", 24),
            Text("om_err_no_null", 24), Int("om_estimated_rows"), Flag("om_ignore_udim_ind"),
            Text("om_proactive_cache", 24), Text("om_agg_storage", 24), Flag("om_cache_enabled_ind"),
            Text("om_rebuild", 14), Text("om_latency", 14), Text("om_online_mode", 24), Text("om_silence", 14),
            Text("om_silence_override", 14), Text("om_processing_mode", 24), Int("om_processing_priority"),
            Text("om_process_method", 64), LongText("om_source_filter"), LongText("om_storage_location"),
            Text("om_storage_mode", 24), Text("om_type", 24), Int("om_order"), Text("om_partition_strategy", 64)},
           {Int("om_partition_by_dim_key"), Int("om_partition_by_hie_key"), Int("om_partition_by_level_key"),
            LongText("om_partition_by_dim_name"), LongText("om_partition_by_hie_name"),
            LongText("om_partition_by_level_name"), LongText("om_partition_rule"), Text("om_partition_value_type", 64),
            Text("om_partition_initial_value", 256), Text("om_partition_increment_by", 256),
            Flag("om_partition_default_ind"), Int("om_partition_max_auto"), Int("om_partition_historic")},
           {LongText("om_attributes"), LongText("om_gen_spec"), Stamp("om_created_dt"), Stamp("om_modified_dt"),
            Stamp("om_createddb_dt"), Stamp("om_processed_dt")},
           Numbered("om_doc_", 1, 16, LongText),
       }),
       {{"om_obj_key"}}},
      {"kv_olap_mgp_mea",
       Join({
           {Int("omm_obj_key"), Int("omm_mgp_key"), Key("omm_mea_key"), LongText("omm_name"),
            LongText("omm_description"), Text("omm_aggregate_function", 24), Text("omm_data_type", 24),
            LongText("omm_display_folder"), Text("omm_display_format", 24), LongText("omm_mea_expression"),
            Text("omm_source_binding", 24), Text("omm_source_table", 64), Text("omm_source_column", 64),
            Text("omm_source_data_type", 24), Int("omm_source_data_size"), Text("omm_source_null", 24),
            LongText("omm_source_collation"), LongText("omm_source_format"), Text("omm_source_bad_xml", 24),
            LongText("omm_source_mime_type"), Text("omm_source_trimming", 24), Flag("omm_visible_ind"),
            LongText("omm_attributes"), LongText("omm_gen_spec"), Int("omm_order")},
           Numbered("omm_doc_", 1, 16, LongText),
       }),
       {{"omm_obj_key", "omm_order"}}},
      {"kv_olap_cube", {Int("oc_obj_key"), Int("oc_connect_key"), Stamp("oc_modified_dt")}, {{"oc_obj_key"}}},
      {"kv_olap_dim",
       {Int("od_obj_key"), Text("od_dim_name", 64), LongText("od_source_table"), Int("od_connect_key")},
       {{"od_obj_key"}}},
      {"kv_olap_dim_att",
       {Key("oda_att_key"), Int("oda_obj_key"), Text("oda_att_name", 64), LongText("oda_as_att_name"),
        LongText("oda_description"), LongText("oda_hie_display_folder"), Flag("oda_hie_enabled_ind"),
        Text("oda_hie_optimized", 24), Flag("oda_hie_ordered_ind"), Flag("oda_hie_visible_ind"),
        Int("oda_rollup_col_key"), Int("oda_rollup_prop_col_key"), LongText("oda_default_member"),
        Int("oda_dis_bucket_count"), Text("oda_dis_method", 24), Int("oda_estimated_count"), Text("oda_grouping", 24),
        Text("oda_instance", 24), Flag("oda_aggredatable_ind"), Int("oda_name_column_key"),
        Int("oda_key_column_key"), Flag("oda_names_unique_ind"), Text("oda_with_data", 24),
        LongText("oda_with_data_caption"), LongText("oda_naming_template"), Text("oda_order_by", 24),
        Int("oda_order_by_att_key"), Text("oda_root_member_if", 64), Int("oda_skip_level_col_key"),
        LongText("oda_type"), Int("oda_unary_col_key"), Text("oda_usage", 24), Int("oda_usage_col_key"),
        Int("oda_order"), LongText("oda_attributes"), LongText("oda_gen_spec"), Int("oda_value_column_key")},
       {{"oda_obj_key", "oda_order"}}},
      {"kv_olap_dim_att_src",
       {Key("odas_src_key"), Int("odas_att_key"), Int("odas_obj_key"), Text("odas_table", 64),
        Text("odas_column", 64), Int("odas_order")},
       {{"odas_att_key"}}},
      {"kv_olap_dim_hie",
       {Key("odh_hie_key"), Int("odh_obj_key"), Int("odh_src_hie_key"), Text("odh_hie_name", 64),
        LongText("odh_as_hie_name"), LongText("odh_description"), LongText("odh_all_name"),
        LongText("odh_display_folder"), Flag("odh_dup_ind"), Flag("odh_keys_unique_ind"),
        Flag("odh_names_unique_ind"), Int("odh_order")},
       {{"odh_obj_key"}}},
      {"kv_olap_cube_dim",
       {Int("ocd_obj_key"), Int("ocd_dim_key"), Key("ocd_cube_dim_key"), Text("ocd_aggregation", 24),
        LongText("ocd_description"), Text("ocd_hie_name_style", 24), Text("ocd_member_name_style", 24),
        LongText("ocd_name"), Flag("ocd_visible_ind"), Flag("ocd_process_dim_ind"), Int("ocd_order")},
       {{"ocd_obj_key"}}},
      {"kv_olap_cube_act",
       Join({
           {Int("oca_obj_key"), Int("oca_mgp_key"), Key("oca_act_key"), LongText("oca_name"),
            LongText("oca_description"), Flag("oca_type_ind"), Text("oca_target_type", 24),
            LongText("oca_target_object"), Int("oca_target_dim_key"), Int("oca_target_hie_key"),
            Int("oca_target_level_key"), Int("oca_target_att_key"), LongText("oca_condition"),
            Text("oca_act_type", 24), LongText("oca_act_expression"), Text("oca_invokation", 24),
            LongText("oca_application"), LongText("oca_caption"), Flag("oca_caption_mdx_ind"),
            Flag("oca_default_ind"), Int("oca_max_rows"), LongText("oca_server_name"), LongText("oca_report_path"),
            Text("oca_report_format", 24), LongText("oca_attributes"), LongText("oca_gen_spec"), Int("oca_order")},
           Numbered("oca_doc_", 1, 16, LongText),
       }),
       {{"oca_obj_key"}}},
      {"kv_olap_db", DatabaseColumns("odb_")},
      {"kv_cube_db", DatabaseColumns("cdb_")},
      {"kv_cube_dim",
       Join({
           {Key("cd_dim_key"), Int("cd_db_key"), Int("cd_src_key"), Int("cd_src_dim_key"), Int("cd_obj_key"),
            LongText("cd_dim_name"), Text("cd_key_column", 64), LongText("cd_description"),
            LongText("cd_source_table"), LongText("cd_source_column"), Flag("cd_all_level_ind"),
            LongText("cd_all_caption"), LongText("cd_type"), LongText("cd_default_member"),
            LongText("cd_depends_on"), Flag("cd_changing_ind"), Flag("cd_write_ind"),
            Flag("cd_member_keys_unique_ind"), Flag("cd_member_names_unique_ind"), Flag("cd_allow_dup_names_ind"),
            LongText("cd_source_table_filter"), LongText("cd_storage_mode"), Flag("cd_real_time_update_ind"),
            Flag("cd_virtual_ind"), LongText("cd_all_member_formula"), Stamp("cd_processed"), Stamp("cd_created"),
            Stamp("cd_updated"), Flag("cd_status"), Text("cd_process_method", 64), LongText("cd_attributes"),
            LongText("cd_gen_spec")},
           Numbered("cd_doc_", 1, 8, LongText),
           {Int("cd_order")},
           Numbered("cd_doc_", 9, 16, LongText),
       }),
       {{"cd_obj_key"}}},
      {"kv_cube_hie",
       {Int("ch_dim_key"), Int("ch_obj_key"), Key("ch_hie_key"), Int("ch_src_dim_key"), Int("ch_src_hie_key"),
        LongText("ch_name"), LongText("ch_description"), LongText("ch_attributes"), LongText("ch_gen_spec"),
        Flag("ch_active"), Int("ch_order")},
       {{"ch_obj_key"}}},
  };
}

}  // namespace Kelvarin::Testing::Repository
