#pragma once
// The columns of kv_normal_col with a given name and key type in every object of one object
// type, with each object's key and name, chosen by their artificial-key indicator. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DataVaultRelationshipJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType objName;
  Rdbms::IntegerDataType colKey;

  ColumnBindings GetColumnBindings();
};

class IDataVaultRelationshipJoin {
 public:
  virtual ~IDataVaultRelationshipJoin() = default;

  // Mode 0 selects the columns flagged as artificial keys ('Y'), mode 1 all others (NULL counts
  // as 'N'); any other mode is refused (std::invalid_argument) before SQL runs.
  virtual std::shared_ptr<IRowSet<DataVaultRelationshipJoinRow>> GetByTypeColumnNameAndKeyType(
      std::int32_t objectTypeKey, const std::wstring& columnName, wchar_t keyType, std::int32_t artificialKeyMode) = 0;
};

class DataVaultRelationshipJoin final : public IDataVaultRelationshipJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<DataVaultRelationshipJoinRow>> GetByTypeColumnNameAndKeyType(
      std::int32_t objectTypeKey, const std::wstring& columnName, wchar_t keyType,
      std::int32_t artificialKeyMode) override;
};

struct DataVaultRelationshipJoinCreation : DaoCreationDefaults {
  using Interface = IDataVaultRelationshipJoin;
  using Classes = EveryRepositoryType<DataVaultRelationshipJoin>;
};

}  // namespace Kelvarin::Dao
