#pragma once
// kv_database_type_attributes: text values stored under a key, a part number and a database type
// code. A row is addressed by its key (compared without regard to case) with its part number and
// database type; the key alone addresses all its rows.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DatabaseTypeAttributesTableRow {
  Rdbms::WideTextDataType key;
  Rdbms::IntegerDataType partNumber;
  Rdbms::IntegerDataType dbType;
  Rdbms::WideTextDataType value;

  ColumnBindings GetColumnBindings();
};

class IDatabaseTypeAttributesTable {
 public:
  virtual ~IDatabaseTypeAttributesTable() = default;

  virtual void Insert(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
                      const std::wstring& value) = 0;
  // Every part and database type of the key, in no particular order.
  virtual std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> GetByKey(const std::wstring& key) = 0;
  virtual std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> GetByKeyPartAndDbType(const std::wstring& key,
                                                                                         std::int32_t partNumber,
                                                                                         std::int32_t dbType) = 0;
  // These are false when the database reports that no row was touched.
  virtual bool Update(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
                      const std::wstring& value) = 0;
  virtual bool DeleteByKey(const std::wstring& key) = 0;
  virtual bool DeleteByKeyPartAndDbType(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType) = 0;
};

class DatabaseTypeAttributesTable final : public IDatabaseTypeAttributesTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
              const std::wstring& value) override;
  std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> GetByKey(const std::wstring& key) override;
  std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> GetByKeyPartAndDbType(const std::wstring& key,
                                                                                 std::int32_t partNumber,
                                                                                 std::int32_t dbType) override;
  bool Update(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
              const std::wstring& value) override;
  bool DeleteByKey(const std::wstring& key) override;
  bool DeleteByKeyPartAndDbType(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType) override;
};

struct DatabaseTypeAttributesTableCreation : DaoCreationDefaults {
  using Interface = IDatabaseTypeAttributesTable;
  using Classes = EveryRepositoryType<DatabaseTypeAttributesTable>;
};

}  // namespace Kelvarin::Dao
