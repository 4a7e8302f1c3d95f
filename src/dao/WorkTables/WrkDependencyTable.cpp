/*
 * Stores, reads and deletes the parent and child task pairs of jobs. The reads share one SELECT
 * head and add their own condition, while the changes build whole statements. Orphan removal also
 * looks into kv_wrk_job_ctrl, so it has an effect only after the job's row there has been deleted.
 */
#include "dao/WorkTables/WrkDependencyTable.h"

#include <sstream>

namespace Kelvarin::Dao {

ColumnBindings WrkDependencyTableRow::GetColumnBindings() {
  return {{L"wdp_job_key", &jobKey, 1, 0},
          {L"wdp_parent_task_key", &parentTaskKey, 1, 0},
          {L"wdp_child_task_key", &childTaskKey, 1, 0}};
}

// The text ends in a line break so that callers can append WHERE directly; without it the table
// name and the keyword would run together as kv_wrk_dependencyWHERE.
std::wstring WrkDependencyTable::SelectFromTable() const {
  return L"SELECT " + SelectList<WrkDependencyTableRow>() + L"\nFROM " + TableQualifier() + L"kv_wrk_dependency\n";
}

bool WrkDependencyTable::Insert(std::int32_t jobKey, std::int32_t parentTaskKey, std::int32_t childTaskKey) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier()
      << L"kv_wrk_dependency (wdp_job_key, wdp_parent_task_key, wdp_child_task_key) VALUES (" << jobKey << L", "
      << parentTaskKey << L", " << childTaskKey << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Only the child key is sorted: when one child has several parents, the order among those rows is
// left to the database.
std::shared_ptr<IRowSet<WrkDependencyTableRow>> WrkDependencyTable::GetByJobKey(std::int32_t jobKey,
                                                                                std::int32_t descending) {
  std::wostringstream sql;
  sql << SelectFromTable() << L"WHERE wdp_job_key = " << jobKey << L"\nORDER BY wdp_child_task_key "
      << (descending != 0 ? L"DESC" : L"ASC") << StatementTerminator();
  return Query<WrkDependencyTableRow>(sql.str());
}

std::shared_ptr<IRowSet<WrkDependencyTableRow>> WrkDependencyTable::GetByParentTaskKey(std::int32_t taskKey) {
  std::wostringstream sql;
  sql << SelectFromTable() << L"WHERE wdp_parent_task_key = " << taskKey << StatementTerminator();
  return Query<WrkDependencyTableRow>(sql.str());
}

std::shared_ptr<IRowSet<WrkDependencyTableRow>> WrkDependencyTable::GetByChildTaskKey(std::int32_t taskKey) {
  std::wostringstream sql;
  sql << SelectFromTable() << L"WHERE wdp_child_task_key = " << taskKey << StatementTerminator();
  return Query<WrkDependencyTableRow>(sql.str());
}

// If job 12 is still in kv_wrk_job_ctrl, 12 NOT IN (...) is false for its rows and nothing is
// deleted. Once that row is gone, the test holds and all of job 12's dependencies go.
void WrkDependencyTable::DeleteOrphanedByJobKey(std::int32_t jobKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_wrk_dependency WHERE wdp_job_key = " << jobKey
      << L" AND wdp_job_key NOT IN (\n    SELECT wjc_job_key\n    FROM " << TableQualifier() << L"kv_wrk_job_ctrl\n)"
      << StatementTerminator();
  Execute(sql.str());
}

void WrkDependencyTable::DeleteByJobKeyAndTaskKey(std::int32_t jobKey, std::int32_t taskKey) {
  std::wostringstream sql;
  // The parentheses matter because AND binds tighter than OR. Without them, a call for job 12 and
  // task 5 would also delete rows of other jobs whose child task is 5.
  sql << L"DELETE FROM " << TableQualifier() << L"kv_wrk_dependency WHERE wdp_job_key = " << jobKey
      << L" AND (wdp_parent_task_key = " << taskKey << L" OR wdp_child_task_key = " << taskKey << L")"
      << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
