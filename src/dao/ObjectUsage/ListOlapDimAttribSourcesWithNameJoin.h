#pragma once
// The attribute sources of OLAP dimensions that take a given source table and column (names
// compared without regard to case), leaving one object out, with the attribute's name and the
// object that owns the attribute. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ListOlapDimAttribSourcesWithNameJoinRow {
  Rdbms::IntegerDataType objKey;  // the attribute source's object
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType objName;
  Rdbms::WideTextDataType attributeName;

  ColumnBindings GetColumnBindings();
};

class IListOlapDimAttribSourcesWithNameJoin {
 public:
  virtual ~IListOlapDimAttribSourcesWithNameJoin() = default;

  virtual std::shared_ptr<IRowSet<ListOlapDimAttribSourcesWithNameJoinRow>> GetOlapDimAttribSourcesWithName(
      std::int32_t excludedObjectKey, const std::wstring& sourceTable, const std::wstring& sourceColumn) = 0;
};

class ListOlapDimAttribSourcesWithNameJoin final : public IListOlapDimAttribSourcesWithNameJoin,
                                                   protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListOlapDimAttribSourcesWithNameJoinRow>> GetOlapDimAttribSourcesWithName(
      std::int32_t excludedObjectKey, const std::wstring& sourceTable, const std::wstring& sourceColumn) override;
};

struct ListOlapDimAttribSourcesWithNameJoinCreation : DaoCreationDefaults {
  using Interface = IListOlapDimAttribSourcesWithNameJoin;
  using Classes = EveryRepositoryType<ListOlapDimAttribSourcesWithNameJoin>;
};

}  // namespace Kelvarin::Dao
