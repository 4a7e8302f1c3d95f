#pragma once
// An object found by name (without regard to case), with its target and every project and group
// it belongs to: one row per object, project and group of that project. Read only.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ListObjectsAndProjectsJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType objName;
  Rdbms::IntegerDataType objType;
  Rdbms::IntegerDataType targetKey;  // NULL without a target
  Rdbms::WideTextDataType targetName;
  Rdbms::IntegerDataType projectKey;  // NULL outside any project
  Rdbms::WideTextDataType projectDescription;
  Rdbms::IntegerDataType groupKey;  // NULL for a project in no group
  Rdbms::WideTextDataType groupDescription;

  ColumnBindings GetColumnBindings();
};

class IListObjectsAndProjectsJoin {
 public:
  virtual ~IListObjectsAndProjectsJoin() = default;

  virtual std::shared_ptr<IRowSet<ListObjectsAndProjectsJoinRow>> GetObjectsAndProjects(
      const std::wstring& objectName) = 0;
};

class ListObjectsAndProjectsJoin final : public IListObjectsAndProjectsJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListObjectsAndProjectsJoinRow>> GetObjectsAndProjects(const std::wstring& objectName) override;
};

struct ListObjectsAndProjectsJoinCreation : DaoCreationDefaults {
  using Interface = IListObjectsAndProjectsJoin;
  using Classes = EveryRepositoryType<ListObjectsAndProjectsJoin>;
};

}  // namespace Kelvarin::Dao
