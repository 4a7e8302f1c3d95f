#pragma once
// kv_meta_db_functions: a catalogue of database functions, each with a key the database makes
// (mdf_func_key), its name, the function set and database it belongs to, a group within the set
// with its order, the function's order, a description, syntax and model texts, two column
// numbers and the time of its last change. Only an insert depends on the repository type: each
// flavour makes and reads back the key its own way.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "odbc_client/OdbcTypes.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaDbFunctionsTableRow {
  Rdbms::IntegerDataType mdf_func_key;
  Rdbms::WideTextDataType mdf_name;
  Rdbms::WideTextDataType mdf_set_name;
  Rdbms::WideTextDataType mdf_db_name;
  Rdbms::WideTextDataType mdf_group;
  Rdbms::IntegerDataType mdf_group_order;
  Rdbms::IntegerDataType mdf_func_order;
  Rdbms::WideTextDataType mdf_description;
  Rdbms::WideTextDataType mdf_syntax;
  Rdbms::WideTextDataType mdf_model;
  Rdbms::IntegerDataType mdf_def_col_start;
  Rdbms::IntegerDataType mdf_def_col_end;
  Rdbms::TimestampDataType mdf_updated;

  ColumnBindings GetColumnBindings();
};

struct MetaDbFunctionsSetName {
  Rdbms::WideTextDataType mdf_set_name;

  ColumnBindings GetColumnBindings();
};

// Bound twice as wide as the same column of a whole row.
struct MetaDbFunctionsDatabaseName {
  Rdbms::WideTextDataType mdf_db_name;

  ColumnBindings GetColumnBindings();
};

// Every column of a function but its key.
struct MetaDbFunctionValues {
  std::wstring mdf_name;
  std::wstring mdf_set_name;
  std::wstring mdf_db_name;
  std::wstring mdf_group;
  std::int32_t mdf_group_order = 0;
  std::int32_t mdf_func_order = 0;
  std::wstring mdf_description;
  std::wstring mdf_syntax;
  std::wstring mdf_model;
  std::int32_t mdf_def_col_start = 0;
  std::int32_t mdf_def_col_end = 0;
  SQL_TIMESTAMP_STRUCT mdf_updated{};
};

class IMetaDbFunctionsTable {
 public:
  virtual ~IMetaDbFunctionsTable() = default;

  // The key of the new row, -1 when it cannot be read back; the row stays in every case. Where
  // the key is found by the values written, a second row holding them is a failure
  // (kNewRowKeyNotUniqueText).
  virtual std::int32_t Insert(const MetaDbFunctionValues& values) = 0;
  // Each distinct value once, in no promised order.
  virtual std::shared_ptr<IRowSet<MetaDbFunctionsSetName>> GetSetNames() = 0;
  virtual std::shared_ptr<IRowSet<MetaDbFunctionsDatabaseName>> GetDatabaseNames() = 0;
  virtual std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetByKey(std::int32_t key) = 0;
  // Names are compared without regard to case. Ordered by group order, then function order.
  virtual std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetBySetName(const std::wstring& setName) = 0;
  virtual std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetByNameGroupSetNameAndDatabaseName(
      const std::wstring& name, const std::wstring& group, const std::wstring& setName,
      const std::wstring& databaseName) = 0;
  // Every column but the key. False when no row has the key.
  virtual bool Update(std::int32_t key, const MetaDbFunctionValues& values) = 0;
  // The new name is stored as given. False when no row matched.
  virtual bool UpdateSetName(const std::wstring& oldSetName, const std::wstring& newSetName) = 0;
  virtual bool DeleteBySetName(const std::wstring& setName) = 0;
};

class MetaDbFunctionsTable : public IMetaDbFunctionsTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<MetaDbFunctionsSetName>> GetSetNames() override;
  std::shared_ptr<IRowSet<MetaDbFunctionsDatabaseName>> GetDatabaseNames() override;
  std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetByKey(std::int32_t key) override;
  std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetBySetName(const std::wstring& setName) override;
  std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> GetByNameGroupSetNameAndDatabaseName(
      const std::wstring& name, const std::wstring& group, const std::wstring& setName,
      const std::wstring& databaseName) override;
  bool Update(std::int32_t key, const MetaDbFunctionValues& values) override;
  bool UpdateSetName(const std::wstring& oldSetName, const std::wstring& newSetName) override;
  bool DeleteBySetName(const std::wstring& setName) override;

 protected:
  // `key` is the value written into mdf_func_key, or empty where the database makes the key
  // without being asked (the column is then not named); `updated` is the time as a literal.
  void InsertFunction(const std::wstring& key, const MetaDbFunctionValues& values, const std::wstring& updated);
  // The fraction digits of the time an update writes.
  virtual std::uint32_t UpdatedFractionDigits() const { return 7; }
};

#define KV_META_DB_FUNCTIONS_FLAVOUR(Name)                               \
  class MetaDbFunctionsTable##Name final : public MetaDbFunctionsTable { \
   public:                                                               \
    using MetaDbFunctionsTable::MetaDbFunctionsTable;                    \
    std::int32_t Insert(const MetaDbFunctionValues& values) override;    \
  };
KV_META_DB_FUNCTIONS_FLAVOUR(SqlServer)
KV_META_DB_FUNCTIONS_FLAVOUR(Db2)
KV_META_DB_FUNCTIONS_FLAVOUR(Oracle)
#undef KV_META_DB_FUNCTIONS_FLAVOUR

class MetaDbFunctionsTableTeradata final : public MetaDbFunctionsTable {
 public:
  using MetaDbFunctionsTable::MetaDbFunctionsTable;
  std::int32_t Insert(const MetaDbFunctionValues& values) override;

 protected:
  // A TIMESTAMP(6) column takes no seventh digit.
  std::uint32_t UpdatedFractionDigits() const override { return 6; }
};

struct MetaDbFunctionsTableCreation : DaoCreationDefaults {
  using Interface = IMetaDbFunctionsTable;
  using Classes = FourFlavours<MetaDbFunctionsTableSqlServer, MetaDbFunctionsTableDb2, MetaDbFunctionsTableTeradata,
                               MetaDbFunctionsTableOracle>;
};

}  // namespace Kelvarin::Dao
