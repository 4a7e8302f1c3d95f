#pragma once
// The column list of any object with a column table: each column's name and data type, in the
// object's column order. The object type chooses the column table and its columns. Read only.
// Keeps copies of the repository's table qualifier and statement terminator.

#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct BasicColumnInfoRow {
  Rdbms::WideTextDataType columnName;
  Rdbms::WideTextDataType dataType;

  // The name and data-type columns of the object type's column table; an OLAP measure group (23)
  // and an OLAP dimension (24) name and size them differently.
  ColumnBindings GetColumnBindings(std::int32_t objectType);
};

class IBasicColumnInfo {
 public:
  virtual ~IBasicColumnInfo() = default;

  // A type without a column table fails with the object-type lookup's std::logic_error.
  virtual std::shared_ptr<IRowSet<BasicColumnInfoRow>> GetColumnInfo(std::int32_t objectKey,
                                                                     std::int32_t objectType) = 0;
};

class BasicColumnInfo final : public IBasicColumnInfo, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<BasicColumnInfoRow>> GetColumnInfo(std::int32_t objectKey, std::int32_t objectType) override;
};

struct BasicColumnInfoCreation : DaoCreationDefaults {
  using Interface = IBasicColumnInfo;
  using Classes = EveryRepositoryType<BasicColumnInfo>;
};

}  // namespace Kelvarin::Dao
