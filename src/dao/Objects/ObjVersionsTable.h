#pragma once
// kv_obj_versions: one row per stored version of an object. The caller numbers the versions; the
// database's clock gives the creation date, and the retain-till date is a day at midnight. The
// flavours differ only in how an insert writes those two dates.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjVersionsTableRow {
  Rdbms::IntegerDataType versionNo;
  Rdbms::IntegerDataType objKey;
  Rdbms::WideTextDataType objName;
  Rdbms::IntegerDataType objTypeKey;
  Rdbms::WideTextDataType versionDescription;
  Rdbms::WideTextDataType versionDetail;
  Rdbms::TimestampDataType creationDate;
  Rdbms::TimestampDataType retainTillDate;
  Rdbms::IntegerDataType targetKey;

  ColumnBindings GetColumnBindings();
};

class IObjVersionsTable {
 public:
  virtual ~IObjVersionsTable() = default;

  virtual void Insert(std::int32_t versionNo, std::int32_t objKey, const std::wstring& objName, std::int32_t objTypeKey,
                      const std::wstring& description, const std::wstring& detail, std::int32_t retainYear,
                      std::int32_t retainMonth, std::int32_t retainDay, std::int32_t targetKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjVersionsTableRow>> GetByObjectKey(std::int32_t objKey) = 0;
  // Every row carrying the highest version number stored for that name (compared without regard
  // to case) and type.
  virtual std::shared_ptr<IRowSet<ObjVersionsTableRow>> GetLatestByObjectName(const std::wstring& objName,
                                                                              std::int32_t objTypeKey) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class ObjVersionsTable : public IObjVersionsTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ObjVersionsTableRow>> GetByObjectKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ObjVersionsTableRow>> GetLatestByObjectName(const std::wstring& objName,
                                                                      std::int32_t objTypeKey) override;

 protected:
  // How a flavour writes the two dates: the text between the detail's literal and the retain-till
  // day (closing the detail, the current time, opening the day's conversion), whether month and
  // day are written two digits wide, and the text that closes the conversion.
  struct DatePieces {
    std::wstring_view creation;
    bool paddedDay;
    std::wstring_view closing;
  };
  void InsertVersion(const DatePieces& pieces, std::int32_t versionNo, std::int32_t objKey, const std::wstring& objName,
                     std::int32_t objTypeKey, const std::wstring& description, const std::wstring& detail,
                     std::int32_t retainYear, std::int32_t retainMonth, std::int32_t retainDay, std::int32_t targetKey);
};

#define KV_OBJ_VERSIONS_FLAVOUR(Name)                                                                              \
  class ObjVersionsTable##Name final : public ObjVersionsTable {                                                   \
   public:                                                                                                         \
    using ObjVersionsTable::ObjVersionsTable;                                                                      \
    void Insert(std::int32_t versionNo, std::int32_t objKey, const std::wstring& objName, std::int32_t objTypeKey, \
                const std::wstring& description, const std::wstring& detail, std::int32_t retainYear,              \
                std::int32_t retainMonth, std::int32_t retainDay, std::int32_t targetKey) override;                \
  };
KV_OBJ_VERSIONS_FLAVOUR(SqlServer)
KV_OBJ_VERSIONS_FLAVOUR(Db2)
KV_OBJ_VERSIONS_FLAVOUR(Teradata)
KV_OBJ_VERSIONS_FLAVOUR(Oracle)
#undef KV_OBJ_VERSIONS_FLAVOUR

struct ObjVersionsTableCreation : DaoCreationDefaults {
  using Interface = IObjVersionsTable;
  using Classes =
      FourFlavours<ObjVersionsTableSqlServer, ObjVersionsTableDb2, ObjVersionsTableTeradata, ObjVersionsTableOracle>;
};

}  // namespace Kelvarin::Dao
