#pragma once
// The source table and column, the source object's type and the parent column of every column
// of the source mappings of a name. The same SQL for every repository type.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct SourceMappingSourceColRow {
  Rdbms::WideTextDataType srcTable;
  Rdbms::WideTextDataType srcColumn;
  Rdbms::IntegerDataType srcObjectType;  // oo_type_key; NULL when no object has that name
  Rdbms::IntegerDataType parentColKey;

  ColumnBindings GetColumnBindings();
};

class ISourceMappingSourceCol {
 public:
  virtual ~ISourceMappingSourceCol() = default;

  // The mapping's name compared without regard to case; rows in no defined order.
  virtual std::shared_ptr<IRowSet<SourceMappingSourceColRow>> GetBySourceMappingTableName(const std::wstring& name) = 0;
};

class SourceMappingSourceCol final : public ISourceMappingSourceCol, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<SourceMappingSourceColRow>> GetBySourceMappingTableName(const std::wstring& name) override;
};

struct SourceMappingSourceColCreation : DaoCreationDefaults {
  using Interface = ISourceMappingSourceCol;
  using Classes = EveryRepositoryType<SourceMappingSourceCol>;
};

}  // namespace Kelvarin::Dao
