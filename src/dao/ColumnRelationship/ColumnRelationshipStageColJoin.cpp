/*
 * Looks a relationship up from its far end: given the related column, it finds the columns whose
 * lists contain it. The join on object and column key adds the owner's name and key type, and
 * drops rows whose owner is not in kv_stage_col.
 */
#include "dao/ColumnRelationship/ColumnRelationshipStageColJoin.h"

#include <string>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ColumnRelationshipStageColJoinRow::GetColumnBindings() {
  return {{L"cr_obj_key", &objKey, 1, 0},  {L"cr_col_key", &colKey, 1, 0},   {L"sc_col_name", &colName, 64, 0},
          {L"sc_key_type", &keyType, 1, 0}, {L"cr_rel_type", &relType, 1, 0}, {L"cr_order", &order, 1, 0},
          {L"cr_rel_col_key", &relColKey, 1, 0}};
}

std::shared_ptr<IRowSet<ColumnRelationshipStageColJoinRow>>
ColumnRelationshipStageColJoin::GetByObjKeyRelTypeAndRelColKey(std::int32_t objKey, std::int32_t relColKey,
                                                               char relType) {
  // Going through unsigned char prevents sign extension: where char is signed, the byte E9 has the
  // value -23 but becomes 233 here.
  const std::wstring type(1, static_cast<wchar_t>(static_cast<unsigned char>(relType)));
  const std::wstring& q = TableQualifier();
  return Query<ColumnRelationshipStageColJoinRow>(
      L"SELECT " + SelectList<ColumnRelationshipStageColJoinRow>() + L"\n" L"FROM " + q +
      L"kv_column_relationship\n" L"    JOIN " + q + L"kv_stage_col ON cr_obj_key = sc_obj_key " +
      L"AND cr_col_key = sc_col_key\n" L"WHERE cr_obj_key = " + std::to_wstring(objKey) + L" " +
      L"AND cr_rel_type = '" + EscapeQuotes(type) + L"' " L"AND cr_rel_col_key = " + std::to_wstring(relColKey) +
      L" " L"ORDER BY cr_order" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
