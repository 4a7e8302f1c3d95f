#pragma once
// The tables (stage, aggregate, dimension, fact, normal, data-store and view tables) whose
// generation text asks for joins to be added automatically, with each table's update
// object, within a group and a project. Read only.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct CollectAutoAddJoinsRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType objName;
  Rdbms::WideTextDataType genSpec;
  Rdbms::WideTextDataType updateName;  // NULL when the table has no update object

  ColumnBindings GetColumnBindings();
};

class ICollectAutoAddJoins {
 public:
  virtual ~ICollectAutoAddJoins() = default;

  // A key of 0 does not restrict. A table in several projects comes once per membership.
  virtual std::shared_ptr<IRowSet<CollectAutoAddJoinsRow>> GetAutoAddJoinObjects(std::int32_t groupKey,
                                                                                 std::int32_t projectKey) = 0;
};

class CollectAutoAddJoins final : public ICollectAutoAddJoins, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<CollectAutoAddJoinsRow>> GetAutoAddJoinObjects(std::int32_t groupKey,
                                                                         std::int32_t projectKey) override;
};

struct CollectAutoAddJoinsCreation : DaoCreationDefaults {
  using Interface = ICollectAutoAddJoins;
  using Classes = EveryRepositoryType<CollectAutoAddJoins>;
};

}  // namespace Kelvarin::Dao
