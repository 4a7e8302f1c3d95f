// The work tables of the scheduler:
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

#include "testing/repository/SchemaBuilding.h"

namespace Kelvarin::Testing::Repository {

namespace {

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

}  // namespace

std::vector<TableDefinition> WorkTables() {
  const Columns jobRun = JobRunColumns();
  const Columns taskRun = TaskRunColumns();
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
  };
}

}  // namespace Kelvarin::Testing::Repository
