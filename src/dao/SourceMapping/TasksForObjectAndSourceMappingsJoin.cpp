/*
 * Finds the scheduler tasks of an object and of its source mappings in one query, and deletes
 * tasks and their dependencies by key. The deletions are separate statements: DeleteTasks does not
 * touch kv_wrk_dependency, so a caller that wants both gone calls DeleteTaskDependencies as well.
 */
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"

#include <string>

#include "dao/OptionalColumns.h"

namespace Kelvarin::Dao {

ColumnBindings TasksForObjectAndSourceMappingsJoinRow::GetColumnBindings() {
  return {{L"wtc_job_key", &jobKey, 1, 0}, {L"wtc_task_key", &taskKey, 1, 0}, {L"wjc_name", &jobName, 64, 0}};
}

std::shared_ptr<IRowSet<TasksForObjectAndSourceMappingsJoinRow>> TasksForObjectAndSourceMappingsJoin::GetTasksForObject(
    std::int32_t objKey, std::int32_t objectType) {
  // A source mapping's tasks carry the mapping key as object key and the object type 69.
  constexpr std::int32_t kSourceMappingObjectType = 69;
  const std::wstring& q = TableQualifier();
  const std::wstring key = std::to_wstring(objKey);
  // Both branches test key and type together, because a mapping key may equal the key of some
  // other object. The inner join to the job table supplies the name and drops tasks whose job has
  // no row there.
  return Query<TasksForObjectAndSourceMappingsJoinRow>(
      L"SELECT " + SelectList<TasksForObjectAndSourceMappingsJoinRow>() + L"\nFROM " + q + L"kv_wrk_task_ctrl\nJOIN " +
      q + L"kv_wrk_job_ctrl\n  ON wjc_job_key = wtc_job_key\nWHERE (    wtc_obj_key = " + key +
      L"\n       AND wtc_obj_type = " + std::to_wstring(objectType) +
      L")\n   OR (    wtc_obj_key IN (SELECT smt_source_mapping_key\n                             FROM " + q +
      L"kv_source_mapping_tab\n                            WHERE smt_parent_obj_key = " + key +
      L")\n       AND wtc_obj_type = " + std::to_wstring(kSourceMappingObjectType) + L")\n" + StatementTerminator());
}

void TasksForObjectAndSourceMappingsJoin::DeleteTaskDependencies(std::int32_t jobKey, std::int32_t taskKey) {
  // The task may stand on either side of a dependency. The parentheses keep the job condition in
  // force for both sides of the OR.
  const std::wstring task = std::to_wstring(taskKey);
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_wrk_dependency\nWHERE wdp_job_key = " + std::to_wstring(jobKey) +
          L"\n  AND (   wdp_parent_task_key = " + task + L"\n       OR wdp_child_task_key  = " + task + L")\n" +
          StatementTerminator());
}

void TasksForObjectAndSourceMappingsJoin::DeleteTasks(
    const std::vector<TasksForObjectAndSourceMappingsJoinRow>& tasks) {
  std::vector<std::wstring> keys;
  keys.reserve(tasks.size());
  for (const TasksForObjectAndSourceMappingsJoinRow& task : tasks)
    keys.push_back(std::to_wstring(task.taskKey.Value()));
  // An empty list would give "IN ()", which is not valid SQL.
  if (keys.empty()) return;
  // The first key is the starting value and the rest are joined to it, so keys 5, 8 and 9 give
  // "5,8,9". Only the task key is compared, not the job key.
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_wrk_task_ctrl\nWHERE wtc_task_key IN (" +
          JoinWithSeparator(std::next(keys.begin()), keys.end(), keys.front(), L",") + L")" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
