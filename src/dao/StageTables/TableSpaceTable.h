#pragma once
// The tablespace of a table object, given its object type and its table name (without regard to
// case), read from the record table of its kind. For an index (object type 10) the name is that
// of the index (ih_index_name of kv_index_header). Same SQL for every repository type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"

namespace Kelvarin::Dao {

class ITableSpaceTable {
 public:
  virtual ~ITableSpaceTable() = default;

  // Nothing for an object type without a record table (no statement runs) or a name no row
  // carries; an empty text for a NULL tablespace. A tablespace wider than 64 characters is
  // refused (std::logic_error "Data is not valid").
  virtual std::optional<std::wstring> GetTablespace(std::int32_t objectType, const std::wstring& tableName) = 0;
};

class TableSpaceTable final : public ITableSpaceTable, private CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::optional<std::wstring> GetTablespace(std::int32_t objectType, const std::wstring& tableName) override;
};

struct TableSpaceTableCreation : DaoCreationDefaults {
  using Interface = ITableSpaceTable;
  using Classes = EveryRepositoryType<TableSpaceTable>;
};

}  // namespace Kelvarin::Dao
