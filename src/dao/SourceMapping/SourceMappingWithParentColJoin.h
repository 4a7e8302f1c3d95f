#pragma once
// The columns of a parent object side by side with one source mapping's settings for each, and
// the object type of the object that each mapping column names as its source table; in the
// parent's column order. The same SQL for every repository type.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The parent column's name, key, display name and data type (named with the parent's column
// prefix), the source object's type, then the mapping column.
struct SourceMappingWithParentColJoinRow : SourceMappingColTableRow {
  Rdbms::WideTextDataType colName;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType displayName;
  Rdbms::WideTextDataType dataType;
  Rdbms::IntegerDataType srcObjectType;  // oo_type_key; NULL when no object has that name

  ColumnBindings GetColumnBindings(const std::wstring& columnPrefix);
};

class ISourceMappingWithParentColJoin {
 public:
  using Rows = std::shared_ptr<IRowSet<SourceMappingWithParentColJoinRow>>;

  virtual ~ISourceMappingWithParentColJoin() = default;

  // The parent's column table and prefix as given (no object-type map); only columns with a row
  // in the mapping.
  virtual Rows GetBySourceMappingKey(const std::wstring& columnTable, const std::wstring& columnPrefix,
                                     std::int32_t sourceMappingKey) = 0;
  // Every mapping of that name (compared without regard to case) whose parent columns lie in the
  // column table of the object type, from all parents.
  virtual Rows GetBySourceMappingTableName(std::int32_t objectType, const std::wstring& name) = 0;
};

class SourceMappingWithParentColJoin final : public ISourceMappingWithParentColJoin, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  Rows GetBySourceMappingKey(const std::wstring& columnTable, const std::wstring& columnPrefix,
                             std::int32_t sourceMappingKey) override;
  Rows GetBySourceMappingTableName(std::int32_t objectType, const std::wstring& name) override;
};

struct SourceMappingWithParentColJoinCreation : DaoCreationDefaults {
  using Interface = ISourceMappingWithParentColJoin;
  using Classes = EveryRepositoryType<SourceMappingWithParentColJoin>;
};

}  // namespace Kelvarin::Dao
