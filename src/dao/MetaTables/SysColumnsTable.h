#pragma once
// The column names of one table of the repository's database, in the table's own column order,
// read from the catalog of the database that holds the repository; each flavour reads its own
// catalog. No kv_ table is read.

#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct SysColumnsTableRow {
  Rdbms::WideTextDataType ColumnName;  // the first result column, whatever the catalog calls it

  ColumnBindings GetColumnBindings();
};

class ISysColumnsTable {
 public:
  virtual ~ISysColumnsTable() = default;

  // `databaseName` is the schema, owner or database that holds the table. Empty when the catalog
  // lists no such table.
  virtual std::vector<std::wstring> GetByTableNameAndDatabaseName(const std::wstring& tableName,
                                                                  const std::wstring& databaseName) = 0;
};

class SysColumnsTable : public ISysColumnsTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

 protected:
  // Runs the catalog query (without its terminator) and collects the first column of each row.
  std::vector<std::wstring> ReadColumnNames(const std::wstring& query);
};

#define KV_SYS_COLUMNS_FLAVOUR(Name)                                                                    \
  class SysColumnsTable##Name final : public SysColumnsTable {                                          \
   public:                                                                                              \
    using SysColumnsTable::SysColumnsTable;                                                             \
    std::vector<std::wstring> GetByTableNameAndDatabaseName(const std::wstring& tableName,              \
                                                            const std::wstring& databaseName) override; \
  };
KV_SYS_COLUMNS_FLAVOUR(SqlServer)
KV_SYS_COLUMNS_FLAVOUR(Db2)
KV_SYS_COLUMNS_FLAVOUR(Teradata)
KV_SYS_COLUMNS_FLAVOUR(Oracle)
#undef KV_SYS_COLUMNS_FLAVOUR

struct SysColumnsTableCreation : DaoCreationDefaults {
  using Interface = ISysColumnsTable;
  using Classes =
      FourFlavours<SysColumnsTableSqlServer, SysColumnsTableDb2, SysColumnsTableTeradata, SysColumnsTableOracle>;
};

}  // namespace Kelvarin::Dao
