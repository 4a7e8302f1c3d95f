/*
 * Builds and runs the read statements on the job run table. GetColumnBindings pairs column names
 * with the fields of one row; SelectFromTable turns the names into the head of a SELECT, to which
 * both lookups add a WHERE clause and the statement terminator. The existence check asks for a
 * count instead and binds no row.
 */
#include "dao/WorkTables/WrkJobRunTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The bindings hold addresses of this row's own fields, so they serve only while the row lives and
// stays in place.
ColumnBindings WrkJobRunTableRow::GetColumnBindings() {
  ColumnBindings columns = {
      {L"wjr_job_key", &jobKey, 1, 0},
      {L"wjr_name", &name, 64, 0},
      {L"wjr_sequence", &sequence, 1, 0},
      {L"wjr_restart", &restart, 1, 0},
      {L"wjr_status", &status, 1, 0},
      {L"wjr_scheduled", &scheduled, 1, 0},
      {L"wjr_started", &started, 1, 0},
      {L"wjr_completed", &completed, 1, 0},
      {L"wjr_elapsed_hh", &elapsedHours, 1, 0},
      {L"wjr_elapsed_mi", &elapsedMinutes, 1, 0},
      {L"wjr_okay_count", &okayCount, 1, 0},
      {L"wjr_info_count", &infoCount, 1, 0},
      {L"wjr_warning_count", &warningCount, 1, 0},
      {L"wjr_error_count", &errorCount, 1, 0},
      {L"wjr_detail_count", &detailCount, 1, 0},
      {L"wjr_chkp_count", &chkpCount, 1, 0},
      {L"wjr_chkp_number", &chkpNumber, 1, 0},
      {L"wjr_user_key", &userKey, 1, 0},
      {L"wjr_max_threads", &maxThreads, 1, 0},
      {L"wjr_publish_okay", &publishOkay, 256, 0},
      {L"wjr_publish_fail", &publishFail, 256, 0},
      {L"wjr_scheduler", &scheduler, 8, 0},
      {L"wjr_okay_act_ind", &okayActInd, 1, 0},
      {L"wjr_fail_act_ind", &failActInd, 1, 0},
      {L"wjr_warn_act_ind", &warnActInd, 1, 0},
      {L"wjr_publish_warn", &publishWarn, 256, 0},
      {L"wjr_run_userid", &runUserId, 64, 0},
      {L"wjr_run_pwd", &runPassword, 24, 0},
  };
  // The number goes straight after the prefix, so one prefix ends in an underscore and the other
  // does not: wjr_doc_1, but wjr_attribute1.
  AppendNumberedColumns(columns, L"wjr_doc_", docs, 4000);
  AppendNumberedColumns(columns, L"wjr_attribute", attributes, 4000);
  columns.push_back({L"wjr_restart_after", &restartAfter, 1, 0});
  columns.push_back({L"wjr_idle_thread_wait", &idleThreadWait, 1, 0});
  return columns;
}

// The text ends in a newline so that a WHERE clause can follow directly.
std::wstring WrkJobRunTable::SelectFromTable() const {
  return L"SELECT " + SelectList<WrkJobRunTableRow>() + L"\nFROM " + TableQualifier() + L"kv_wrk_job_run\n";
}

std::shared_ptr<IRowSet<WrkJobRunTableRow>> WrkJobRunTable::GetByJobKey(std::int32_t jobKey) {
  return Query<WrkJobRunTableRow>(SelectFromTable() + L"WHERE wjr_job_key = " + std::to_wstring(jobKey) +
                                  StatementTerminator());
}

std::shared_ptr<IRowSet<WrkJobRunTableRow>> WrkJobRunTable::GetByName(const std::wstring& name) {
  return Query<WrkJobRunTableRow>(SelectFromTable() + L"WHERE UPPER(wjr_name) = UPPER(" + QuoteSqlString(name) + L")" +
                                  StatementTerminator());
}

bool WrkJobRunTable::ExistsForJobKey(std::int32_t jobKey) {
  const std::optional<std::int32_t> count =
      QueryInteger(L"SELECT COUNT(*)\nFROM " + TableQualifier() + L"kv_wrk_job_run\nWHERE wjr_job_key = " +
                   std::to_wstring(jobKey) + StatementTerminator());
  // A count of 0 and an absent result both give false.
  return count.value_or(0) > 0;
}

}  // namespace Kelvarin::Dao
