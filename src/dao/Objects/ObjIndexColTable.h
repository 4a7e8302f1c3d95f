#pragma once
// The primary-index columns of one object, read from the column records of its kind (the caller
// names the column table and prefix, as for ObjColumnsTable): the columns whose
// <prefix>_primary_index_ind is neither NULL, "N" nor blank (nor "0", except on Oracle), ordered
// by that indicator. Each flavour is a class of its own; they share only the statement's frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjIndexColTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType colName;

  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

class IObjIndexColTable {
 public:
  virtual ~IObjIndexColTable() = default;

  virtual std::shared_ptr<IRowSet<ObjIndexColTableRow>> ListPrimaryIndexColumns(std::int32_t objKey,
                                                                                const std::wstring& table,
                                                                                const std::wstring& prefix) = 0;
};

// The query with a flavour's conditions on the indicator (each ending in a line break); `p` is the
// prefix.
std::wstring PrimaryIndexColumnsStatement(const std::wstring& qualifier, const std::wstring& terminator,
                                          std::int32_t objKey, const std::wstring& table, const std::wstring& p,
                                          const std::wstring& conditions);

#define KV_OBJ_INDEX_COL_FLAVOUR(Name)                                                                                \
  class ObjIndexColTable##Name final : public IObjIndexColTable, protected CopiedSettingsDao {                        \
   public:                                                                                                            \
    using CopiedSettingsDao::CopiedSettingsDao;                                                                       \
    std::shared_ptr<IRowSet<ObjIndexColTableRow>> ListPrimaryIndexColumns(std::int32_t objKey,                        \
                                                                          const std::wstring& table,                  \
                                                                          const std::wstring& prefix) override {      \
      return Query<ObjIndexColTableRow>(PrimaryIndexColumnsStatement(TableQualifier(), StatementTerminator(), objKey, \
                                                                     table, prefix, Conditions(prefix)),              \
                                        prefix);                                                                      \
    }                                                                                                                 \
                                                                                                                      \
   private:                                                                                                           \
    static std::wstring Conditions(const std::wstring& prefix);                                                       \
  };
KV_OBJ_INDEX_COL_FLAVOUR(SqlServer)
KV_OBJ_INDEX_COL_FLAVOUR(Db2)
KV_OBJ_INDEX_COL_FLAVOUR(Teradata)
KV_OBJ_INDEX_COL_FLAVOUR(Oracle)
#undef KV_OBJ_INDEX_COL_FLAVOUR

struct ObjIndexColTableCreation : DaoCreationDefaults {
  using Interface = IObjIndexColTable;
  using Classes =
      FourFlavours<ObjIndexColTableSqlServer, ObjIndexColTableDb2, ObjIndexColTableTeradata, ObjIndexColTableOracle>;
};

}  // namespace Kelvarin::Dao
