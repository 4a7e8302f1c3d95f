#pragma once
// Which object kinds still carry a deprecated sub-type code, as pairs of object type and code:
// stage tables with 'P' everywhere; on Teradata also dimensions with 'M' and views with 'M' or
// 'D'. Read only.

#include <cstdint>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct FindDeprecatedObjectUsageJoinRow {
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType subType;  // as stored

  ColumnBindings GetColumnBindings();
};

class IFindDeprecatedObjectUsageJoin {
 public:
  virtual ~IFindDeprecatedObjectUsageJoin() = default;

  // Every row, ordered by object type and code; the statement is free again afterwards.
  virtual std::vector<FindDeprecatedObjectUsageJoinRow> GetDeprecatedObjectUsage() = 0;
};

class FindDeprecatedObjectUsageJoin : public IFindDeprecatedObjectUsageJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::vector<FindDeprecatedObjectUsageJoinRow> GetDeprecatedObjectUsage() override;

 protected:
  // The stage-table branch that every dialect's statement begins with.
  std::wstring StageTableBranch() const;
  std::vector<FindDeprecatedObjectUsageJoinRow> CollectRows(const std::wstring& sql);
};

class FindDeprecatedObjectUsageJoinSqlServer final : public FindDeprecatedObjectUsageJoin {
 public:
  using FindDeprecatedObjectUsageJoin::FindDeprecatedObjectUsageJoin;
};

class FindDeprecatedObjectUsageJoinDb2 final : public FindDeprecatedObjectUsageJoin {
 public:
  using FindDeprecatedObjectUsageJoin::FindDeprecatedObjectUsageJoin;
};

class FindDeprecatedObjectUsageJoinTeradata final : public FindDeprecatedObjectUsageJoin {
 public:
  using FindDeprecatedObjectUsageJoin::FindDeprecatedObjectUsageJoin;
  std::vector<FindDeprecatedObjectUsageJoinRow> GetDeprecatedObjectUsage() override;
};

class FindDeprecatedObjectUsageJoinOracle final : public FindDeprecatedObjectUsageJoin {
 public:
  using FindDeprecatedObjectUsageJoin::FindDeprecatedObjectUsageJoin;
};

struct FindDeprecatedObjectUsageJoinCreation : DaoCreationDefaults {
  using Interface = IFindDeprecatedObjectUsageJoin;
  using Classes = FourFlavours<FindDeprecatedObjectUsageJoinSqlServer, FindDeprecatedObjectUsageJoinDb2,
                               FindDeprecatedObjectUsageJoinTeradata, FindDeprecatedObjectUsageJoinOracle>;
};

}  // namespace Kelvarin::Dao
