#pragma once
// Which columns of which objects take their data from a given source table and column: load
// columns, merge-type stage tables, the column tables of ten table kinds, the source mappings of
// six of them, OLAP measures and OLAP dimension attributes, optionally within one project or one
// project group. Objects named like their source table are left out. Read only.
//
// The dialects differ in how the merge-type stage tables are found (and Oracle in the load
// columns' fallback function); the factory builds the flavour of the repository type.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct GetDerivedKeyAndColumnRow {
  Rdbms::IntegerDataType objKey;       // the derived object
  Rdbms::IntegerDataType objType;
  Rdbms::WideTextDataType tableName;
  Rdbms::WideTextDataType colName;     // the derived column
  Rdbms::IntegerDataType sourceKey;    // the source mapping of a source-mapping column, else NULL
  Rdbms::WideTextDataType sourceName;  // that mapping's table name, else NULL
  Rdbms::WideTextDataType srcTable;
  Rdbms::WideTextDataType srcColumn;

  ColumnBindings GetColumnBindings();
};

// Table and column names are compared without regard to case; an empty table name does not
// restrict. Group and project key 0 do not restrict. Fragments carry no statement terminator.
class IGetDerivedKeyAndColumn {
 public:
  virtual ~IGetDerivedKeyAndColumn() = default;

  virtual std::shared_ptr<IRowSet<GetDerivedKeyAndColumnRow>> GetDerivedColumns(const std::wstring& table,
                                                                                 const std::wstring& column,
                                                                                 std::int32_t dwConnectionKey,
                                                                                 std::int32_t groupKey,
                                                                                 std::int32_t projectKey) = 0;
  virtual std::wstring BuildDerivedColumnsSql(const std::wstring& table, const std::wstring& column,
                                              std::int32_t dwConnectionKey, std::int32_t groupKey,
                                              std::int32_t projectKey) = 0;
  virtual std::wstring BuildLoadColumnsSql(const std::wstring& table, const std::wstring& column,
                                           std::int32_t dwConnectionKey) = 0;
  virtual std::wstring BuildObjectColumnsSql(const std::wstring& table, const std::wstring& column,
                                             std::int32_t objectType) = 0;
  // The keys of the stage tables whose generation text makes them merge-type tables.
  virtual std::wstring BuildMergeStageTablesSql(const std::wstring& table) = 0;
  virtual std::wstring BuildStageColumnsSql(const std::wstring& table, const std::wstring& column) = 0;
  virtual std::wstring BuildOlapMeasuresSql(const std::wstring& table, const std::wstring& column) = 0;
  virtual std::wstring BuildOlapDimensionAttributesSql(const std::wstring& table, const std::wstring& column) = 0;
  virtual std::wstring BuildSourceMappingColumnsSql(const std::wstring& table, const std::wstring& column,
                                                    std::int32_t objectType) = 0;
};

class GetDerivedKeyAndColumn : public IGetDerivedKeyAndColumn, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetDerivedKeyAndColumnRow>> GetDerivedColumns(const std::wstring& table,
                                                                         const std::wstring& column,
                                                                         std::int32_t dwConnectionKey,
                                                                         std::int32_t groupKey,
                                                                         std::int32_t projectKey) override;
  std::wstring BuildDerivedColumnsSql(const std::wstring& table, const std::wstring& column,
                                      std::int32_t dwConnectionKey, std::int32_t groupKey,
                                      std::int32_t projectKey) override;
  std::wstring BuildLoadColumnsSql(const std::wstring& table, const std::wstring& column,
                                   std::int32_t dwConnectionKey) override;
  std::wstring BuildObjectColumnsSql(const std::wstring& table, const std::wstring& column,
                                     std::int32_t objectType) override;
  std::wstring BuildStageColumnsSql(const std::wstring& table, const std::wstring& column) override;
  std::wstring BuildOlapMeasuresSql(const std::wstring& table, const std::wstring& column) override;
  std::wstring BuildOlapDimensionAttributesSql(const std::wstring& table, const std::wstring& column) override;
  std::wstring BuildSourceMappingColumnsSql(const std::wstring& table, const std::wstring& column,
                                            std::int32_t objectType) override;

 protected:
  // The load-column fragment with the function that stands in for the target's missing
  // connection (COALESCE, or NVL on Oracle).
  std::wstring BuildLoadColumnsSqlWith(const std::wstring& table, const std::wstring& column,
                                       std::int32_t dwConnectionKey, const wchar_t* fallbackFunction) const;
  // The merge-stage text of a dialect (its format takes the qualifier twice and the filter).
  std::wstring FormatMergeStageTablesSql(const wchar_t* format, const std::wstring& table) const;
};

class GetDerivedKeyAndColumnSqlServer final : public GetDerivedKeyAndColumn {
 public:
  using GetDerivedKeyAndColumn::GetDerivedKeyAndColumn;
  std::wstring BuildMergeStageTablesSql(const std::wstring& table) override;
};

class GetDerivedKeyAndColumnDb2 final : public GetDerivedKeyAndColumn {
 public:
  using GetDerivedKeyAndColumn::GetDerivedKeyAndColumn;
  std::wstring BuildMergeStageTablesSql(const std::wstring& table) override;
};

// Merge-type stage tables are those with "sbtype=merge" or "sbtype=2" here ("5" elsewhere).
class GetDerivedKeyAndColumnTeradata final : public GetDerivedKeyAndColumn {
 public:
  using GetDerivedKeyAndColumn::GetDerivedKeyAndColumn;
  std::wstring BuildMergeStageTablesSql(const std::wstring& table) override;
};

class GetDerivedKeyAndColumnOracle final : public GetDerivedKeyAndColumn {
 public:
  using GetDerivedKeyAndColumn::GetDerivedKeyAndColumn;
  std::wstring BuildLoadColumnsSql(const std::wstring& table, const std::wstring& column,
                                   std::int32_t dwConnectionKey) override;
  std::wstring BuildMergeStageTablesSql(const std::wstring& table) override;
};

// The statement is settled before the repository type is read (and released on a refusal).
struct GetDerivedKeyAndColumnCreation : DaoCreationDefaults {
  using Interface = IGetDerivedKeyAndColumn;
  using Classes = FourFlavours<GetDerivedKeyAndColumnSqlServer, GetDerivedKeyAndColumnDb2,
                               GetDerivedKeyAndColumnTeradata, GetDerivedKeyAndColumnOracle>;
  static constexpr StatementOrder statementOrder = StatementOrder::StatementFirst;
};

}  // namespace Kelvarin::Dao
