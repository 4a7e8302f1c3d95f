#pragma once
// Every target with the database type of its connection, leaving out the connections of one
// database type (and those without one), ordered by connection name and target name. Read only.
// Keeps copies of the repository's table qualifier and statement terminator.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct GetExternalTargetsJoinRow {
  Rdbms::IntegerDataType targetKey;
  Rdbms::IntegerDataType databaseType;

  ColumnBindings GetColumnBindings();
};

class IGetExternalTargetsJoin {
 public:
  virtual ~IGetExternalTargetsJoin() = default;

  virtual std::shared_ptr<IRowSet<GetExternalTargetsJoinRow>> GetExternalTargets(
      std::int32_t excludedDatabaseType) = 0;
};

class GetExternalTargetsJoin final : public IGetExternalTargetsJoin, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<GetExternalTargetsJoinRow>> GetExternalTargets(std::int32_t excludedDatabaseType) override;
};

struct GetExternalTargetsJoinCreation : DaoCreationDefaults {
  using Interface = IGetExternalTargetsJoin;
  using Classes = EveryRepositoryType<GetExternalTargetsJoin>;
};

}  // namespace Kelvarin::Dao
