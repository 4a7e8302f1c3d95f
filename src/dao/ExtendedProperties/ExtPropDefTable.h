#pragma once
// The definitions of extended properties (kv_ext_prop_def): a variable name, by which texts refer
// to the definition and which every lookup compares without regard to case, a display name, a
// description, a mask flag ("Y" or "N") and a display order. The insert returns the key the
// database gives the new row; how the key is made and read back differs by repository type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ExtPropDefTableRow {
  Rdbms::IntegerDataType epd_key;
  Rdbms::WideTextDataType epd_variable_name;
  Rdbms::WideTextDataType epd_display_name;
  Rdbms::WideTextDataType epd_desc;
  Rdbms::WideTextDataType epd_mask;
  Rdbms::IntegerDataType epd_order;

  ColumnBindings GetColumnBindings();
};

class IExtPropDefTable {
 public:
  virtual ~IExtPropDefTable() = default;

  // Each insert returns the new definition's key, or -1 when none is read back.
  virtual std::int32_t InsertWithOrder(const std::wstring& variableName, const std::wstring& displayName,
                                       const std::wstring& description, bool mask, std::int32_t order) = 0;
  // With the highest order plus one (0 in an empty table), worked out by the database.
  virtual std::int32_t InsertAtEnd(const std::wstring& variableName, const std::wstring& displayName,
                                   const std::wstring& description, bool mask) = 0;
  // In display order.
  virtual std::shared_ptr<IRowSet<ExtPropDefTableRow>> GetAll() = 0;
  // The first of the matching rows, or no value.
  virtual std::optional<ExtPropDefTableRow> GetByVariableName(const std::wstring& variableName) = 0;
  // False when the statement reports that it matched no row.
  virtual bool Update(std::int32_t key, const std::wstring& variableName, const std::wstring& displayName,
                      const std::wstring& description, bool mask, std::int32_t order) = 0;
  // Only the definition goes; its scope links and values stay.
  virtual bool Delete(std::int32_t key) = 0;
};

class ExtPropDefTable : public IExtPropDefTable, protected RepositoryReferenceDao {
 public:
  std::int32_t InsertWithOrder(const std::wstring& variableName, const std::wstring& displayName,
                               const std::wstring& description, bool mask, std::int32_t order) override;
  std::int32_t InsertAtEnd(const std::wstring& variableName, const std::wstring& displayName,
                           const std::wstring& description, bool mask) override;
  std::shared_ptr<IRowSet<ExtPropDefTableRow>> GetAll() override;
  std::optional<ExtPropDefTableRow> GetByVariableName(const std::wstring& variableName) override;
  bool Update(std::int32_t key, const std::wstring& variableName, const std::wstring& displayName,
              const std::wstring& description, bool mask, std::int32_t order) override;
  bool Delete(std::int32_t key) override;

  // Inserts the row with `orderExpression` (SQL text written as it is) as its order and reads
  // its key back, in the way of the repository type.
  virtual std::int32_t InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                                 const std::wstring& description, bool mask, const std::wstring& orderExpression) = 0;

 protected:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // The insert: "(columns) " and the start of the value list up to the variable name's quote
  // are the repository type's.
  std::wstring InsertText(const std::wstring& columns, const std::wstring& opening, const std::wstring& variableName,
                          const std::wstring& displayName, const std::wstring& description, bool mask,
                          const std::wstring& orderExpression) const;
  // The read-back of a key by the variable name just written.
  std::wstring KeyByVariableNameText(const std::wstring& variableName) const;
  // Runs the insert, then the key query; -1 when the key query yields no row. A key query that
  // finds more than one row cannot tell which is the new one: std::runtime_error, and the
  // inserted row stays.
  std::int32_t InsertAndReadKey(const std::wstring& insertSql, const std::wstring& keySql);
};

// The key is made by the database and read back by the variable name.
class ExtPropDefTableDb2 final : public ExtPropDefTable {
 public:
  using ExtPropDefTable::ExtPropDefTable;
  std::int32_t InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                         const std::wstring& description, bool mask, const std::wstring& orderExpression) override;
};

// The key is made by the database and read back as the connection's last identity value.
class ExtPropDefTableSqlServer final : public ExtPropDefTable {
 public:
  using ExtPropDefTable::ExtPropDefTable;
  std::int32_t InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                         const std::wstring& description, bool mask, const std::wstring& orderExpression) override;
};

// The key is the next value of kv_ext_prop_def_seq and read back by the variable name.
class ExtPropDefTableOracle final : public ExtPropDefTable {
 public:
  using ExtPropDefTable::ExtPropDefTable;
  std::int32_t InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                         const std::wstring& description, bool mask, const std::wstring& orderExpression) override;
};

// A NULL key makes the identity column give one; it is read back by the variable name.
class ExtPropDefTableTeradata final : public ExtPropDefTable {
 public:
  using ExtPropDefTable::ExtPropDefTable;
  std::int32_t InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                         const std::wstring& description, bool mask, const std::wstring& orderExpression) override;
};

struct ExtPropDefTableCreation : DaoCreationDefaults {
  using Interface = IExtPropDefTable;
  using Classes =
      FourFlavours<ExtPropDefTableSqlServer, ExtPropDefTableDb2, ExtPropDefTableTeradata, ExtPropDefTableOracle>;
};

}  // namespace Kelvarin::Dao
