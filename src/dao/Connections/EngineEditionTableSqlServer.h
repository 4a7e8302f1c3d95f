#pragma once
// The product version, engine edition and edition of the SQL Server database that holds the
// repository. Only a SQL Server repository has this class; it reads no repository table.

#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Bound by position; the names are those of the map only.
struct EngineEditionTableRow {
  Rdbms::WideTextDataType productVersion;  // as the server returns it, CHAR(128) untrimmed
  Rdbms::IntegerDataType engineEdition;
  Rdbms::WideTextDataType edition;  // likewise untrimmed

  ColumnBindings GetColumnBindings();
};

class IEngineEditionTable {
 public:
  virtual ~IEngineEditionTable() = default;

  virtual std::shared_ptr<IRowSet<EngineEditionTableRow>> GetEngineEdition() = 0;
};

class EngineEditionTableSqlServer final : public IEngineEditionTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<EngineEditionTableRow>> GetEngineEdition() override;
};

// Any repository type but SQL Server is refused; the lease form leases first all the same.
struct EngineEditionTableSqlServerCreation : DaoCreationDefaults {
  using Interface = IEngineEditionTable;
  using Classes = ClassesByRepositoryType<EngineEditionTableSqlServer, Refused, Refused, Refused, Refused>;
};

}  // namespace Kelvarin::Dao
