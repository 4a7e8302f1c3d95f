#pragma once
// The tables of one object kind that use a given short name (compared without regard to case),
// optionally leaving one table out by name. The kind is named by its object table and column
// prefix, as the object-type lookups give them; any other pair is refused before SQL runs, since
// both are written into the statement as names. Read only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ShortNameJoinRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType tableName;  // the kind's own table-name column
  Rdbms::WideTextDataType shortName;  // the kind's own short-name column

  ColumnBindings GetColumnBindings();
};

class IShortNameJoin {
 public:
  virtual ~IShortNameJoin() = default;

  virtual std::shared_ptr<IRowSet<ShortNameJoinRow>> GetTablesWithShortName(
      const std::wstring& shortName, const std::optional<std::wstring>& excludedTableName,
      const std::wstring& kindTableName, const std::wstring& kindColumnPrefix) = 0;
};

class ShortNameJoin final : public IShortNameJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // A pair that is not an object kind's table and prefix: std::invalid_argument.
  std::shared_ptr<IRowSet<ShortNameJoinRow>> GetTablesWithShortName(const std::wstring& shortName,
                                                                    const std::optional<std::wstring>& excludedTableName,
                                                                    const std::wstring& kindTableName,
                                                                    const std::wstring& kindColumnPrefix) override;
};

struct ShortNameJoinCreation : DaoCreationDefaults {
  using Interface = IShortNameJoin;
  using Classes = EveryRepositoryType<ShortNameJoin>;
};

}  // namespace Kelvarin::Dao
