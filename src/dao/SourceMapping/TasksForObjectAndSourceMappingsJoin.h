#pragma once
// The scheduler tasks that act on an object or on one of its source mappings (a mapping stands in
// the task table as an object of type 69), with the name of their job; the removal of such tasks
// and of their dependencies. The job-usage lookups read rows of the same layout. The same SQL for
// every repository type.

#include <cstdint>
#include <memory>
#include <vector>

#include "rdbms/ColumnBinding.h"
#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct TasksForObjectAndSourceMappingsJoinRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType taskKey;
  Rdbms::WideTextDataType jobName;

  // wtc_job_key, wtc_task_key, wjc_name.
  ColumnBindings GetColumnBindings();
};

class ITasksForObjectAndSourceMappingsJoin {
 public:
  virtual ~ITasksForObjectAndSourceMappingsJoin() = default;

  // The tasks of any job on the object (of that type) or on one of its source mappings.
  virtual std::shared_ptr<IRowSet<TasksForObjectAndSourceMappingsJoinRow>> GetTasksForObject(
      std::int32_t objKey, std::int32_t objectType) = 0;
  // The job's dependencies in which the task is parent or child.
  virtual void DeleteTaskDependencies(std::int32_t jobKey, std::int32_t taskKey) = 0;
  // The tasks of the rows' task keys, in one statement; nothing for no row. Every key is read
  // before a statement runs.
  virtual void DeleteTasks(const std::vector<TasksForObjectAndSourceMappingsJoinRow>& tasks) = 0;
};

class TasksForObjectAndSourceMappingsJoin final : public ITasksForObjectAndSourceMappingsJoin,
                                                  protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<TasksForObjectAndSourceMappingsJoinRow>> GetTasksForObject(std::int32_t objKey,
                                                                                     std::int32_t objectType) override;
  void DeleteTaskDependencies(std::int32_t jobKey, std::int32_t taskKey) override;
  void DeleteTasks(const std::vector<TasksForObjectAndSourceMappingsJoinRow>& tasks) override;
};

struct TasksForObjectAndSourceMappingsJoinCreation : DaoCreationDefaults {
  using Interface = ITasksForObjectAndSourceMappingsJoin;
  using Classes = EveryRepositoryType<TasksForObjectAndSourceMappingsJoin>;
};

}  // namespace Kelvarin::Dao
