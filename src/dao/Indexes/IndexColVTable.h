#pragma once
// Stored versions of index columns (kv_index_col_v): a version number in front of the columns of
// kv_index_col. Callers choose the version numbers. The insert writes the keys it is given and
// returns the object key read back from the row with its version number, index key and column
// number; the selects, updates and deletes match every stored version alike.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/Indexes/IndexColTable.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct IndexColVTableRow : IndexColColumns {
  Rdbms::IntegerDataType ic_version_no;

  // ic_version_no, then the columns of kv_index_col.
  ColumnBindings GetColumnBindings();
};

class IIndexColVTable {
 public:
  virtual ~IIndexColVTable() = default;

  // The key read back, or -1 when no row is found. When more than one row has the version
  // number, index key and column number, the new one cannot be told: std::runtime_error, and
  // the inserted row stays.
  virtual std::int32_t Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                              const std::wstring& column, const std::wstring& foreignTable,
                              const std::wstring& foreignColumn, const std::wstring& columnOrder,
                              const std::wstring& table, const std::wstring& includeFlag) = 0;
  virtual std::shared_ptr<IRowSet<IndexColVTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<IndexColVTableRow>> GetByIndexKey(std::int32_t indexKey) = 0;
  // The updates leave the object key as it is; false when no row matched.
  virtual bool UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey, std::int32_t columnNo,
                              const std::wstring& column, const std::wstring& foreignTable,
                              const std::wstring& foreignColumn, const std::wstring& columnOrder,
                              const std::wstring& table, const std::wstring& includeFlag) = 0;
  virtual bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey,
                                std::int32_t columnNo, const std::wstring& column, const std::wstring& foreignTable,
                                const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                const std::wstring& table, const std::wstring& includeFlag) = 0;
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  virtual bool DeleteByIndexKey(std::int32_t indexKey) = 0;
};

// The statements are the same for every repository type: the insert writes the keys it is
// given, so none depends on how a repository would make keys.
class IndexColVTable : public IIndexColVTable, protected RepositoryReferenceDao {
 public:
  std::int32_t Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                      const std::wstring& column, const std::wstring& foreignTable, const std::wstring& foreignColumn,
                      const std::wstring& columnOrder, const std::wstring& table,
                      const std::wstring& includeFlag) override;
  std::shared_ptr<IRowSet<IndexColVTableRow>> GetByObjKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<IndexColVTableRow>> GetByIndexKey(std::int32_t indexKey) override;
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey, std::int32_t columnNo,
                      const std::wstring& column, const std::wstring& foreignTable, const std::wstring& foreignColumn,
                      const std::wstring& columnOrder, const std::wstring& table,
                      const std::wstring& includeFlag) override;
  bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey, std::int32_t columnNo,
                        const std::wstring& column, const std::wstring& foreignTable, const std::wstring& foreignColumn,
                        const std::wstring& columnOrder, const std::wstring& table,
                        const std::wstring& includeFlag) override;
  bool DeleteByObjKey(std::int32_t objKey) override;
  bool DeleteByIndexKey(std::int32_t indexKey) override;

 protected:
  using RepositoryReferenceDao::RepositoryReferenceDao;

 private:
  std::shared_ptr<IRowSet<IndexColVTableRow>> Select(const std::wstring& filter);
  bool Update(const ColumnLiterals& columns, const std::wstring& where);
};

class IndexColVTableDb2 final : public IndexColVTable {
 public:
  using IndexColVTable::IndexColVTable;
};

class IndexColVTableOracle final : public IndexColVTable {
 public:
  using IndexColVTable::IndexColVTable;
};

class IndexColVTableSqlServer final : public IndexColVTable {
 public:
  using IndexColVTable::IndexColVTable;
};

class IndexColVTableTeradata final : public IndexColVTable {
 public:
  using IndexColVTable::IndexColVTable;
};

struct IndexColVTableCreation : DaoCreationDefaults {
  using Interface = IIndexColVTable;
  using Classes =
      FourFlavours<IndexColVTableSqlServer, IndexColVTableDb2, IndexColVTableTeradata, IndexColVTableOracle>;
};

}  // namespace Kelvarin::Dao
