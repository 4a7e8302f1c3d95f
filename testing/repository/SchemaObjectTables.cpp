// Object catalogue tables beside kv_obj_object and kv_obj_type:
//   kv_obj_project, kv_obj_group, kv_obj_pro_map (objects, jobs and parameters in projects),
//   kv_pro_gro_map (projects in groups), kv_obj_checkout, kv_obj_versions, the attribute
//   documents kv_column_attributes and kv_object_attributes_v (kv_object_attributes is a metadata
//   table) and kv_app_obj (the objects of an application);
// and the table and column records of the object kinds that share one generic layout:
//   kv_fact_tab/col, kv_dim_tab/col, kv_agg_tab/col, kv_view_col,
//   kv_retro_tab/col, kv_ods_tab/col and kv_normal_tab/col.
// The generic records carry the columns every kind reads alike, in that order, then the storage
// settings the table DDL reads (extents, free space, buffer pool, primary-index uniqueness, the
// database dates); the few columns of one kind's own (artificial keys, a second tablespace,
// SQL Server partitioning, zero-key values and EUL flags, the get-procedure key, a retro table's
// source) follow them. A column a kind lacks is one the shared statements read as NULL for it.

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

// The columns only some kinds' records carry.
struct RecordOptions {
  bool artificialSequence = false;  // the table's key sequence text
  bool secondTablespace = false;
  bool partitioning = false;        // the SQL Server partition function and scheme
  bool artificialKeyFlags = false;  // a flag per column
  bool zeroKeyValues = false;       // a column's zero-key value
  bool eulFlags = true;             // a column's EUL flag
};

Columns TableRecordColumns(const std::string& p, RecordOptions options, Columns extra = {}) {
  Columns columns = Join({
      {Key(p + "_obj_key"), Text(p + "_table_name", 64), Text(p + "_display_name", 256), Text(p + "_short_name", 22),
       Text(p + "_schema", 64), LongText(p + "_description"), Flag(p + "_active"), Int(p + "_build_key"),
       Int(p + "_update_key"), Text(p + "_author", 64), Flag(p + "_type_ind"), LongText(p + "_gen_spec"),
       LongText(p + "_attributes")},
      Numbered(p + "_doc_", 1, 16, LongText),
      {LongText(p + "_where"), Text(p + "_comments", 256)},
      {Text(p + "_tablespace", 64), Int(p + "_initial_kb"), Int(p + "_next_kb"), Int(p + "_min_extents"),
       Int(p + "_max_extents"), Int(p + "_pct_increase"), Int(p + "_pct_free"), Flag(p + "_buffer_pool_ind"),
       LongText(p + "_post_fix"), Flag(p + "_multiset_ind"), Flag(p + "_fallback_ind"),
       Text(p + "_data_block_size", 24), Text(p + "_indexspace", 64), Flag(p + "_primary_index_unique"),
       Stamp(p + "_dbcreated_dt"), Stamp(p + "_dbmodified_dt")},
  });
  if (options.artificialSequence) columns.push_back(Text(p + "_artificial_seq", 64));
  if (options.secondTablespace) columns.push_back(Text(p + "_tablespace2", 64));
  if (options.partitioning) columns.insert(columns.end(), {LongText(p + "_part_function"), LongText(p + "_part_scheme")});
  return Join({columns, extra});
}

Columns ColumnRecordColumns(const std::string& p, RecordOptions options) {
  Columns columns = Join({
      {Int(p + "_obj_key"), Key(p + "_col_key"), Text(p + "_col_name", 64), Text(p + "_display_name", 256),
       Text(p + "_data_type", 256), Flag(p + "_nulls_flag"), Flag(p + "_numeric_flag"), Flag(p + "_additive_flag"),
       Flag(p + "_attribute_flag"), Text(p + "_format", 64), LongText(p + "_src_table"), LongText(p + "_src_column"),
       LongText(p + "_src_strategy"), Int(p + "_order"), LongText(p + "_attributes"), Flag(p + "_transform_type"),
       LongText(p + "_transform_model"), LongText(p + "_transform_code")},
      Numbered(p + "_doc_", 1, 16, LongText),
      {Flag(p + "_primary_index_ind"), Text(p + "_default_value", 1024), Flag(p + "_case_flag"), Text(p + "_title", 64),
       Flag(p + "_compress_flag"), LongText(p + "_compress_value"), Text(p + "_comments", 256),
       Flag(p + "_update_flag"), Text(p + "_display_type", 64), Flag(p + "_join_flag"), Flag(p + "_key_type"),
       Text(p + "_pre_join_source", 64), Flag(p + "_ind_1")},
  });
  if (options.artificialKeyFlags) columns.push_back(Flag(p + "_artificial_key_ind"));
  if (options.zeroKeyValues) columns.push_back(LongText(p + "_zero_key_value"));
  if (options.eulFlags) columns.push_back(Flag(p + "_eul_flag"));
  return columns;
}

