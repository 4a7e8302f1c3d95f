#pragma once
// Which columns the repository's column tables (kv_agg_col .. kv_view_col, one per family of
// object kinds) physically have, read from the catalog of the database that holds the
// repository: the object types whose column table has a column of a name, and the columns of
// one object type's column table. Each flavour reads its own catalog view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

// The catalog's table and column name, as each flavour's catalog names them.
#define KV_META_TAB_COLS_ROW(Name)      \
  struct MetaTabColsRow##Name {         \
    Rdbms::WideTextDataType tableName;  \
    Rdbms::WideTextDataType columnName; \
    ColumnBindings GetColumnBindings(); \
  };
KV_META_TAB_COLS_ROW(SqlServer)
KV_META_TAB_COLS_ROW(Db2)
KV_META_TAB_COLS_ROW(Teradata)
KV_META_TAB_COLS_ROW(Oracle)
#undef KV_META_TAB_COLS_ROW

class IMetaTabCols {
 public:
  virtual ~IMetaTabCols() = default;

  // The object types of each column table that has a column of the name (compared without
  // regard to case), each table's types whole and in their stored order.
  virtual std::vector<std::int32_t> GetObjectTypesByColumnName(const std::wstring& columnName) = 0;
  // Ordered by column name. A type without a column table is a logic error.
  virtual std::vector<std::wstring> GetColumnNamesByObjectType(std::int32_t objectType) = 0;
};

class MetaTabCols : public IMetaTabCols, protected RepositoryReferenceDao {
 public:
  MetaTabCols(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement);

 protected:
  // 'KV_AGG_COL','KV_DIM_COL',...,'KV_VIEW_COL'
  const std::wstring& ColumnTableList() const { return columnTableList_; }
  // The schema qualifier without its separator; an empty qualifier is refused
  // (std::out_of_range).
  std::wstring Schema() const;
  // The upper-cased name of the column table of the type.
  static std::wstring ColumnTable(std::int32_t objectType);

  // The types of the tables of the rows whose column is the name.
  template <typename Row>
  std::vector<std::int32_t> ObjectTypesOfColumn(const std::wstring& query, const std::wstring& columnName);
  template <typename Row>
  std::vector<std::wstring> ColumnNames(const std::wstring& query);

 private:
  std::wstring columnTableList_;
};

#define KV_META_TAB_COLS_FLAVOUR(Name)                                                             \
  class MetaTabCols##Name final : public MetaTabCols {                                             \
   public:                                                                                         \
    using MetaTabCols::MetaTabCols;                                                                \
    std::vector<std::int32_t> GetObjectTypesByColumnName(const std::wstring& columnName) override; \
    std::vector<std::wstring> GetColumnNamesByObjectType(std::int32_t objectType) override;        \
  };
KV_META_TAB_COLS_FLAVOUR(SqlServer)
KV_META_TAB_COLS_FLAVOUR(Db2)
KV_META_TAB_COLS_FLAVOUR(Teradata)
KV_META_TAB_COLS_FLAVOUR(Oracle)
#undef KV_META_TAB_COLS_FLAVOUR

struct MetaTabColsCreation : DaoCreationDefaults {
  using Interface = IMetaTabCols;
  using Classes = FourFlavours<MetaTabColsSqlServer, MetaTabColsDb2, MetaTabColsTeradata, MetaTabColsOracle>;
};

}  // namespace Kelvarin::Dao
