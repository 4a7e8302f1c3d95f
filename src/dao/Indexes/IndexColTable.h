#pragma once
// The columns of index definitions (kv_index_col): one row per column of an index, tied to its
// header by the index key and to the object that owns the index by the object key, placed by its
// column number. Every insert writes the keys it is given and returns the object key read back
// from the row with its index key and column number.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/ColumnLiterals.h"
#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The columns of kv_index_col, which its version copy kv_index_col_v repeats after the version
// number.
struct IndexColColumns {
  Rdbms::IntegerDataType ic_obj_key;
  Rdbms::IntegerDataType ic_index_key;
  Rdbms::IntegerDataType ic_column_no;
  Rdbms::WideTextDataType ic_column;
  Rdbms::WideTextDataType ic_foreign_table;
  Rdbms::WideTextDataType ic_foreign_column;
  Rdbms::WideTextDataType ic_column_order;
  Rdbms::WideTextDataType ic_table;
  Rdbms::WideTextDataType ic_include_flag;  // 'Y' for a column carried beside the key columns

  // ic_obj_key .. ic_include_flag, appended in column order.
  void AppendColumnBindings(ColumnBindings& bindings);
};

struct IndexColTableRow : IndexColColumns {
  ColumnBindings GetColumnBindings();
};

// Every column of an index column with its literal, in column order.
ColumnLiterals IndexColLiterals(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                                const std::wstring& column, const std::wstring& foreignTable,
                                const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                const std::wstring& table, const std::wstring& includeFlag);

class IIndexColTable {
 public:
  virtual ~IIndexColTable() = default;

  // Each insert returns the key read back, or -1 when no row is found. When more than one row
  // has the index key and column number, the new one cannot be told: std::runtime_error, and the
  // inserted row stays.
  virtual std::int32_t Insert(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                              const std::wstring& column, const std::wstring& foreignTable,
                              const std::wstring& foreignColumn, const std::wstring& columnOrder,
                              const std::wstring& table, const std::wstring& includeFlag) = 0;
  // Both foreign columns NULL.
  virtual std::int32_t InsertColumnWithNullForeignKey(std::int32_t objKey, std::int32_t indexKey,
                                                      const std::wstring& column, std::int32_t columnNo) = 0;
  virtual std::int32_t InsertForeignKeyColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                              std::int32_t columnNo, std::wstring foreignTable,
                                              std::wstring foreignColumn) = 0;
  // Both foreign columns NULL, the include flag 'Y'.
  virtual std::int32_t InsertIncludedColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                            std::int32_t columnNo) = 0;
  virtual std::int32_t InsertColumnWithForeignKey(std::int32_t objKey, std::int32_t indexKey,
                                                  const std::wstring& column, std::int32_t columnNo,
                                                  const std::wstring& foreignTable,
                                                  const std::wstring& foreignColumn) = 0;
  // The other columns take the table's defaults.
  virtual std::int32_t InsertColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                    std::int32_t columnNo) = 0;
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKey(std::int32_t indexKey) = 0;
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKeyOrderedByIncludeFlag(std::int32_t indexKey) = 0;
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKeyOrderedByColumnNo(std::int32_t indexKey) = 0;
  // The column name is compared without regard to case.
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetByObjKeyAndColumnName(std::int32_t objKey,
                                                                              const std::wstring& column) = 0;
  // The columns of the object's primary index ('P'; of several, the one with the highest key),
  // by column number.
  virtual std::shared_ptr<IRowSet<IndexColTableRow>> GetPrimaryIndexColumns(std::int32_t objKey) = 0;
  // The updates leave the object key as it is; false when no row matched.
  virtual bool UpdateByObjKey(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                              const std::wstring& column, const std::wstring& foreignTable,
                              const std::wstring& foreignColumn, const std::wstring& columnOrder,
                              const std::wstring& table, const std::wstring& includeFlag) = 0;
  virtual bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t objKey, std::int32_t columnNo,
                                const std::wstring& column, const std::wstring& foreignTable,
                                const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                const std::wstring& table, const std::wstring& includeFlag) = 0;
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  virtual bool DeleteByIndexKey(std::int32_t indexKey) = 0;
  virtual bool DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) = 0;
};

// The statements are the same for every repository type: the inserts write the keys they are
// given, so none depends on how a repository would make keys.
class IndexColTable : public IIndexColTable, protected RepositoryReferenceDao {
 public:
  std::int32_t Insert(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo, const std::wstring& column,
                      const std::wstring& foreignTable, const std::wstring& foreignColumn,
                      const std::wstring& columnOrder, const std::wstring& table,
                      const std::wstring& includeFlag) override;
  std::int32_t InsertColumnWithNullForeignKey(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                              std::int32_t columnNo) override;
  std::int32_t InsertForeignKeyColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                      std::int32_t columnNo, std::wstring foreignTable,
                                      std::wstring foreignColumn) override;
  std::int32_t InsertIncludedColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                    std::int32_t columnNo) override;
  std::int32_t InsertColumnWithForeignKey(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                          std::int32_t columnNo, const std::wstring& foreignTable,
                                          const std::wstring& foreignColumn) override;
  std::int32_t InsertColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                            std::int32_t columnNo) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKey(std::int32_t indexKey) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKeyOrderedByIncludeFlag(std::int32_t indexKey) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetByIndexKeyOrderedByColumnNo(std::int32_t indexKey) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetByObjKeyAndColumnName(std::int32_t objKey,
                                                                      const std::wstring& column) override;
  std::shared_ptr<IRowSet<IndexColTableRow>> GetPrimaryIndexColumns(std::int32_t objKey) override;
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo, const std::wstring& column,
                      const std::wstring& foreignTable, const std::wstring& foreignColumn,
                      const std::wstring& columnOrder, const std::wstring& table,
                      const std::wstring& includeFlag) override;
  bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t objKey, std::int32_t columnNo, const std::wstring& column,
                        const std::wstring& foreignTable, const std::wstring& foreignColumn,
                        const std::wstring& columnOrder, const std::wstring& table,
                        const std::wstring& includeFlag) override;
  bool DeleteByObjKey(std::int32_t objKey) override;
  bool DeleteByIndexKey(std::int32_t indexKey) override;
  bool DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) override;

 protected:
  using RepositoryReferenceDao::RepositoryReferenceDao;

 private:
  std::int32_t InsertAndReadBack(const std::wstring& insertSql, std::int32_t indexKey, std::int32_t columnNo);
  std::shared_ptr<IRowSet<IndexColTableRow>> Select(const std::wstring& filter);
  bool Update(const ColumnLiterals& columns, const std::wstring& where);
  bool DeleteWhere(const std::wstring& where);
};

class IndexColTableDb2 final : public IndexColTable {
 public:
  using IndexColTable::IndexColTable;
};

class IndexColTableOracle final : public IndexColTable {
 public:
  using IndexColTable::IndexColTable;
};

class IndexColTableSqlServer final : public IndexColTable {
 public:
  using IndexColTable::IndexColTable;
};

class IndexColTableTeradata final : public IndexColTable {
 public:
  using IndexColTable::IndexColTable;
};

struct IndexColTableCreation : DaoCreationDefaults {
  using Interface = IIndexColTable;
  using Classes = FourFlavours<IndexColTableSqlServer, IndexColTableDb2, IndexColTableTeradata, IndexColTableOracle>;
};

}  // namespace Kelvarin::Dao
