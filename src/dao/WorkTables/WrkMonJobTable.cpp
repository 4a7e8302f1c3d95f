/*
 * Maps the job monitoring table to a row and runs two lookups and one update on it.
 * GetColumnBindings lists the single columns itself and leaves the repeated groups to two helpers,
 * which build the column names from a prefix. SelectFromTable makes the head of the SELECT for
 * both lookups. Job names are put in upper case on both sides by the database, in the lookup by
 * name as in the update.
 */
#include "dao/WorkTables/WrkMonJobTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Shared by the parameter columns of events, the plain event and check points, so that they keep
// one width.
constexpr std::uint64_t kParamWidth = 4000;

// Binds the four columns of one event. With infix run_warn and limit count the names are
// wmj_run_warn_active, wmj_run_warn_count, wmj_run_warn_param and wmj_run_warn_script_key. The
// event comes by reference because the bindings keep the addresses of its fields; a copy would be
// gone on return.
void AppendEvent(ColumnBindings& columns, const std::wstring& infix, const std::wstring& limit, WrkMonJobEvent& event) {
  const std::wstring prefix = L"wmj_" + infix + L"_";
  columns.push_back({prefix + L"active", &event.active, 1, 0});
  columns.push_back({prefix + limit, &event.limit, 1, 0});
  columns.push_back({prefix + L"param", &event.param, kParamWidth, 0});
  columns.push_back({prefix + L"script_key", &event.scriptKey, 1, 0});
}

// Like AppendEvent, but with three fixed numeric columns in place of the one chosen limit: cp1
// gives wmj_cp1_elapsed, wmj_cp1_task_count and wmj_cp1_info_count.
void AppendCheckPoint(ColumnBindings& columns, const std::wstring& infix, WrkMonJobCheckPoint& point) {
  const std::wstring prefix = L"wmj_" + infix + L"_";
  columns.push_back({prefix + L"active", &point.active, 1, 0});
  columns.push_back({prefix + L"elapsed", &point.elapsed, 1, 0});
  columns.push_back({prefix + L"task_count", &point.taskCount, 1, 0});
  columns.push_back({prefix + L"info_count", &point.infoCount, 1, 0});
  columns.push_back({prefix + L"param", &point.param, kParamWidth, 0});
  columns.push_back({prefix + L"script_key", &point.scriptKey, 1, 0});
}

}  // namespace

ColumnBindings WrkMonJobTableRow::GetColumnBindings() {
  ColumnBindings columns = {
      {L"wmj_job_key", &jobKey, 1, 0},
      {L"wmj_job_name", &jobName, 64, 0},
      {L"wmj_mon", &monday, 1, 0},
      {L"wmj_tue", &tuesday, 1, 0},
      {L"wmj_wed", &wednesday, 1, 0},
      {L"wmj_thu", &thursday, 1, 0},
      {L"wmj_fri", &friday, 1, 0},
      {L"wmj_sat", &saturday, 1, 0},
      {L"wmj_sun", &sunday, 1, 0},
      {L"wmj_first_day", &firstDay, 1, 0},
      {L"wmj_last_day", &lastDay, 1, 0},
      {L"wmj_nominal_hh", &nominalHours, 1, 0},
      {L"wmj_nominal_mm", &nominalMinutes, 1, 0},
      {L"wmj_period_hh", &periodHours, 1, 0},
      {L"wmj_period_mm", &periodMinutes, 1, 0},
      {L"wmj_prior_start_elapsed", &priorStartElapsed, 1, 0},
  };
  AppendEvent(columns, L"start", L"elapsed", start);
  AppendEvent(columns, L"finish", L"elapsed", finish);
  AppendEvent(columns, L"run_warn", L"count", runWarning);
  AppendEvent(columns, L"run_err", L"count", runError);
  AppendEvent(columns, L"fin_warn", L"count", finishedWarning);
  AppendEvent(columns, L"fin_err", L"count", finishedError);
  // This event has no limit column, so AppendEvent, which adds one each time, cannot bind it.
  columns.push_back({L"wmj_fin_ok_active", &finishedOkay.active, 1, 0});
  columns.push_back({L"wmj_fin_ok_param", &finishedOkay.param, kParamWidth, 0});
  columns.push_back({L"wmj_fin_ok_script_key", &finishedOkay.scriptKey, 1, 0});
  AppendCheckPoint(columns, L"cp1", checkPoint1);
  AppendCheckPoint(columns, L"cp2", checkPoint2);
  AppendCheckPoint(columns, L"cp3", checkPoint3);
  columns.push_back({L"wmj_last_notify_date", &lastNotifyDate, 1, 0});
  columns.push_back({L"wmj_last_notify_type", &lastNotifyType, 64, 0});
  columns.push_back({L"wmj_last_updated", &lastUpdated, 1, 0});
  return columns;
}

std::wstring WrkMonJobTable::SelectFromTable() const {
  return L"SELECT " + SelectList<WrkMonJobTableRow>() + L"\nFROM " + TableQualifier() + L"kv_wrk_mon_job\n";
}

std::shared_ptr<IRowSet<WrkMonJobTableRow>> WrkMonJobTable::GetByJobKey(std::int32_t jobKey) {
  return Query<WrkMonJobTableRow>(SelectFromTable() + L"WHERE wmj_job_key = " + std::to_wstring(jobKey) +
                                  StatementTerminator());
}

std::shared_ptr<IRowSet<WrkMonJobTableRow>> WrkMonJobTable::GetByJobName(const std::wstring& jobName) {
  return Query<WrkMonJobTableRow>(SelectFromTable() + L"WHERE UPPER(wmj_job_name) = UPPER(" + QuoteSqlString(jobName) +
                                  L")" + StatementTerminator());
}

// The statement sets only the key and leaves wmj_last_updated out. When the name matches several
// rows, they all get the same key.
bool WrkMonJobTable::SetJobKeyByJobName(const std::wstring& jobName, std::int32_t jobKey) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_wrk_mon_job SET     wmj_job_key = " +
                       std::to_wstring(jobKey) + L" WHERE UPPER(wmj_job_name) = UPPER(" + QuoteSqlString(jobName) +
                       L")" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
