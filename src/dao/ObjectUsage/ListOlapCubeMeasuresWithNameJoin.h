#pragma once
// The measures of OLAP measure groups that take a given source table and column (names compared
// without regard to case), leaving one object out, with the measure group's object. Read only.
//
// Also the statement shape that the OLAP dimension-attribute lookup shares.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The pieces in which the two OLAP source-column lookups differ.
struct OlapSourceLookupShape {
  const wchar_t* firstTable;
  const wchar_t* secondTable;
  const wchar_t* firstJoin;
  const wchar_t* secondJoin;
  const wchar_t* tableComparison;
  const wchar_t* columnComparison;
  const wchar_t* exclusion;
};

// The lookup's statement with the names' quotes doubled, without the statement terminator.
std::wstring BuildOlapSourceLookupSql(const OlapSourceLookupShape& shape, const std::wstring& selectList,
                                      const std::wstring& qualifier, std::int32_t excludedObjectKey,
                                      const std::wstring& sourceTable, const std::wstring& sourceColumn);

struct ListOlapCubeMeasuresWithNameJoinRow {
  Rdbms::IntegerDataType objKey;  // the measure group's object
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType objName;
  Rdbms::WideTextDataType measureName;

  ColumnBindings GetColumnBindings();
};

class IListOlapCubeMeasuresWithNameJoin {
 public:
  virtual ~IListOlapCubeMeasuresWithNameJoin() = default;

  virtual std::shared_ptr<IRowSet<ListOlapCubeMeasuresWithNameJoinRow>> GetOlapCubeMeasuresWithName(
      std::int32_t excludedObjectKey, const std::wstring& sourceTable, const std::wstring& sourceColumn) = 0;
};

class ListOlapCubeMeasuresWithNameJoin final : public IListOlapCubeMeasuresWithNameJoin,
                                               protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ListOlapCubeMeasuresWithNameJoinRow>> GetOlapCubeMeasuresWithName(
      std::int32_t excludedObjectKey, const std::wstring& sourceTable, const std::wstring& sourceColumn) override;
};

struct ListOlapCubeMeasuresWithNameJoinCreation : DaoCreationDefaults {
  using Interface = IListOlapCubeMeasuresWithNameJoin;
  using Classes = EveryRepositoryType<ListOlapCubeMeasuresWithNameJoin>;
};

}  // namespace Kelvarin::Dao
