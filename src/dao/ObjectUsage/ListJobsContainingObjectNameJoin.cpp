/*
 * Joins tasks to their jobs and objects to find where a named object is used. The statement comes
 * from two free functions, a head and a set of conditions, which the lookup links with AND.
 */
#include "dao/ObjectUsage/ListJobsContainingObjectNameJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Ends inside the last ON clause, so a following AND extends that join, while WHERE would start a
// filter.
std::wstring JobUsageSqlHead(const std::wstring& qualifier) {
  const std::wstring& q = qualifier;
  return L"SELECT " + SelectList<TasksForObjectAndSourceMappingsJoinRow>() + L"\n" L"FROM " + q +
         L"kv_wrk_task_ctrl\n" L"INNER JOIN " + q + L"kv_wrk_job_ctrl ON wjc_job_key = wtc_job_key\n" L"INNER JOIN " +
         q + L"kv_obj_object ON oo_obj_key = wtc_obj_key\n";
}

std::wstring JobUsageNameConditions(const std::wstring& objectName) {
  // A task whose type is NULL fails the <> test and is left out too.
  return L"UPPER(oo_name) = UPPER('" + EscapeQuotes(objectName) + L"')\n" L"AND wtc_type <> 'J'";
}

std::shared_ptr<IRowSet<ListJobsContainingObjectNameJoinRow>>
ListJobsContainingObjectNameJoin::GetJobsContainingObjectName(const std::wstring& objectName) {
  return Query<ListJobsContainingObjectNameJoinRow>(JobUsageSqlHead(TableQualifier()) + L"AND " +
                                                    JobUsageNameConditions(objectName) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
