#pragma once
// Which objects feed a table: for one table, or every table, of an object type, the objects named
// as source tables by its columns, by a load table's columns, by a cube's or OLAP object's source
// column, or by the table's source mappings. A fed table with source mappings shows the mappings
// in place of its other sources. Each row names the source, the fed table and the fed table's
// update object. Read only.
//
// The statement builders are part of the interface, so that a subclass can replace any of them;
// GetSources builds its text through them.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Object type of a source mapping in the lineage answers.
inline constexpr std::int32_t kSourceMappingObjectType = 69;

struct GetTableSourcesRow {
  Rdbms::IntegerDataType objKey;         // the source; the mapping's key for a source-mapping row
  Rdbms::IntegerDataType objType;        // 69 for a source-mapping row
  Rdbms::WideTextDataType tableName;     // the source's name
  Rdbms::WideTextDataType updateName;    // the fed table's update object; NULL where there is none
  Rdbms::IntegerDataType derivedObjKey;  // the fed table (or load table, cube, OLAP object, mapping)

  ColumnBindings GetColumnBindings();
};

class IGetTableSources {
 public:
  virtual ~IGetTableSources() = default;

  // Object key 0 asks for every table of the type; group and project key 0 do not restrict; a
  // data-warehouse connection key is needed for load tables (type 8). Join columns name no
  // sources unless includeJoinColumns is set. A type without sources gives an empty row set.
  virtual std::shared_ptr<IRowSet<GetTableSourcesRow>> GetSources(std::int32_t objectType, std::int32_t objectKey,
                                                                   std::int32_t groupKey, std::int32_t projectKey,
                                                                   std::int32_t dwConnectionKey,
                                                                   bool includeJoinColumns) = 0;
  // What one source mapping (key 0: every mapping) reads.
  virtual std::shared_ptr<IRowSet<GetTableSourcesRow>> GetSourceMappingSources(std::int32_t sourceMappingKey) = 0;
  // The statement of GetSources (note the order of key and type), or empty when the type has none.
  virtual std::wstring BuildSourcesSql(std::int32_t objectKey, std::int32_t objectType, std::int32_t groupKey,
                                       std::int32_t projectKey, std::int32_t dwConnectionKey,
                                       bool includeJoinColumns) = 0;
  virtual std::wstring BuildColumnSourcesSql(const std::wstring& filter, std::int32_t objectType) = 0;
  virtual std::wstring BuildLoadTableSourcesSql(const std::wstring& filter, std::int32_t dwConnectionKey) = 0;
  virtual std::wstring BuildExportJoinRetroSourcesSql(const std::wstring& filter, std::int32_t objectType) = 0;
  // Objects that name their source in one column (cubes, OLAP measure groups and dimensions); an
  // empty update name gives NULL update names.
  virtual std::wstring BuildNamedSourceSql(const std::wstring& filter, const std::wstring& columnPrefix,
                                           const std::wstring& tableName, const std::wstring& sourceNameColumn,
                                           const std::wstring& updateName) = 0;
};

class GetTableSources : public IGetTableSources, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetTableSourcesRow>> GetSources(std::int32_t objectType, std::int32_t objectKey,
                                                           std::int32_t groupKey, std::int32_t projectKey,
                                                           std::int32_t dwConnectionKey,
                                                           bool includeJoinColumns) override;
  std::shared_ptr<IRowSet<GetTableSourcesRow>> GetSourceMappingSources(std::int32_t sourceMappingKey) override;
  std::wstring BuildSourcesSql(std::int32_t objectKey, std::int32_t objectType, std::int32_t groupKey,
                               std::int32_t projectKey, std::int32_t dwConnectionKey, bool includeJoinColumns) override;
  std::wstring BuildColumnSourcesSql(const std::wstring& filter, std::int32_t objectType) override;
  std::wstring BuildLoadTableSourcesSql(const std::wstring& filter, std::int32_t dwConnectionKey) override;
  std::wstring BuildExportJoinRetroSourcesSql(const std::wstring& filter, std::int32_t objectType) override;
  std::wstring BuildNamedSourceSql(const std::wstring& filter, const std::wstring& columnPrefix,
                                   const std::wstring& tableName, const std::wstring& sourceNameColumn,
                                   const std::wstring& updateName) override;

 private:
  // The joins and conditions that follow the joins of a statement; the project joins restrict
  // the sources (alias obj_objects), not the fed tables.
  std::wstring BuildFilter(std::int32_t groupKey, std::int32_t projectKey, std::int32_t objectKey,
                           std::int32_t objectType, bool includeJoinColumns) const;
  std::wstring BuildSourceMappingSourcesSql(const std::wstring& filter) const;
  // The source mappings of the fed tables, then the other sources of fed tables without one.
  std::wstring BuildSourceMappingUnionSql(const std::wstring& sourceMappingFilter, std::int32_t objectType,
                                          const std::wstring& innerSql) const;
};

struct GetTableSourcesCreation : DaoCreationDefaults {
  using Interface = IGetTableSources;
  using Classes = EveryRepositoryType<GetTableSources>;
};

}  // namespace Kelvarin::Dao
