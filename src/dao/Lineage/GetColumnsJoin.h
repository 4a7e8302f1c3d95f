#pragma once
// The column names of one table, found by object type and table name, in column order: the
// columns of every kind with a column table, the source columns of a source mapping, the
// measures of an OLAP cube and the attributes of an OLAP dimension. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct GetColumnsRow {
  Rdbms::WideTextDataType columnName;

  // The prefix only names the entry; each statement selects its own name column.
  ColumnBindings GetColumnBindings(const std::wstring& columnPrefix);
};

class IGetColumnsJoin {
 public:
  virtual ~IGetColumnsJoin() = default;

  // Names compare without regard to case. A type without columns is refused before any SQL runs
  // with a Kelvarin::Rdbms::ExceptionBase of return code 100.
  virtual std::shared_ptr<IRowSet<GetColumnsRow>> GetColumns(std::int32_t objectType,
                                                             const std::wstring& tableName) = 0;
};

class GetColumnsJoin final : public IGetColumnsJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetColumnsRow>> GetColumns(std::int32_t objectType, const std::wstring& tableName) override;
};

struct GetColumnsJoinCreation : DaoCreationDefaults {
  using Interface = IGetColumnsJoin;
  using Classes = EveryRepositoryType<GetColumnsJoin>;
};

}  // namespace Kelvarin::Dao
