// The repository's tables, column by column in the order the job runner relies on.
//
// Work tables of the scheduler:
//   kv_wrk_job_ctrl       one row per job (definition and summary of its runs)
//   kv_wrk_task_ctrl      one row per task of a job
//   kv_wrk_dependency     parent and child task of a job
//   kv_wrk_job_dependency parent and child job names
//   kv_wrk_job_run        one row per run of a job; kv_wrk_job_log holds finished runs, same columns
//   kv_wrk_task_run       one row per task of a run; kv_wrk_task_log holds finished ones, same columns
//                         (the last seven columns are the row counts KvWrkTask adds up)
//   kv_wrk_job_thread     one row per running job thread
//   kv_wrk_mon_job        monitoring settings of a job
//   kv_wrk_audit_log      audit rows of job runs (written by KvWrkAudit)
//   kv_wrk_error_log      detail and error rows of tasks (written by KvWrkError and the log copies)
//   kv_wrk_task_scr_line  script lines kept per job, task and sequence
//   kv_wrk_sequence       sequences drawn by the loads, per session
//   kv_file_sequence      file sequences drawn by the file loads, per session
// Scripts and procedures:
//   kv_scr_header, kv_scr_line, kv_script_language, kv_pro_header, kv_pro_line, their version
//   twins (*_v: the version number in front) and kv_zt_pro_header / kv_zt_pro_line(_v), the
//   procedure tables a Teradata repository writes.
// Metadata:
//   kv_obj_object, kv_obj_type, kv_dbc_connect, kv_dbc_target, kv_load_tab, kv_load_col,
//   kv_user_adm, kv_table_attributes, kv_object_attributes, kv_ui_config, kv_meta_names,
//   kv_ext_prop_def, kv_ext_prop_value and dw_parameter.

#include "testing/repository/RepositorySchema.h"

#include "testing/repository/SqliteStatement.h"

#include <memory>

