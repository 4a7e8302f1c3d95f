/*
 * Reads job definitions, changes a job's name or user key, and deletes jobs by key. Both reads
 * start from one SELECT head over the full column list. Names are matched in upper case on both
 * sides, so a name can address several rows, while the delete goes by key. The statements here
 * touch this table alone; rows elsewhere that hold the job's key or name need separate calls to
 * the dependency tables.
 */
#include "dao/WorkTables/WrkJobCtrlTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The list is built in steps because docs and attributes are arrays whose column names carry a
// number. It comes to 44 single columns, 16 docs, 8 attributes and the final idle wait column, 69
// in all.
ColumnBindings WrkJobCtrlTableRow::GetColumnBindings() {
  ColumnBindings columns = {
      {L"wjc_job_key", &jobKey, 1, 0},
      {L"wjc_name", &name, 64, 0},
      {L"wjc_description", &description, 256, 0},
      {L"wjc_sequence", &sequence, 1, 0},
      {L"wjc_group_key", &groupKey, 1, 0},
      {L"wjc_project_key", &projectKey, 1, 0},
      {L"wjc_status", &status, 1, 0},
      {L"wjc_last_status", &lastStatus, 1, 0},
      {L"wjc_type", &type, 1, 0},
      {L"wjc_submitted", &submitted, 1, 0},
      {L"wjc_first_schedule", &firstSchedule, 1, 0},
      {L"wjc_start_hour", &startHour, 1, 0},
      {L"wjc_start_minute", &startMinute, 1, 0},
      {L"wjc_start_day", &startDay, 1, 0},
      {L"wjc_user_key", &userKey, 1, 0},
      {L"wjc_start_after", &startAfter, 1, 0},
      {L"wjc_started", &started, 1, 0},
      {L"wjc_completed", &completed, 1, 0},
      {L"wjc_max_elapsed", &maxElapsed, 1, 0},
      {L"wjc_task_elapsed", &taskElapsed, 1, 0},
      {L"wjc_avg_elapsed", &avgElapsed, 1, 0},
      {L"wjc_avg_count", &avgCount, 1, 0},
      {L"wjc_publish_okay", &publishOkay, 256, 0},
      {L"wjc_publish_fail", &publishFail, 256, 0},
      {L"wjc_task_fatal", &taskFatal, 1, 0},
      {L"wjc_task_error", &taskError, 1, 0},
      {L"wjc_task_warning", &taskWarning, 1, 0},
      {L"wjc_task_info", &taskInfo, 1, 0},
      {L"wjc_task_okay", &taskOkay, 1, 0},
      {L"wjc_chkp_count", &chkpCount, 1, 0},
      {L"wjc_max_threads", &maxThreads, 1, 0},
      {L"wjc_priority", &priority, 1, 0},
      {L"wjc_publish_flag", &publishFlag, 1, 0},
      {L"wjc_scheduler", &scheduler, 8, 0},
      {L"wjc_cust_sa_hh", &custSaHh, 1, 0},
      {L"wjc_cust_sa_mm", &custSaMm, 1, 0},
      {L"wjc_cust_sb_hh", &custSbHh, 1, 0},
      {L"wjc_cust_sb_mm", &custSbMm, 1, 0},
      {L"wjc_cust_min", &custMin, 1, 0},
      {L"wjc_cust_days", &custDays, 1, 0},
      {L"wjc_warn_act_ind", &warnActInd, 1, 0},
      {L"wjc_publish_warn", &publishWarn, 256, 0},
      {L"wjc_run_userid", &runUserId, 64, 0},
      {L"wjc_run_pwd", &runPassword, 24, 0},
  };
  // The two prefixes differ on purpose: the doc columns have an underscore before the number, as
  // in wjc_doc_1, and the attribute columns have none, as in wjc_attribute1.
  AppendNumberedColumns(columns, L"wjc_doc_", docs, 4000);
  AppendNumberedColumns(columns, L"wjc_attribute", attributes, 4000);
  columns.push_back({L"wjc_idle_thread_wait", &idleThreadWait, 1, 0});
  return columns;
}

// Ends in a line break, so ORDER BY or WHERE can follow without a leading space.
std::wstring WrkJobCtrlTable::SelectFromTable() const {
  return L"SELECT " + SelectList<WrkJobCtrlTableRow>() + L"\nFROM " + TableQualifier() + L"kv_wrk_job_ctrl\n";
}

std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> WrkJobCtrlTable::GetAll() {
  return Query<WrkJobCtrlTableRow>(SelectFromTable() + L"ORDER BY wjc_name" + StatementTerminator());
}

std::shared_ptr<IRowSet<WrkJobCtrlTableRow>> WrkJobCtrlTable::GetByName(const std::wstring& name) {
  return Query<WrkJobCtrlTableRow>(SelectFromTable() + L"WHERE UPPER(wjc_name) = UPPER(" + QuoteSqlString(name) + L")" +
                                   StatementTerminator());
}

// A change of case alone works too: renaming load to LOAD finds the row through UPPER and stores
// LOAD. The child name in kv_wrk_job_dependency isn't changed here;
// WrkJobDependencyTable::UpdateChildJobName does that.
void WrkJobCtrlTable::UpdateName(const std::wstring& currentName, const std::wstring& newName) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_wrk_job_ctrl SET     wjc_name = " << QuoteSqlString(newName)
      << L" WHERE UPPER(wjc_name) = UPPER(" << QuoteSqlString(currentName) << L")" << StatementTerminator();
  Execute(sql.str());
}

// Sets the user key on each row whose name matches in any case and leaves the other columns alone.
void WrkJobCtrlTable::UpdateUserKey(const std::wstring& name, std::int32_t userKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_wrk_job_ctrl SET     wjc_user_key = " << userKey
      << L" WHERE UPPER(wjc_name) = UPPER(" << QuoteSqlString(name) << L")" << StatementTerminator();
  Execute(sql.str());
}

// Run this before the orphan deletes of the dependency tables, since they skip a job that is still
// listed here. The later delete by child job name needs the name, so read it before the row is
// gone.
void WrkJobCtrlTable::DeleteByKey(std::int32_t jobKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_wrk_job_ctrl WHERE wjc_job_key = " << jobKey
      << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
