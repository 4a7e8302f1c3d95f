#pragma once
// For one stage table and a source column name (without regard to case): the names of the stage
// table's columns loaded from that source column, each with the stage table's object type and
// name. A stage table without its kv_stage_tab row yields nothing. Same SQL for every repository.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct StageColNameRow {
  Rdbms::IntegerDataType oo_type_key;
  Rdbms::WideTextDataType oo_name;
  Rdbms::WideTextDataType sc_col_name;

  ColumnBindings GetColumnBindings() {
    return {{L"oo_type_key", &oo_type_key, 1, 0}, {L"oo_name", &oo_name, 64, 0}, {L"sc_col_name", &sc_col_name, 64, 0}};
  }
};

class IStageColNames {
 public:
  virtual ~IStageColNames() = default;

  virtual std::shared_ptr<IRowSet<StageColNameRow>> GetByObjKeyAndSourceColumn(std::int32_t objKey,
                                                                               const std::wstring& sourceColumn) = 0;
};

class StageColNames final : public IStageColNames, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<StageColNameRow>> GetByObjKeyAndSourceColumn(std::int32_t objKey,
                                                                       const std::wstring& sourceColumn) override;
};

struct StageColNamesCreation : DaoCreationDefaults {
  using Interface = IStageColNames;
  using Classes = EveryRepositoryType<StageColNames>;
};

}  // namespace Kelvarin::Dao
