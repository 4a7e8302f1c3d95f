#pragma once
// The tasks of kv_wrk_task_ctrl whose object has a given name (compared without regard to case)
// and whose type is not J, with the key and name of their job. Read only.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"

namespace Kelvarin::Dao {

using TaskAndJobControlJoinRow = TasksForObjectAndSourceMappingsJoinRow;

class ITaskAndJobControlJoin {
 public:
  virtual ~ITaskAndJobControlJoin() = default;

  virtual std::shared_ptr<IRowSet<TaskAndJobControlJoinRow>> GetTaskAndJobControlByObjectName(
      std::wstring objectName) = 0;
};

class TaskAndJobControlJoin final : public ITaskAndJobControlJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // The conditions form a WHERE clause.
  std::shared_ptr<IRowSet<TaskAndJobControlJoinRow>> GetTaskAndJobControlByObjectName(std::wstring objectName) override;
};

struct TaskAndJobControlJoinCreation : DaoCreationDefaults {
  using Interface = ITaskAndJobControlJoin;
  using Classes = EveryRepositoryType<TaskAndJobControlJoin>;
};

}  // namespace Kelvarin::Dao
