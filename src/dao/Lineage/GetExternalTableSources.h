#pragma once
// The external sources of load tables or retro tables: the source-table names their columns
// give, with the load settings and the connection the data comes over, leaving out what comes
// over the data-warehouse connection or over any connection with a target. Read only.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct GetExternalTableSourceRow {
  Rdbms::WideTextDataType extName;       // the source-table name a column gives
  Rdbms::WideTextDataType dbId;          // the connection's columns are NULL without a connection
  Rdbms::WideTextDataType odbcSource;
  Rdbms::WideTextDataType conName;
  Rdbms::WideTextDataType conType;
  Rdbms::WideTextDataType loadType;      // NULL for retro tables
  Rdbms::WideTextDataType sourceSchema;
  Rdbms::WideTextDataType dblinkId;
  Rdbms::WideTextDataType filePath;      // NULL for retro tables
  Rdbms::WideTextDataType fileName;      // NULL for retro tables
  Rdbms::WideTextDataType scriptName;    // NULL without a script, and for retro tables
  Rdbms::IntegerDataType scriptKey;      // 0 for retro tables
  Rdbms::IntegerDataType derivedObjKey;  // the load or retro table that reads the source

  ColumnBindings GetColumnBindings();
};

class IGetExternalTableSources {
 public:
  virtual ~IGetExternalTableSources() = default;

  // Object type 8 (load table), 21 or 22 (retro tables); object key 0 asks for every table of
  // the kind. Any other type is refused (std::logic_error "Invalid object type") before SQL runs.
  virtual std::shared_ptr<IRowSet<GetExternalTableSourceRow>> GetExternalSources(std::int32_t objectKey,
                                                                                 std::int32_t objectType,
                                                                                 std::int32_t dwConnectionKey) = 0;
};

class GetExternalTableSources final : public IGetExternalTableSources, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<GetExternalTableSourceRow>> GetExternalSources(std::int32_t objectKey,
                                                                         std::int32_t objectType,
                                                                         std::int32_t dwConnectionKey) override;

 private:
  std::wstring BuildLoadTableExternalSourcesSql(std::int32_t objectKey, std::int32_t dwConnectionKey) const;
  std::wstring BuildRetroExternalSourcesSql(std::int32_t objectKey, std::int32_t dwConnectionKey) const;

  struct ExternalSourceColumns {
    const wchar_t* columnPrefix;  // of the column table
    const wchar_t* connectKey;    // the table's connection column
  };
  // The select list, tables and "WHERE " of a kind, followed by the conditions both kinds share.
  std::wstring BuildExternalSourcesSql(std::wstring sql, ExternalSourceColumns columns, std::int32_t objectKey,
                                       std::int32_t dwConnectionKey) const;
};

struct GetExternalTableSourcesCreation : DaoCreationDefaults {
  using Interface = IGetExternalTableSources;
  using Classes = EveryRepositoryType<GetExternalTableSources>;
};

}  // namespace Kelvarin::Dao