TableDefinition TableRecord(const std::string& family, const std::string& p, RecordOptions options, Columns extra = {}) {
  return {"kv_" + family + "_tab", TableRecordColumns(p, options, std::move(extra)), {{p + "_table_name"}}};
}

TableDefinition ColumnRecord(const std::string& family, const std::string& p, RecordOptions options) {
  return {"kv_" + family + "_col", ColumnRecordColumns(p, options), {{p + "_obj_key", p + "_order"}}};
}

}  // namespace

std::vector<TableDefinition> ObjectTables() {
  // Fact, ODS and normalised tables: artificial keys, partitioning; dimensions lack partitioning.
  const RecordOptions keyed{
      .artificialSequence = true, .partitioning = true, .artificialKeyFlags = true, .zeroKeyValues = true};
  const RecordOptions dimension{.artificialSequence = true, .artificialKeyFlags = true, .zeroKeyValues = true};
  const RecordOptions aggregate{.artificialKeyFlags = true};
  const RecordOptions retro{.secondTablespace = true, .artificialKeyFlags = true, .eulFlags = false};
  const RecordOptions view{.artificialKeyFlags = true, .zeroKeyValues = true};
  return {
      {"kv_obj_project",
       {Key("op_project_key"), Text("op_description", 64), Flag("op_active"), Stamp("op_create_date")}},
      {"kv_obj_group",
       {Key("og_group_key"), Text("og_description", 64), Flag("og_active"), LongText("og_purpose"),
        Int("og_create_user_key"), Int("og_modify_user_key"), Stamp("og_create_date"), Stamp("og_modify_date"),
        Text("og_type", 64), Flag("og_user_doc_ind"), Flag("og_tech_doc_ind")}},
      {"kv_obj_pro_map",
       {Int("opm_project_key"), Int("opm_obj_key"), Int("opm_job_key"), Text("opm_parameter_name", 256)},
       {{"opm_obj_key"}, {"opm_project_key"}}},
      {"kv_pro_gro_map", {Int("pgm_group_key"), Int("pgm_project_key")}, {{"pgm_project_key"}}},
      {"kv_obj_checkout",
       {Int("oc_obj_key"), Int("oc_user_key"), Stamp("oc_checkout_date"), Stamp("oc_checkout_till"),
        Text("oc_checkout_by", 64), Text("oc_checkout_pwd", 256), LongText("oc_checkout_reason"),
        LongText("oc_checkout_contact"), LongText("oc_checkout_flags")},
       {{"oc_obj_key"}}},
      {"kv_obj_versions",
       {Int("ov_version_no"), Int("ov_obj_key"), Text("ov_obj_name", 64), Int("ov_obj_type_key"),
        Text("ov_version_description", 256), LongText("ov_version_detail"), Stamp("ov_creation_date"),
        Stamp("ov_retain_till_date"), Int("ov_target_key")},
       {{"ov_obj_key"}}},
      {"kv_column_attributes",
       {Int("ca_obj_key"), Int("ca_col_key"), Text("ca_att_type", 64), Document("ca_att_values_json")},
       {{"ca_obj_key", "ca_col_key"}}},
      {"kv_object_attributes_v",
       {Int("oat_version_no"), Int("oat_obj_key"), Text("oat_att_type", 64), Document("oat_att_values_json")},
       {{"oat_obj_key"}}},
      {"kv_app_obj", {Int("ao_app_key"), Text("ao_object", 64), Text("ao_action", 64)}},
      TableRecord("fact", "ft", keyed, {Int("ft_get_key")}),
      ColumnRecord("fact", "fc", keyed),
      TableRecord("dim", "dt", dimension, {Int("dt_get_key")}),
      ColumnRecord("dim", "dc", dimension),
      TableRecord("agg", "at", aggregate),
      ColumnRecord("agg", "ac", aggregate),
      ColumnRecord("view", "vc", view),
      TableRecord("retro", "rt", retro, {Text("rt_source_schema", 64), Int("rt_source_connect_key")}),
      ColumnRecord("retro", "rc", retro),
      TableRecord("ods", "ot", keyed, {Int("ot_get_key")}),
      ColumnRecord("ods", "oc", keyed),
      TableRecord("normal", "nt", keyed, {Int("nt_get_key")}),
      ColumnRecord("normal", "nc", keyed),
  };
}

}  // namespace Kelvarin::Testing::Repository
