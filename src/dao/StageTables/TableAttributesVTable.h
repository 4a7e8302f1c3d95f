#pragma once
// kv_table_attributes_v: versions of kv_table_attributes rows, each a copy of one attribute row
// with a version number in front (TableAttributesTable::CopyToVersion writes them). This class
// reads every version row of an owner, overwrites them all and deletes them. The SQL is the same
// for every repository type.
//
// The update takes its texts as they go into the statement: the caller doubles their single
// quotes ("o''clock" is stored as o'clock). A text with a quote that is not doubled is refused
// (std::invalid_argument) before any statement runs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "dao/StageTables/TableAttributesTable.h"

namespace Kelvarin::Dao {

struct TableAttributesVTableRow : TableAttributeGeneralColumns {
  Rdbms::IntegerDataType ta_version_no;
  Rdbms::IntegerDataType ta_obj_key;
  Rdbms::WideTextDataType ta_type;

  // ta_version_no, ta_obj_key, ta_type, then the general columns.
  ColumnBindings GetColumnBindings();
};

// The values of the general columns, element n - 1 for column n.
using TableAttributeTexts = std::array<std::wstring, kTableAttributeSlots>;
using TableAttributeValues = std::array<std::int32_t, kTableAttributeSlots>;

class ITableAttributesVTable {
 public:
  virtual ~ITableAttributesVTable() = default;

  // Every version and kind of the owner.
  virtual std::shared_ptr<IRowSet<TableAttributesVTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  // Sets the version number, the kind and every general column of all the owner's version rows;
  // false when the owner has none.
  virtual bool UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, const std::wstring& kind,
                              const TableAttributeTexts& texts, const TableAttributeTexts& indicators,
                              const TableAttributeValues& values) = 0;
  // False when the owner has no version rows.
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
};

class TableAttributesVTable final : public ITableAttributesVTable, private RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<TableAttributesVTableRow>> GetByObjKey(std::int32_t objKey) override;
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, const std::wstring& kind,
                      const TableAttributeTexts& texts, const TableAttributeTexts& indicators,
                      const TableAttributeValues& values) override;
  bool DeleteByObjKey(std::int32_t objKey) override;
};

struct TableAttributesVTableCreation : DaoCreationDefaults {
  using Interface = ITableAttributesVTable;
  using Classes = EveryRepositoryType<TableAttributesVTable>;
};

}  // namespace Kelvarin::Dao
