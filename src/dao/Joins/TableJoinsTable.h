#pragma once
// The joins between table objects (kv_table_joins): each row pairs a column of a parent object
// with a column of a child object. A join over several column pairs is stored as that many rows
// with consecutive keys, numbered by part; this class neither checks nor keeps that rule.

#include <cstdint>
#include <memory>
#include <optional>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct TableJoinsTableRow {
  Rdbms::IntegerDataType tj_join_key;
  Rdbms::IntegerDataType tj_parent_obj_key;
  Rdbms::IntegerDataType tj_parent_obj_type;
  Rdbms::IntegerDataType tj_parent_col_key;
  Rdbms::IntegerDataType tj_child_obj_key;
  Rdbms::IntegerDataType tj_child_obj_type;
  Rdbms::IntegerDataType tj_child_col_key;
  Rdbms::IntegerDataType tj_join_type;
  Rdbms::IntegerDataType tj_part;
  Rdbms::IntegerDataType tj_max_part;
  Rdbms::IntegerDataType tj_priority;
  Rdbms::WideTextDataType tj_parent_table;
  Rdbms::WideTextDataType tj_parent_column;
  Rdbms::WideTextDataType tj_child_table;
  Rdbms::WideTextDataType tj_child_column;
  Rdbms::WideTextDataType tj_options;

  ColumnBindings GetColumnBindings();
};

class ITableJoinsTable {
 public:
  virtual ~ITableJoinsTable() = default;

  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByJoinKey(std::int32_t joinKey) = 0;
  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByParentObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByParentColKey(std::int32_t colKey) = 0;
  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByChildObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByChildColKey(std::int32_t colKey) = 0;
  // The rows whose parent or child object key is 0.
  virtual std::shared_ptr<IRowSet<TableJoinsTableRow>> GetWithZeroObjKey() = 0;
  virtual bool IsTableEmpty() = 0;
  // Writes only the keys given; with none given the statement has no SET clause and the
  // database refuses it.
  virtual void UpdateByJoinKey(std::int32_t joinKey, const std::optional<std::int32_t>& parentObjKey,
                               const std::optional<std::int32_t>& childObjKey,
                               const std::optional<std::int32_t>& parentColKey,
                               const std::optional<std::int32_t>& childColKey) = 0;
  // The rows in which the object of that type is parent or child.
  virtual void DeleteByObjKeyAndType(std::int32_t objKey, std::int32_t objType) = 0;
};

class TableJoinsTable final : public ITableJoinsTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByJoinKey(std::int32_t joinKey) override;
  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByParentObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByParentColKey(std::int32_t colKey) override;
  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByChildObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetByChildColKey(std::int32_t colKey) override;
  std::shared_ptr<IRowSet<TableJoinsTableRow>> GetWithZeroObjKey() override;
  bool IsTableEmpty() override;
  void UpdateByJoinKey(std::int32_t joinKey, const std::optional<std::int32_t>& parentObjKey,
                       const std::optional<std::int32_t>& childObjKey, const std::optional<std::int32_t>& parentColKey,
                       const std::optional<std::int32_t>& childColKey) override;
  void DeleteByObjKeyAndType(std::int32_t objKey, std::int32_t objType) override;

 private:
  std::shared_ptr<IRowSet<TableJoinsTableRow>> Select(const std::wstring& condition);
};

struct TableJoinsTableCreation : DaoCreationDefaults {
  using Interface = ITableJoinsTable;
  using Classes = EveryRepositoryType<TableJoinsTable>;
};

}  // namespace Kelvarin::Dao
