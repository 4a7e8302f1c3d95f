/*
 * Declares the row, the interface and the database classes through which attribute documents of
 * columns are read and written. Calls arrive through the interface; a middle class forwards reads,
 * updates and deletes to the protected document table base and leaves the insert open, so it can't
 * be instantiated itself. A macro then generates four final classes that fill in the insert, and
 * the creation struct lists them for the factory.
 */
#pragma once
// kv_column_attributes: typed attribute documents (JSON text, stored and returned unchanged) of
// the columns of objects, one per object, column and attribute type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/Objects/ObjectAttributesTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// The first three fields together identify a document; the fourth is its content.
struct ColumnAttributesTableRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType colKey;
  Rdbms::WideTextDataType attType;
  Rdbms::WideTextDataType attValuesJson;

  // The bindings hold the addresses of this row's fields, so they must not be used after the row
  // is gone.
  ColumnBindings GetColumnBindings();
};

class IColumnAttributesTable {
 public:
  virtual ~IColumnAttributesTable() = default;

  virtual std::shared_ptr<IRowSet<ColumnAttributesTableRow>> GetAll() = 0;
  virtual std::optional<ColumnAttributesTableRow> GetByColumnKeyAndType(std::int32_t objKey, std::int32_t colKey,
                                                                        const std::wstring& attType) = 0;
  // Does not look for a document of the same keys and type first.
  virtual void Insert(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType,
                      const std::wstring& json) = 0;
  // Has no return value, and neither has the delete, so a caller isn't told through one whether a
  // document matched.
  virtual void Update(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType,
                      const std::wstring& json) = 0;
  virtual void Delete(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType) = 0;
};

// Every operation but the insert; the factory builds the flavours, which insert alike.
class ColumnAttributesTable : public IColumnAttributesTable, protected AttributeDocumentTable {
 public:
  // Table name and prefix are fixed here for all flavours, which is why the other methods pass
  // only suffixes such as _obj_key. Both arguments are taken by value and moved on to the base.
  ColumnAttributesTable(CopiedSettings settings, std::shared_ptr<Rdbms::IStatement> statement)
      : AttributeDocumentTable(L"kv_column_attributes", L"ca", std::move(settings), std::move(statement)) {}

  std::shared_ptr<IRowSet<ColumnAttributesTableRow>> GetAll() override;
  std::optional<ColumnAttributesTableRow> GetByColumnKeyAndType(std::int32_t objKey, std::int32_t colKey,
                                                                const std::wstring& attType) override;
  void Update(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType, const std::wstring& json) override;
  void Delete(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType) override;
};

// Gives each database its own type while the insert body stays in one place, so a change here
// applies to all four. The key pairs must use the same suffixes as the read, update and delete, or
// an inserted document could not be found again by its keys.
#define KV_COLUMN_ATTRIBUTES_FLAVOUR(Name)                                             \
  class ColumnAttributesTable##Name final : public ColumnAttributesTable {             \
   public:                                                                             \
    using ColumnAttributesTable::ColumnAttributesTable;                                \
    void Insert(std::int32_t objKey, std::int32_t colKey, const std::wstring& attType, \
                const std::wstring& json) override {                                   \
      InsertDocument({{L"_obj_key", objKey}, {L"_col_key", colKey}}, attType, json);   \
    }                                                                                  \
  };
// The names given here must yield the class names listed in the creation struct below.
KV_COLUMN_ATTRIBUTES_FLAVOUR(SqlServer)
KV_COLUMN_ATTRIBUTES_FLAVOUR(Db2)
KV_COLUMN_ATTRIBUTES_FLAVOUR(Teradata)
KV_COLUMN_ATTRIBUTES_FLAVOUR(Oracle)
#undef KV_COLUMN_ATTRIBUTES_FLAVOUR

// The lease form builds on the statement the caller's record holds.
struct ColumnAttributesTableCreation : DaoCreationDefaults {
  using Interface = IColumnAttributesTable;
  using Classes = FourFlavours<ColumnAttributesTableSqlServer, ColumnAttributesTableDb2, ColumnAttributesTableTeradata,
                               ColumnAttributesTableOracle>;
  static constexpr LeaseForm leaseForm = LeaseForm::UseRecordStatement;
};

}  // namespace Kelvarin::Dao
