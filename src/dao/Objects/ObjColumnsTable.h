#pragma once
// The column records of any kind of table-like object (kv_load_col, kv_stage_col, kv_fact_col,
// ...): every kind's table has the same columns under a prefix of its own (lc_col_name,
// sc_col_name, ...). Each operation takes the table's name and the prefix, as the object-type
// map gives them, and writes both into the statement as they are. The reads join kv_obj_object
// for the owning object's type and name. The flavours differ only in how an insert makes the new
// column key and reads it back.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// A column record with its object's type and name. The column map is made for a prefix; where a
// kind's table lacks a column (load and export columns) the map selects NULL in its place.
struct ObjColumnsTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType objTypeKey;  // oo_type_key
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType objName;  // oo_name
  Rdbms::WideTextDataType colName;
  Rdbms::WideTextDataType displayName;
  Rdbms::WideTextDataType dataType;
  Rdbms::WideTextDataType nullsFlag;
  Rdbms::WideTextDataType numericFlag;
  Rdbms::WideTextDataType additiveFlag;
  Rdbms::WideTextDataType attributeFlag;
  Rdbms::WideTextDataType format;
  Rdbms::WideTextDataType srcTable;
  Rdbms::WideTextDataType srcColumn;
  Rdbms::WideTextDataType srcStrategy;
  Rdbms::IntegerDataType order;
  Rdbms::WideTextDataType attributes;
  Rdbms::WideTextDataType transformType;
  Rdbms::WideTextDataType transformModel;
  Rdbms::WideTextDataType transformCode;
  std::array<Rdbms::WideTextDataType, 16> docs;
  Rdbms::WideTextDataType primaryIndexInd;
  Rdbms::WideTextDataType defaultValue;
  Rdbms::WideTextDataType caseFlag;
  Rdbms::WideTextDataType title;
  Rdbms::WideTextDataType compressFlag;
  Rdbms::WideTextDataType compressValue;
  Rdbms::WideTextDataType comments;
  Rdbms::WideTextDataType updateFlag;
  Rdbms::WideTextDataType displayType;
  Rdbms::WideTextDataType joinFlag;
  Rdbms::WideTextDataType keyType;
  Rdbms::WideTextDataType preJoinSource;
  Rdbms::WideTextDataType ind1;

  // The prefix is compared exactly, case and all.
  ColumnBindings GetColumnBindings(const std::wstring& prefix);
};

// Stands in the select list for a text column that a kind's table does not have.
inline constexpr std::wstring_view kNullTextColumn = L"CAST(NULL AS CHAR)";

class IObjColumnsTable {
 public:
  virtual ~IObjColumnsTable() = default;

  // The new column record's key; -1 when the read-back finds no row.
  virtual std::int32_t Insert(const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,
                              const std::wstring& columnName, const std::wstring& displayName,
                              const std::wstring& dataType, const std::wstring& sourceTable,
                              const std::wstring& sourceColumn, std::int32_t order) = 0;
  // The columns of every object of the table for object key 0; in column order when `ordered`.
  virtual std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                                      const std::wstring& prefix, bool ordered) = 0;
  // The column name is compared without regard to case.
  virtual std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetByObjectKeyAndColumnName(std::int32_t objKey,
                                                                                   const std::wstring& columnName,
                                                                                   const std::wstring& table,
                                                                                   const std::wstring& prefix) = 0;
  // The columns of the other objects that are fed from that source column (compared without
  // regard to case).
  virtual std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetBySourceTableAndColumn(std::int32_t excludedObjKey,
                                                                                 const std::wstring& sourceTable,
                                                                                 const std::wstring& sourceColumn,
                                                                                 const std::wstring& table,
                                                                                 const std::wstring& prefix) = 0;
};

// Every operation but the insert; the factory builds the flavours.
class ObjColumnsTable : public IObjColumnsTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetByObjectKey(std::int32_t objKey, const std::wstring& table,
                                                              const std::wstring& prefix, bool ordered) override;
  std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetByObjectKeyAndColumnName(std::int32_t objKey,
                                                                           const std::wstring& columnName,
                                                                           const std::wstring& table,
                                                                           const std::wstring& prefix) override;
  std::shared_ptr<IRowSet<ObjColumnsTableRow>> GetBySourceTableAndColumn(std::int32_t excludedObjKey,
                                                                         const std::wstring& sourceTable,
                                                                         const std::wstring& sourceColumn,
                                                                         const std::wstring& table,
                                                                         const std::wstring& prefix) override;

 protected:
  // `key` is the value written into <prefix>_col_key, or empty where the database makes the key
  // without being asked (the column is then not named).
  void InsertColumn(std::wstring_view key, const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,
                    const std::wstring& columnName, const std::wstring& displayName, const std::wstring& dataType,
                    const std::wstring& sourceTable, const std::wstring& sourceColumn, std::int32_t order);

 private:
  std::shared_ptr<IRowSet<ObjColumnsTableRow>> Select(const std::wstring& table, const std::wstring& prefix,
                                                      const std::wstring& where);
};

#define KV_OBJ_COLUMNS_FLAVOUR(Name)                                                                                   \
  class ObjColumnsTable##Name final : public ObjColumnsTable {                                                         \
   public:                                                                                                             \
    using ObjColumnsTable::ObjColumnsTable;                                                                            \
    std::int32_t Insert(const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,                    \
                        const std::wstring& columnName, const std::wstring& displayName, const std::wstring& dataType, \
                        const std::wstring& sourceTable, const std::wstring& sourceColumn,                             \
                        std::int32_t order) override;                                                                  \
  };
KV_OBJ_COLUMNS_FLAVOUR(SqlServer)
KV_OBJ_COLUMNS_FLAVOUR(Db2)
KV_OBJ_COLUMNS_FLAVOUR(Teradata)
KV_OBJ_COLUMNS_FLAVOUR(Oracle)
#undef KV_OBJ_COLUMNS_FLAVOUR

struct ObjColumnsTableCreation : DaoCreationDefaults {
  using Interface = IObjColumnsTable;
  using Classes =
      FourFlavours<ObjColumnsTableSqlServer, ObjColumnsTableDb2, ObjColumnsTableTeradata, ObjColumnsTableOracle>;
};

}  // namespace Kelvarin::Dao
