#pragma once
// kv_app: one row per installed application, with its identifier, version, name, status, the time
// of installation and six counters. Where the repository makes the key (SQL Server, Db2) it is
// read back; elsewhere the insert computes it from the largest key so far. ap_app_key is the
// table's key, so two inserts that compute the same key do not both succeed.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct AppTableRow {
  Rdbms::IntegerDataType appKey;
  Rdbms::WideTextDataType identifier;
  Rdbms::WideTextDataType version;
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType description;
  Rdbms::WideTextDataType status;
  Rdbms::TimestampDataType installed;
  Rdbms::IntegerDataType addCount;
  Rdbms::IntegerDataType replaceCount;
  Rdbms::IntegerDataType createCount;
  Rdbms::IntegerDataType alterCount;
  Rdbms::IntegerDataType compileCount;
  Rdbms::IntegerDataType userKey;
  Rdbms::IntegerDataType deleteCount;

  ColumnBindings GetColumnBindings();
};

class IAppTable {
 public:
  virtual ~IAppTable() = default;

  // Installed now. The new key; -1 when it cannot be read.
  virtual std::int32_t Insert(const std::wstring& identifier, const std::wstring& version, const std::wstring& name,
                              const std::wstring& description, const std::wstring& status) = 0;
  virtual std::shared_ptr<IRowSet<AppTableRow>> GetByKey(std::int32_t appKey) = 0;
  // False when the database reports that no row was touched.
  virtual bool UpdateStatusAndCounts(std::int32_t appKey, const std::wstring& status, std::int32_t addCount,
                                     std::int32_t replaceCount, std::int32_t createCount, std::int32_t alterCount,
                                     std::int32_t compileCount, std::int32_t deleteCount) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class AppTable : public IAppTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<AppTableRow>> GetByKey(std::int32_t appKey) override;
  bool UpdateStatusAndCounts(std::int32_t appKey, const std::wstring& status, std::int32_t addCount,
                             std::int32_t replaceCount, std::int32_t createCount, std::int32_t alterCount,
                             std::int32_t compileCount, std::int32_t deleteCount) override;

 protected:
  // The insert with the installation time `now`; `key` is the key written, or empty where the
  // database makes the key without being asked (the column is then not named).
  void InsertApp(const std::wstring& key, const std::wstring& now, const std::wstring& identifier,
                 const std::wstring& version, const std::wstring& name, const std::wstring& description,
                 const std::wstring& status);
};

#define KV_APP_FLAVOUR(Name)                                                                                   \
  class AppTable##Name final : public AppTable {                                                               \
   public:                                                                                                     \
    using AppTable::AppTable;                                                                                  \
    std::int32_t Insert(const std::wstring& identifier, const std::wstring& version, const std::wstring& name, \
                        const std::wstring& description, const std::wstring& status) override;                 \
  };
KV_APP_FLAVOUR(SqlServer)
KV_APP_FLAVOUR(Db2)
KV_APP_FLAVOUR(Teradata)
KV_APP_FLAVOUR(Oracle)
#undef KV_APP_FLAVOUR

struct AppTableCreation : DaoCreationDefaults {
  using Interface = IAppTable;
  using Classes = FourFlavours<AppTableSqlServer, AppTableDb2, AppTableTeradata, AppTableOracle>;
};

}  // namespace Kelvarin::Dao
