#pragma once
// The scheduled jobs whose tasks work on the object of a given name (compared without regard to
// case): job key, task key and job name per task, tasks of type J left out. Read only.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"

namespace Kelvarin::Dao {

using ListJobsContainingObjectNameJoinRow = TasksForObjectAndSourceMappingsJoinRow;

// The statement of the job-usage lookups up to the name condition, which the caller appends with
// its own clause word.
std::wstring JobUsageSqlHead(const std::wstring& qualifier);
// The name condition's comparison and the task-type condition, with the name's quotes doubled.
std::wstring JobUsageNameConditions(const std::wstring& objectName);

class IListJobsContainingObjectNameJoin {
 public:
  virtual ~IListJobsContainingObjectNameJoin() = default;

  virtual std::shared_ptr<IRowSet<ListJobsContainingObjectNameJoinRow>> GetJobsContainingObjectName(
      const std::wstring& objectName) = 0;
};

class ListJobsContainingObjectNameJoin final : public IListJobsContainingObjectNameJoin,
                                               protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // The conditions belong to the ON clause of the object join.
  std::shared_ptr<IRowSet<ListJobsContainingObjectNameJoinRow>> GetJobsContainingObjectName(
      const std::wstring& objectName) override;
};

struct ListJobsContainingObjectNameJoinCreation : DaoCreationDefaults {
  using Interface = IListJobsContainingObjectNameJoin;
  using Classes = EveryRepositoryType<ListJobsContainingObjectNameJoin>;
};

}  // namespace Kelvarin::Dao
