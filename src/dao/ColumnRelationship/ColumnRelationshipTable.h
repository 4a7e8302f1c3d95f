#pragma once
// The table kv_column_relationship: under a one-character relationship type, a column of an
// object has an ordered list of related columns; row (object, column, type, order, related
// column) puts the related column at that position of the list. Inserts, reads, updates and
// deletes rows by object, column or related column; updates and deletes tell whether they
// touched a row.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ColumnRelationshipTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType relType;
  Rdbms::IntegerDataType order;
  Rdbms::IntegerDataType relColKey;

  ColumnBindings GetColumnBindings();
};

class IColumnRelationshipTable {
 public:
  virtual ~IColumnRelationshipTable() = default;

  virtual void Insert(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType, std::int32_t order,
                      std::int32_t relColKey) = 0;
  virtual std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByColKey(std::int32_t colKey) = 0;
  virtual std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByRelColKey(std::int32_t relColKey) = 0;
  // In list order (cr_order); the other reads set no order.
  virtual std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByObjKeyColKeyAndRelType(
      std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) = 0;
  // Every row of the object gets the same four values.
  virtual bool UpdateByObjKey(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType,
                              std::int32_t order, std::int32_t relColKey) = 0;
  virtual bool UpdateByColKey(std::int32_t colKey, const std::wstring& relType, std::int32_t order,
                              std::int32_t relColKey) = 0;
  virtual bool UpdateByRelColKey(std::int32_t relColKey, std::int32_t colKey, const std::wstring& relType,
                                 std::int32_t order) = 0;
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  virtual bool DeleteByObjKeyAndColKey(std::int32_t objKey, std::int32_t colKey) = 0;
  virtual bool DeleteByRelColKey(std::int32_t relColKey) = 0;
};

class ColumnRelationshipTable final : public IColumnRelationshipTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType, std::int32_t order,
              std::int32_t relColKey) override;
  std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByColKey(std::int32_t colKey) override;
  std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByRelColKey(std::int32_t relColKey) override;
  std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> GetByObjKeyColKeyAndRelType(
      std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) override;
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t colKey, const std::wstring& relType, std::int32_t order,
                      std::int32_t relColKey) override;
  bool UpdateByColKey(std::int32_t colKey, const std::wstring& relType, std::int32_t order,
                      std::int32_t relColKey) override;
  bool UpdateByRelColKey(std::int32_t relColKey, std::int32_t colKey, const std::wstring& relType,
                         std::int32_t order) override;
  bool DeleteByObjKey(std::int32_t objKey) override;
  bool DeleteByObjKeyAndColKey(std::int32_t objKey, std::int32_t colKey) override;
  bool DeleteByRelColKey(std::int32_t relColKey) override;

 private:
  std::shared_ptr<IRowSet<ColumnRelationshipTableRow>> Read(const std::wstring& table, const std::wstring& where);
  bool Update(const std::wstring& setAndWhere);
  bool Delete(const std::wstring& where);
};

struct ColumnRelationshipTableCreation : DaoCreationDefaults {
  using Interface = IColumnRelationshipTable;
  using Classes = EveryRepositoryType<ColumnRelationshipTable>;
};

}  // namespace Kelvarin::Dao
