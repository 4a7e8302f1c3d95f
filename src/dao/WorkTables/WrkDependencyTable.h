#pragma once
// kv_wrk_dependency: within one job, a child task waits for a parent task. The job thread reads
// the table with statements of its own before it claims a task.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct WrkDependencyTableRow {
  Rdbms::IntegerDataType jobKey;
  Rdbms::IntegerDataType parentTaskKey;
  Rdbms::IntegerDataType childTaskKey;

  ColumnBindings GetColumnBindings();
};

class IWrkDependencyTable {
 public:
  virtual ~IWrkDependencyTable() = default;

  // False when the database reports that no row was written.
  virtual bool Insert(std::int32_t jobKey, std::int32_t parentTaskKey, std::int32_t childTaskKey) = 0;
  // Ordered by child task key: ascending for 0, descending for any other value.
  virtual std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByJobKey(std::int32_t jobKey, std::int32_t descending) = 0;
  // Of every job.
  virtual std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByParentTaskKey(std::int32_t taskKey) = 0;
  virtual std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByChildTaskKey(std::int32_t taskKey) = 0;
  // Only once the job itself is gone from kv_wrk_job_ctrl.
  virtual void DeleteOrphanedByJobKey(std::int32_t jobKey) = 0;
  // Every dependency of the job in which the task is parent or child.
  virtual void DeleteByJobKeyAndTaskKey(std::int32_t jobKey, std::int32_t taskKey) = 0;
};

class WrkDependencyTable final : public IWrkDependencyTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  bool Insert(std::int32_t jobKey, std::int32_t parentTaskKey, std::int32_t childTaskKey) override;
  std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByJobKey(std::int32_t jobKey, std::int32_t descending) override;
  std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByParentTaskKey(std::int32_t taskKey) override;
  std::shared_ptr<IRowSet<WrkDependencyTableRow>> GetByChildTaskKey(std::int32_t taskKey) override;
  void DeleteOrphanedByJobKey(std::int32_t jobKey) override;
  void DeleteByJobKeyAndTaskKey(std::int32_t jobKey, std::int32_t taskKey) override;

 private:
  std::wstring SelectFromTable() const;
};

struct WrkDependencyTableCreation : DaoCreationDefaults {
  using Interface = IWrkDependencyTable;
  using Classes = EveryRepositoryType<WrkDependencyTable>;
};

}  // namespace Kelvarin::Dao
