#pragma once
// kv_meta_tables: a catalogue of tables kept by name, each with a schema, a table and a version
// number. Names are compared without regard to case. The SQL is the same for every repository
// type.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct MetaTablesTableRow {
  Rdbms::WideTextDataType mt_name;
  Rdbms::WideTextDataType mt_schema;
  Rdbms::WideTextDataType mt_table;
  Rdbms::IntegerDataType mt_version;

  ColumnBindings GetColumnBindings();
};

class IMetaTablesTable {
 public:
  virtual ~IMetaTablesTable() = default;

  virtual std::shared_ptr<IRowSet<MetaTablesTableRow>> GetByName(const std::wstring& name) = 0;
};

class MetaTablesTable final : public IMetaTablesTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<MetaTablesTableRow>> GetByName(const std::wstring& name) override;
};

struct MetaTablesTableCreation : DaoCreationDefaults {
  using Interface = IMetaTablesTable;
  using Classes = EveryRepositoryType<MetaTablesTable>;
};

}  // namespace Kelvarin::Dao
