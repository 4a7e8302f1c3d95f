#pragma once
// For one stage table: the distinct source tables of its columns that name a repository object
// (matched by name without regard to case), each with that object's type; a name two objects of
// different types share gives one row per type. Same SQL for every repository type.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct StageColSourceTableRow {
  Rdbms::WideTextDataType sc_src_table;
  Rdbms::IntegerDataType oo_type_key;

  ColumnBindings GetColumnBindings() {
    return {{L"sc_src_table", &sc_src_table, 64, 0}, {L"oo_type_key", &oo_type_key, 1, 0}};
  }
};

class IStageColSourceTables {
 public:
  virtual ~IStageColSourceTables() = default;

  virtual std::shared_ptr<IRowSet<StageColSourceTableRow>> GetByObjKey(std::int32_t objKey) = 0;
};

class StageColSourceTables final : public IStageColSourceTables, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<StageColSourceTableRow>> GetByObjKey(std::int32_t objKey) override;
};

struct StageColSourceTablesCreation : DaoCreationDefaults {
  using Interface = IStageColSourceTables;
  using Classes = EveryRepositoryType<StageColSourceTables>;
};

}  // namespace Kelvarin::Dao
