#pragma once
// The load columns that take a given source table and column (names compared without regard to
// case) over the connection of the target holding the object named like the source table, or
// over a given connection when there is no such object, target or target connection. Columns of
// an object named like the source table itself are left out. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ListLoadTablesLoadingFromDwJoinRow {
  Rdbms::IntegerDataType objKey;       // the object named like the source table (NULL when none)
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType objName;
  Rdbms::WideTextDataType columnName;  // the load column

  ColumnBindings GetColumnBindings();
};

class IListLoadTablesLoadingFromDwJoin {
 public:
  virtual ~IListLoadTablesLoadingFromDwJoin() = default;

  virtual std::shared_ptr<IRowSet<ListLoadTablesLoadingFromDwJoinRow>> GetLoadTablesLoadingFromDw(
      const std::wstring& sourceTable, const std::wstring& sourceColumn, std::int32_t connectionKey) = 0;
};

class ListLoadTablesLoadingFromDwJoin final : public IListLoadTablesLoadingFromDwJoin,
                                              protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListLoadTablesLoadingFromDwJoinRow>> GetLoadTablesLoadingFromDw(
      const std::wstring& sourceTable, const std::wstring& sourceColumn, std::int32_t connectionKey) override;
};

struct ListLoadTablesLoadingFromDwJoinCreation : DaoCreationDefaults {
  using Interface = IListLoadTablesLoadingFromDwJoin;
  using Classes = EveryRepositoryType<ListLoadTablesLoadingFromDwJoin>;
};

}  // namespace Kelvarin::Dao
