#pragma once
// Which repository objects the columns of one object name as their source tables (one row per
// such column, names compared without regard to case). Read only.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct GetSourceTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType objType;

  ColumnBindings GetColumnBindings();  // oo_obj_key, oo_type_key
};

class IGetSourceTableJoin {
 public:
  virtual ~IGetSourceTableJoin() = default;

  // Load tables, the OLAP kinds and source mappings are refused, as is any other number, with a
  // std::logic_error naming the reason, before any SQL runs.
  virtual std::shared_ptr<IRowSet<GetSourceTableRow>> GetSourceTables(std::int32_t objectKey,
                                                                      std::int32_t objectType) = 0;
};

class GetSourceTableJoin final : public IGetSourceTableJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetSourceTableRow>> GetSourceTables(std::int32_t objectKey, std::int32_t objectType) override;
};

struct GetSourceTableJoinCreation : DaoCreationDefaults {
  using Interface = IGetSourceTableJoin;
  using Classes = EveryRepositoryType<GetSourceTableJoin>;
};

}  // namespace Kelvarin::Dao
