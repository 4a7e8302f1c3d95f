#pragma once
// Where a load table (kv_load_tab) or a retro table (kv_retro_tab) takes its data from: its
// source connection in kv_dbc_connect with the load settings. One UNION serves both kinds; a
// retro table supplies only its connection key and source schema (the load columns are NULL, the
// script key 0).

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct LandingTableConnectionInfoJoinRow {
  Rdbms::IntegerDataType connectKey;
  Rdbms::WideTextDataType type;
  Rdbms::WideTextDataType filePath;
  Rdbms::WideTextDataType fileName;
  Rdbms::IntegerDataType scriptKey;
  Rdbms::WideTextDataType sourceSchema;
  Rdbms::WideTextDataType connectionType;
  Rdbms::WideTextDataType databaseId;
  Rdbms::WideTextDataType odbcSource;
  Rdbms::WideTextDataType connectionName;

  ColumnBindings GetColumnBindings();
};

class ILandingTableConnectionInfoJoin {
 public:
  virtual ~ILandingTableConnectionInfoJoin() = default;

  // A table whose connection does not exist yields no row.
  virtual std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> GetByObjectKey(std::int32_t objKey) = 0;
  // Names compare in lower case; a load table and a retro table of the name give a row each.
  virtual std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> GetByTableName(const std::wstring& name) = 0;
};

class LandingTableConnectionInfoJoin final : public ILandingTableConnectionInfoJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> GetByObjectKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> GetByTableName(const std::wstring& name) override;

 private:
  // The UNION of both joins, each branch ending in its own condition.
  std::wstring Union(const std::wstring& loadCondition, const std::wstring& retroCondition) const;
};

struct LandingTableConnectionInfoJoinCreation : DaoCreationDefaults {
  using Interface = ILandingTableConnectionInfoJoin;
  using Classes = EveryRepositoryType<LandingTableConnectionInfoJoin>;
};

}  // namespace Kelvarin::Dao