namespace Kelvarin::Testing::Repository {

namespace {

using Columns = std::vector<ColumnDefinition>;

ColumnDefinition Key(std::string name) { return {std::move(name), "INTEGER", true}; }
ColumnDefinition Int(std::string name) { return {std::move(name), "INTEGER"}; }
ColumnDefinition Text(std::string name, int width) {
  return {std::move(name), "VARCHAR(" + std::to_string(width) + ")"};
}
ColumnDefinition Flag(std::string name) { return {std::move(name), "CHAR(1)"}; }
ColumnDefinition Stamp(std::string name) { return {std::move(name), "TIMESTAMP(6)"}; }
ColumnDefinition Document(std::string name) { return {std::move(name), "CLOB"}; }

// prefix1 .. prefixN, each of the same type (documentation texts, attribute texts, ...).
Columns Numbered(const std::string& prefix, int first, int last, ColumnDefinition (*make)(std::string)) {
  Columns columns;
  for (int i = first; i <= last; ++i) columns.push_back(make(prefix + std::to_string(i)));
  return columns;
}
ColumnDefinition LongText(std::string name) { return Text(std::move(name), 4000); }

Columns Join(std::initializer_list<Columns> parts) {
  Columns all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The same columns with their key columns made plain: log and version tables keep every row.
Columns WithoutKeys(Columns columns) {
  for (auto& column : columns) column.isKey = false;
  return columns;
}

// A version twin: the version number in front of the table's own columns.
Columns Versioned(const std::string& versionColumn, const Columns& columns) {
  return Join({{Int(versionColumn)}, WithoutKeys(columns)});
}

Columns JobCtrlColumns() {
  return Join({
      {Key("wjc_job_key"), Text("wjc_name", 64), Text("wjc_description", 256), Int("wjc_sequence"),
       Int("wjc_group_key"), Int("wjc_project_key"), Flag("wjc_status"), Flag("wjc_last_status"), Flag("wjc_type"),
       Stamp("wjc_submitted"), Stamp("wjc_first_schedule"), Int("wjc_start_hour"), Int("wjc_start_minute"),
       Int("wjc_start_day"), Int("wjc_user_key"), Stamp("wjc_start_after"), Stamp("wjc_started"),
       Stamp("wjc_completed"), Int("wjc_max_elapsed"), Int("wjc_task_elapsed"), Int("wjc_avg_elapsed"),
       Int("wjc_avg_count"), Text("wjc_publish_okay", 256), Text("wjc_publish_fail", 256), Int("wjc_task_fatal"),
       Int("wjc_task_error"), Int("wjc_task_warning"), Int("wjc_task_info"), Int("wjc_task_okay"),
       Int("wjc_chkp_count"), Int("wjc_max_threads"), Int("wjc_priority"), Flag("wjc_publish_flag"),
       Text("wjc_scheduler", 8), Int("wjc_cust_sa_hh"), Int("wjc_cust_sa_mm"), Int("wjc_cust_sb_hh"),
       Int("wjc_cust_sb_mm"), Int("wjc_cust_min"), Int("wjc_cust_days"), Flag("wjc_warn_act_ind"),
       Text("wjc_publish_warn", 256), Text("wjc_run_userid", 64), Text("wjc_run_pwd", 24)},
      Numbered("wjc_doc_", 1, 16, LongText),
      Numbered("wjc_attribute", 1, 8, LongText),
      {Int("wjc_idle_thread_wait")},
  });
}

Columns TaskCtrlColumns() {
  return {Key("wtc_task_key"), Int("wtc_job_key"), Int("wtc_obj_key"), Text("wtc_name", 64), Flag("wtc_type"),
          Int("wtc_sequence"), Int("wtc_obj_type"), Int("wtc_action_type"), Int("wtc_order"), Int("wtc_order_a"),
          Int("wtc_order_b"), Int("wtc_order_c"), Flag("wtc_run_status"), Flag("wtc_audit_status"),
          Stamp("wtc_started"), Stamp("wtc_completed"), Int("wtc_avg_elapsed"), Int("wtc_avg_count"),
          Int("wtc_task_fatal"), Int("wtc_task_error"), Int("wtc_task_warning"), Int("wtc_task_info"),
          Int("wtc_task_okay"), Int("wtc_chkp_number"), Int("wtc_abort_level"), Flag("wtc_action_ind")};
}

Columns JobRunColumns() {
  return Join({
      {Int("wjr_job_key"), Text("wjr_name", 64), Int("wjr_sequence"), Int("wjr_restart"), Flag("wjr_status"),
       Stamp("wjr_scheduled"), Stamp("wjr_started"), Stamp("wjr_completed"), Int("wjr_elapsed_hh"),
       Int("wjr_elapsed_mi"), Int("wjr_okay_count"), Int("wjr_info_count"), Int("wjr_warning_count"),
       Int("wjr_error_count"), Int("wjr_detail_count"), Int("wjr_chkp_count"), Int("wjr_chkp_number"),
       Int("wjr_user_key"), Int("wjr_max_threads"), Text("wjr_publish_okay", 256), Text("wjr_publish_fail", 256),
       Text("wjr_scheduler", 8), Flag("wjr_okay_act_ind"), Flag("wjr_fail_act_ind"), Flag("wjr_warn_act_ind"),
       Text("wjr_publish_warn", 256), Text("wjr_run_userid", 64), Text("wjr_run_pwd", 24)},
      Numbered("wjr_doc_", 1, 16, LongText),
      Numbered("wjr_attribute", 1, 8, LongText),
      {Stamp("wjr_restart_after"), Int("wjr_idle_thread_wait")},
  });
}

Columns TaskRunColumns() {
  return {Int("wtr_task_key"), Int("wtr_job_key"), Int("wtr_sequence"), Int("wtr_restart"), Flag("wtr_run_status"),
          Flag("wtr_audit_status"), Stamp("wtr_started"), Stamp("wtr_completed"), Int("wtr_elapsed_hh"),
          Int("wtr_elapsed_mi"), Int("wtr_info_count"), Int("wtr_warning_count"), Int("wtr_detail_count"),
          Text("wtr_return_msg", 1024), Flag("wtr_type"), Int("wtr_abort_level"), Int("wtr_chkp_number"),
          Text("wtr_name", 64), Int("wtr_obj_type"), Int("wtr_action_type"), Int("wtr_obj_key"), Int("wtr_thread"),
          Int("wtr_order"), Flag("wtr_action_ind"),
          // Row counts of the task, added up by KvWrkTask.
          Int("wtr_inserted"), Int("wtr_updated"), Int("wtr_replaced"), Int("wtr_deleted"), Int("wtr_discarded"),
          Int("wtr_rejected"), Int("wtr_errors")};
}

// One monitored event of kv_wrk_mon_job: active flag, a limit, its parameter text and script.
Columns MonitorEvent(const std::string& prefix, const std::string& limit) {
  Columns columns{Flag("wmj_" + prefix + "_active")};
  if (!limit.empty()) columns.push_back(Int("wmj_" + prefix + "_" + limit));
  columns.push_back(Text("wmj_" + prefix + "_param", 4000));
  columns.push_back(Int("wmj_" + prefix + "_script_key"));
  return columns;
}

Columns CheckPoint(const std::string& name) {
  return {Flag("wmj_" + name + "_active"), Int("wmj_" + name + "_elapsed"), Int("wmj_" + name + "_task_count"),
          Int("wmj_" + name + "_info_count"), Text("wmj_" + name + "_param", 4000),
          Int("wmj_" + name + "_script_key")};
}

Columns MonitorColumns() {
  return Join({
      {Int("wmj_job_key"), Text("wmj_job_name", 64), Flag("wmj_mon"), Flag("wmj_tue"), Flag("wmj_wed"),
       Flag("wmj_thu"), Flag("wmj_fri"), Flag("wmj_sat"), Flag("wmj_sun"), Flag("wmj_first_day"),
       Flag("wmj_last_day"), Int("wmj_nominal_hh"), Int("wmj_nominal_mm"), Int("wmj_period_hh"),
       Int("wmj_period_mm"), Int("wmj_prior_start_elapsed")},
      MonitorEvent("start", "elapsed"),
      MonitorEvent("finish", "elapsed"),
      MonitorEvent("run_warn", "count"),
      MonitorEvent("run_err", "count"),
      MonitorEvent("fin_warn", "count"),
      MonitorEvent("fin_err", "count"),
      MonitorEvent("fin_ok", ""),
      CheckPoint("cp1"),
      CheckPoint("cp2"),
      CheckPoint("cp3"),
      {Stamp("wmj_last_notify_date"), Text("wmj_last_notify_type", 64), Stamp("wmj_last_updated")},
  });
}

Columns AuditLogColumns() {
  return {Stamp("wa_time_stamp"), Int("wa_sequence"), Text("wa_job", 64), Text("wa_task", 64), Flag("wa_status"),
          Text("wa_message", 1024), Text("wa_db_msg_code", 10), Text("wa_db_msg_desc", 1024), Int("wa_task_key"),
          Int("wa_job_key"), Int("wa_row_number")};
}

Columns ErrorLogColumns() {
  return {Stamp("wd_time_stamp"), Int("wd_sequence"), Text("wd_job", 64), Text("wd_task", 64), Flag("wd_status"),
          Text("wd_message", 1024), Text("wd_msg_type_code", 10), Text("wd_db_msg_code", 10),
          Text("wd_db_msg_desc", 1024), Flag("wd_severity"), Text("wd_action", 256), Int("wd_task_key"),
          Int("wd_job_key"), Int("wd_row_number")};
}

Columns ScriptHeaderColumns() {
  return {Key("sh_obj_key"), Text("sh_name", 64), LongText("sh_purpose"), Flag("sh_type"), Int("sh_user_key"),
          Int("sh_connect_key"), Stamp("sh_created"), Stamp("sh_updated"), Stamp("sh_compiled"),
          Text("sh_author", 64), Text("sh_status", 64), LongText("sh_doc_1"), LongText("sh_doc_2"),
          LongText("sh_doc_3"), Flag("sh_lock_ind"), Int("sh_checkout_by"), Stamp("sh_checkout_till"),
          LongText("sh_checkout_reason"), Flag("sh_modified"), Text("sh_created_by", 64),
          Text("sh_last_modify_by", 64), LongText("sh_modify_history"), Flag("sh_template_type"),
          Int("sh_template_key"), Int("sh_script_language_key")};
}

Columns ProcedureHeaderColumns() {
  return {Key("ph_obj_key"), Text("ph_name", 64), LongText("ph_purpose"), Flag("ph_type"), Int("ph_user_key"),
          Stamp("ph_created"), Stamp("ph_updated"), Stamp("ph_compiled"), Text("ph_author", 64),
          Text("ph_status", 64), Flag("ph_lock_ind"), Flag("ph_kvl_ind"), LongText("ph_doc_1"), LongText("ph_doc_2"),
          LongText("ph_doc_3"), Int("ph_checkout_by"), Stamp("ph_checkout_till"), LongText("ph_checkout_reason"),
          Flag("ph_modified"), Text("ph_created_by", 64), Text("ph_last_modify_by", 64),
          LongText("ph_modify_history"), Flag("ph_template_type"), Int("ph_template_key"), Int("ph_connect_key")};
}

Columns LineColumns(const std::string& prefix) {
  return {Int(prefix + "_obj_key"), Int(prefix + "_line_no"), LongText(prefix + "_line")};
}

Columns ConnectionColumns() {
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

Columns LoadTableColumns() {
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

Columns LoadColumnColumns() {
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

Columns TableAttributeColumns() {
  return Join({
      {Int("ta_obj_key"), Flag("ta_type")},
      Numbered("ta_text_", 1, 12, LongText),
      Numbered("ta_ind_", 1, 12, Flag),
      Numbered("ta_val_", 1, 12, Int),
  });
}

std::vector<TableDefinition> BuildTables() {
  const Columns jobRun = JobRunColumns();
  const Columns taskRun = TaskRunColumns();
  const Columns scriptHeader = ScriptHeaderColumns();
  const Columns procedureHeader = ProcedureHeaderColumns();
  return {
      {"kv_wrk_job_ctrl", JobCtrlColumns(), {{"wjc_name"}}},
      {"kv_wrk_task_ctrl", TaskCtrlColumns(), {{"wtc_job_key"}}},
      {"kv_wrk_dependency",
       {Int("wdp_job_key"), Int("wdp_parent_task_key"), Int("wdp_child_task_key")},
       {{"wdp_job_key", "wdp_child_task_key"}}},
      {"kv_wrk_job_dependency",
       {Key("wjd_sequence"), Text("wjd_parent_job_name", 64), Text("wjd_child_job_name", 64),
        Int("wjd_first_check_lag"), Int("wjd_wait_interval"), Flag("wjd_require_parent")}},
      {"kv_wrk_job_run", jobRun, {{"wjr_job_key", "wjr_sequence"}}},
      {"kv_wrk_job_log", jobRun, {{"wjr_job_key", "wjr_sequence"}}},
      {"kv_wrk_task_run", taskRun, {{"wtr_job_key", "wtr_sequence", "wtr_task_key"}}},
      {"kv_wrk_task_log", taskRun, {{"wtr_job_key", "wtr_sequence"}}},
      {"kv_wrk_job_thread",
       {Int("wjt_job_key"), Int("wjt_sequence"), Int("wjt_thread"), Int("wjt_sid"), Int("wjt_serial")},
       {{"wjt_job_key", "wjt_sequence"}}},
      {"kv_wrk_mon_job", MonitorColumns()},
      {"kv_wrk_audit_log", AuditLogColumns(), {{"wa_job_key", "wa_sequence"}}},
      {"kv_wrk_error_log", ErrorLogColumns(), {{"wd_job_key", "wd_sequence"}}},
      {"kv_wrk_task_scr_line",
       {Int("wtsl_job_key"), Int("wtsl_task_key"), Int("wtsl_sequence"), Int("wtsl_line_no"),
        LongText("wtsl_line")}},
      {"kv_wrk_sequence", {Key("kv_sequence"), Stamp("kv_date"), Int("kv_session")}},
      {"kv_file_sequence", {Key("fs_sequence"), Stamp("fs_date"), Int("fs_session")}},

      {"kv_scr_header", scriptHeader, {{"sh_name"}}},
      {"kv_scr_header_v", Versioned("sh_version_no", scriptHeader)},
      {"kv_scr_line", LineColumns("sl"), {{"sl_obj_key", "sl_line_no"}}},
      {"kv_scr_line_v", Versioned("sl_version_no", LineColumns("sl"))},
      {"kv_script_language",
       {Key("sl_key"), Text("sl_name", 64), LongText("sl_description"), Text("sl_file_extension", 64),
        Text("sl_command", 256)}},
      {"kv_pro_header", procedureHeader, {{"ph_name"}}},
      {"kv_pro_header_v", Versioned("ph_version_no", procedureHeader)},
      {"kv_zt_pro_header", procedureHeader},
      {"kv_pro_line", LineColumns("pl"), {{"pl_obj_key", "pl_line_no"}}},
      {"kv_pro_line_v", Versioned("pl_version_no", LineColumns("pl"))},
      {"kv_zt_pro_line", LineColumns("pl")},
      {"kv_zt_pro_line_v", Versioned("pl_version_no", LineColumns("pl"))},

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
      {"kv_dbc_target",
       {Key("dt_target_key"), Text("dt_name", 64), Int("dt_connect_key"), Text("dt_database", 1024),
        Text("dt_schema", 1024), Text("dt_work_url", 1024), Text("dt_work_dir", 1024), LongText("dt_tgt_attributes")},
       {{"dt_connect_key"}}},
      {"kv_load_tab", LoadTableColumns()},
      {"kv_load_col", LoadColumnColumns(), {{"lc_obj_key", "lc_order"}}},
      {"kv_user_adm",
       {Key("ua_user_key"), Text("ua_name", 64), Text("ua_initials", 4), Text("ua_settings", 256),
        Text("ua_version", 64), Stamp("ua_last_login")}},
      {"kv_table_attributes", TableAttributeColumns(), {{"ta_obj_key", "ta_type"}}},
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
      {"kv_ext_prop_value", {Int("epv_obj_key"), Int("epv_def_key"), LongText("epv_value")}, {{"epv_obj_key"}}},
      {"dw_parameter",
       {Text("dw_parameter_name", 256), LongText("dw_parameter_value"), Text("dw_parameter_comments", 256),
        Flag("dw_parameter_type")},
       {{"dw_parameter_name"}}},
  };
}

std::string ColumnDdl(const ColumnDefinition& column) {
  std::string ddl = QuoteIdentifier(column.name) + " " + column.type;
  if (column.isKey) ddl += " PRIMARY KEY";
  if (column.IsText()) ddl += " COLLATE NOCASE";
  return ddl;
}

}  // namespace

bool ColumnDefinition::IsText() const {
  return type.find("CHAR") != std::string::npos || type == "CLOB";
}

bool TableDefinition::HasColumn(std::string_view column) const {
  for (const auto& c : columns) {
    if (c.name == column) return true;
  }
  return false;
}

const std::vector<TableDefinition>& RepositoryTables() {
  static const std::vector<TableDefinition> tables = BuildTables();
  return tables;
}

const TableDefinition* FindRepositoryTable(std::string_view name) {
  for (const auto& table : RepositoryTables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

void CreateRepositorySchema(sqlite3* db, const std::string& database) {
  WriteTransaction transaction(db);
  for (const auto& table : RepositoryTables()) {
    std::string ddl = "CREATE TABLE " + QualifiedName(database, table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      ddl += (i ? ", " : "") + ColumnDdl(table.columns[i]);
    }
    ExecuteSql(db, ddl + ")");
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
      std::string columns;
      for (const auto& column : table.indexes[i]) columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(column);
      ExecuteSql(db, "CREATE INDEX " + QualifiedName(database, table.name + "_i" + std::to_string(i + 1)) + " ON " +
                         QuoteIdentifier(table.name) + " (" + columns + ")");
    }
  }
  transaction.Commit();
}

void CreateRepositoryDatabase(const std::filesystem::path& file) {
  if (std::filesystem::exists(file)) throw SqliteError("The repository " + file.string() + " exists already", SQLITE_CANTOPEN);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  if (rc != SQLITE_OK) {
    throw SqliteError("Cannot create the repository " + file.string() + ": " +
                      (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)), rc);
  }
  sqlite3_busy_timeout(db.get(), 10000);
  ExecuteSql(db.get(), "PRAGMA journal_mode=WAL");
  CreateRepositorySchema(db.get(), "main");
}

}  // namespace Kelvarin::Testing::Repository
