#pragma once
// The disabled load-type mappings: a list of mappings of four integers each, kept as 'Y' rows of
// kv_table_attributes with negative owners (ta_obj_key -1, -2, ... in list order within one
// insert) and the values in ta_val_1 to ta_val_4. The class gives the values no meaning. Only the
// insert differs by repository type: it writes the whole list with one statement text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct DisabledLoadTypeMappingsTableRow {
  Rdbms::IntegerDataType ta_val_1;
  Rdbms::IntegerDataType ta_val_2;
  Rdbms::IntegerDataType ta_val_3;
  Rdbms::IntegerDataType ta_val_4;

  ColumnBindings GetColumnBindings();
};

class IDisabledLoadTypeMappingsTable {
 public:
  virtual ~IDisabledLoadTypeMappingsTable() = default;

  virtual std::shared_ptr<IRowSet<DisabledLoadTypeMappingsTableRow>> GetAll() = 0;
  // Adds the mappings to those stored; an empty list runs nothing. A mapping with a NULL value
  // fails the whole call before anything is stored (std::logic_error "Can't access null
  // object"); a statement that reports no data fails with "Can't add disabled load type mappings".
  virtual void Insert(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) = 0;
  virtual void DeleteAll() = 0;
};

class DisabledLoadTypeMappingsTable : public IDisabledLoadTypeMappingsTable, protected RepositoryReferenceDao {
 public:
  std::shared_ptr<IRowSet<DisabledLoadTypeMappingsTableRow>> GetAll() override;
  void Insert(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) final;
  void DeleteAll() override;

 protected:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  // The insert text of the flavour for a list that is not empty.
  virtual std::wstring InsertText(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const = 0;
  // "<key>, <value1>, <value2>, <value3>, <value4>" of the i-th mapping (from 1); its key is -i.
  static std::wstring KeyAndValues(std::size_t i, const DisabledLoadTypeMappingsTableRow& mapping);
  // "kv_table_attributes (ta_type, ta_obj_key, ta_val_1, ta_val_2, ta_val_3, ta_val_4)\n" with
  // the qualifier in front.
  std::wstring TableAndColumns() const;
};

class DisabledLoadTypeMappingsTableSqlServer final : public DisabledLoadTypeMappingsTable {
 public:
  using DisabledLoadTypeMappingsTable::DisabledLoadTypeMappingsTable;

 private:
  std::wstring InsertText(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const override;
};

class DisabledLoadTypeMappingsTableDb2 final : public DisabledLoadTypeMappingsTable {
 public:
  using DisabledLoadTypeMappingsTable::DisabledLoadTypeMappingsTable;

 private:
  std::wstring InsertText(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const override;
};

// One INSERT per mapping, all in one request.
class DisabledLoadTypeMappingsTableTeradata final : public DisabledLoadTypeMappingsTable {
 public:
  using DisabledLoadTypeMappingsTable::DisabledLoadTypeMappingsTable;

 private:
  std::wstring InsertText(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const override;
};

class DisabledLoadTypeMappingsTableOracle final : public DisabledLoadTypeMappingsTable {
 public:
  using DisabledLoadTypeMappingsTable::DisabledLoadTypeMappingsTable;

 private:
  std::wstring InsertText(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const override;
};

// The statement form settles its statement before it reads the repository type.
struct DisabledLoadTypeMappingsTableCreation : DaoCreationDefaults {
  using Interface = IDisabledLoadTypeMappingsTable;
  using Classes = FourFlavours<DisabledLoadTypeMappingsTableSqlServer, DisabledLoadTypeMappingsTableDb2,
                               DisabledLoadTypeMappingsTableTeradata, DisabledLoadTypeMappingsTableOracle>;
  static constexpr StatementOrder statementOrder = StatementOrder::StatementFirst;
};

}  // namespace Kelvarin::Dao
