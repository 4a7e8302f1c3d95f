#pragma once
// kv_dbc_target: the targets of a connection (kv_dbc_connect), each with its database, schema,
// work location and attributes. The repository makes a target's key on insert; each flavour
// writes the insert and reads the new key back in its own way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DbcTargetTableRow {
  Rdbms::IntegerDataType targetKey;
  Rdbms::WideTextDataType name;
  Rdbms::IntegerDataType connectKey;
  Rdbms::WideTextDataType database;
  Rdbms::WideTextDataType schema;
  Rdbms::WideTextDataType workUrl;
  Rdbms::WideTextDataType workDir;
  Rdbms::WideTextDataType tgtAttributes;

  ColumnBindings GetColumnBindings();
};

class IDbcTargetTable {
 public:
  // A member without a value leaves its column out; one with a value is written, also empty.
  struct OptionalColumns {
    std::optional<std::wstring> database;
    std::optional<std::wstring> schema;
    std::optional<std::wstring> workUrl;
    std::optional<std::wstring> workDir;
    std::optional<std::wstring> tgtAttributes;
  };

  virtual ~IDbcTargetTable() = default;

  // The new target's key; -1 when the key read finds none.
  virtual std::int32_t Insert(std::int32_t connectKey, const std::wstring& name, const OptionalColumns& columns) = 0;
  // Names compare without regard to case, within the connection.
  virtual std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByConnectKeyAndName(std::int32_t connectKey,
                                                                             const std::wstring& name) = 0;
  virtual std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByKey(std::int32_t targetKey) = 0;
  virtual std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByConnectKey(std::int32_t connectKey) = 0;
  virtual void DeleteByConnectKey(std::int32_t connectKey) = 0;
  virtual void DeleteByConnectKeyAndName(std::int32_t connectKey, const std::wstring& name) = 0;
  // Writes the set members only; runs nothing when none is set.
  virtual void Update(std::int32_t targetKey, const OptionalColumns& columns) = 0;
  virtual void Rename(std::int32_t connectKey, const std::wstring& oldName, const std::wstring& newName) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class DbcTargetTable : public IDbcTargetTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByConnectKeyAndName(std::int32_t connectKey,
                                                                     const std::wstring& name) override;
  std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByKey(std::int32_t targetKey) override;
  std::shared_ptr<IRowSet<DbcTargetTableRow>> GetByConnectKey(std::int32_t connectKey) override;
  void DeleteByConnectKey(std::int32_t connectKey) override;
  void DeleteByConnectKeyAndName(std::int32_t connectKey, const std::wstring& name) override;
  void Update(std::int32_t targetKey, const OptionalColumns& columns) override;
  void Rename(std::int32_t connectKey, const std::wstring& oldName, const std::wstring& newName) override;

 protected:
  // The insert; `key` is the value written into dt_target_key, or empty where the database makes
  // the key without being asked (the column is then not named).
  void InsertTarget(std::wstring_view key, std::int32_t connectKey, const std::wstring& name,
                    const OptionalColumns& columns);

 private:
  std::shared_ptr<IRowSet<DbcTargetTableRow>> Select(const std::wstring& where);
};

#define KV_DBC_TARGET_FLAVOUR(Name)                                                                                  \
  class DbcTargetTable##Name final : public DbcTargetTable {                                                         \
   public:                                                                                                           \
    using DbcTargetTable::DbcTargetTable;                                                                            \
    std::int32_t Insert(std::int32_t connectKey, const std::wstring& name, const OptionalColumns& columns) override; \
  };
KV_DBC_TARGET_FLAVOUR(SqlServer)
KV_DBC_TARGET_FLAVOUR(Db2)
// Finds the new target by its connection and name; fails when another target of the connection
// has the same name in other case, since either could be the new one.
KV_DBC_TARGET_FLAVOUR(Teradata)
KV_DBC_TARGET_FLAVOUR(Oracle)
#undef KV_DBC_TARGET_FLAVOUR

struct DbcTargetTableCreation : DaoCreationDefaults {
  using Interface = IDbcTargetTable;
  using Classes =
      FourFlavours<DbcTargetTableSqlServer, DbcTargetTableDb2, DbcTargetTableTeradata, DbcTargetTableOracle>;
};

}  // namespace Kelvarin::Dao
