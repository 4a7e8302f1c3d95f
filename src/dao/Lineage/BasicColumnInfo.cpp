/*
 * Builds and runs one SELECT on the column table chosen by the object type, with the type's prefix
 * giving the key, order and result columns their names.
 */
#include "dao/Lineage/BasicColumnInfo.h"

#include <string>

#include "metacom/ObjectTypeTables.h"

namespace Kelvarin::Dao {

ColumnBindings BasicColumnInfoRow::GetColumnBindings(std::int32_t objectType) {
  const std::wstring prefix = GetColumnTablePrefix(objectType);
  // With a prefix of xx, type 24 reads xx_att_name and xx_type, while a type without its own case
  // reads xx_col_name and xx_data_type.
  switch (objectType) {
    case 23: return {{prefix + L"_name", &columnName, 4000, 0}, {prefix + L"_data_type", &dataType, 24, 0}};
    case 24: return {{prefix + L"_att_name", &columnName, 64, 0}, {prefix + L"_type", &dataType, 4000, 0}};
    default: return {{prefix + L"_col_name", &columnName, 64, 0}, {prefix + L"_data_type", &dataType, 256, 0}};
  }
}

std::shared_ptr<IRowSet<BasicColumnInfoRow>> BasicColumnInfo::GetColumnInfo(std::int32_t objectKey,
                                                                            std::int32_t objectType) {
  const std::wstring prefix = GetColumnTablePrefix(objectType);
  // SelectList and Query get the same objectType, so the selected columns and the bound ones
  // follow the same case. The order column is sorted on without being selected.
  const std::wstring sql = L"SELECT " + SelectList<BasicColumnInfoRow>(objectType) + L"\n" L"FROM " +
                           TableQualifier() + GetColumnTableName(objectType) + L"\n" L"WHERE " + prefix +
                           L"_obj_key = " + std::to_wstring(objectKey) + L"\n" L"ORDER BY " + prefix + L"_order" +
                           StatementTerminator();
  return Query<BasicColumnInfoRow>(sql, objectType);
}

}  // namespace Kelvarin::Dao
