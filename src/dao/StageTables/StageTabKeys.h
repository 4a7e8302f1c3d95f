/*
 * Declares a read of one column of kv_stage_tab: callers hold the interface, and the class behind
 * it returns rows that each bind a single key.
 */
#pragma once
// The object keys of all stage tables. Same SQL for every repository type.

#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct StageTabKeyRow {
  Rdbms::IntegerDataType st_obj_key;

  ColumnBindings GetColumnBindings() { return {{L"st_obj_key", &st_obj_key, 1, 0}}; }
};

class IStageTabKeys {
 public:
  virtual ~IStageTabKeys() = default;

  // The SELECT behind this has no ORDER BY, so a caller that needs an order must sort the keys
  // itself.
  virtual std::shared_ptr<IRowSet<StageTabKeyRow>> GetAll() = 0;
};

class StageTabKeys final : public IStageTabKeys, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<StageTabKeyRow>> GetAll() override;
};

struct StageTabKeysCreation : DaoCreationDefaults {
  using Interface = IStageTabKeys;
  using Classes = EveryRepositoryType<StageTabKeys>;
};

}  // namespace Kelvarin::Dao
