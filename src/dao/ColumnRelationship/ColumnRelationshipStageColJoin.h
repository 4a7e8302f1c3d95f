#pragma once
// The columns of a stage table that have a given column in their list of a given relationship
// type, with each one's name, key type and the position there. Read only.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ColumnRelationshipStageColJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType colName;  // of the column that owns the list
  Rdbms::WideTextDataType keyType;
  Rdbms::IntegerDataType order;
  Rdbms::WideTextDataType relType;
  Rdbms::IntegerDataType relColKey;

  ColumnBindings GetColumnBindings();
};

class IColumnRelationshipStageColJoin {
 public:
  virtual ~IColumnRelationshipStageColJoin() = default;

  // In list order (cr_order).
  virtual std::shared_ptr<IRowSet<ColumnRelationshipStageColJoinRow>> GetByObjKeyRelTypeAndRelColKey(
      std::int32_t objKey, std::int32_t relColKey, char relType) = 0;
};

class ColumnRelationshipStageColJoin final : public IColumnRelationshipStageColJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ColumnRelationshipStageColJoinRow>> GetByObjKeyRelTypeAndRelColKey(
      std::int32_t objKey, std::int32_t relColKey, char relType) override;
};

struct ColumnRelationshipStageColJoinCreation : DaoCreationDefaults {
  using Interface = IColumnRelationshipStageColJoin;
  using Classes = EveryRepositoryType<ColumnRelationshipStageColJoin>;
};

}  // namespace Kelvarin::Dao
