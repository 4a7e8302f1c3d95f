#pragma once
// The connection key and database type of one target (no row when the target's connection does
// not exist). Read only. Keeps copies of the repository's table qualifier and statement
// terminator.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct GetConnectionDbTypeFromTargetKeyJoinRow {
  Rdbms::IntegerDataType connectionKey;
  Rdbms::IntegerDataType databaseType;

  ColumnBindings GetColumnBindings();
};

class IGetConnectionDbTypeFromTargetKeyJoin {
 public:
  virtual ~IGetConnectionDbTypeFromTargetKeyJoin() = default;

  virtual std::shared_ptr<IRowSet<GetConnectionDbTypeFromTargetKeyJoinRow>> GetConnectionDbTypeFromTargetKey(
      std::int32_t targetKey) = 0;
};

class GetConnectionDbTypeFromTargetKeyJoin final : public IGetConnectionDbTypeFromTargetKeyJoin,
                                                   protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<GetConnectionDbTypeFromTargetKeyJoinRow>> GetConnectionDbTypeFromTargetKey(
      std::int32_t targetKey) override;
};

struct GetConnectionDbTypeFromTargetKeyJoinCreation : DaoCreationDefaults {
  using Interface = IGetConnectionDbTypeFromTargetKeyJoin;
  using Classes = EveryRepositoryType<GetConnectionDbTypeFromTargetKeyJoin>;
};

}  // namespace Kelvarin::Dao
