/*
 * Finds equally named columns across the objects of one type: kv_normal_col supplies the column,
 * and the join to kv_obj_object supplies the object's name and the type to filter by. The mode
 * only picks the comparison operator put into the SQL text. The statement sets no order, so a
 * caller cannot rely on one.
 */
#include "dao/ColumnRelationship/DataVaultRelationshipJoin.h"

#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings DataVaultRelationshipJoinRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0}, {L"oo_name", &objName, 64, 0}, {L"nc_col_key", &colKey, 1, 0}};
}

std::shared_ptr<IRowSet<DataVaultRelationshipJoinRow>> DataVaultRelationshipJoin::GetByTypeColumnNameAndKeyType(
    std::int32_t objectTypeKey, const std::wstring& columnName, wchar_t keyType, std::int32_t artificialKeyMode) {
  const wchar_t* comparison = nullptr;
  switch (artificialKeyMode) {
    case 0: comparison = L"="; break;
    case 1: comparison = L"<>"; break;
    default:
      throw std::invalid_argument("Artificial-key mode " + std::to_string(artificialKeyMode) +
                                  " is neither 0 (artificial keys) nor 1 (the other columns)");
  }
  const std::wstring& q = TableQualifier();
  // COALESCE matters in mode 1: a NULL indicator becomes 'N', and 'N' <> 'Y' keeps the row,
  // whereas NULL <> 'Y' would be unknown and drop it.
  return Query<DataVaultRelationshipJoinRow>(
      L"SELECT " + SelectList<DataVaultRelationshipJoinRow>() + L"\n" L"  FROM " + q + L"kv_normal_col\n" +
      L"  JOIN " + q + L"kv_obj_object " L"    ON nc_obj_key = oo_obj_key " L" WHERE oo_type_key = " +
      std::to_wstring(objectTypeKey) + L" " L"   AND nc_col_name = '" + EscapeQuotes(columnName) + L"' " +
      L"   AND nc_key_type = '" + EscapeQuotes(std::wstring(1, keyType)) + L"' " +
      L"   AND COALESCE(nc_artificial_key_ind,'N') " + comparison + L" 'Y'" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
