/*
 * Reads one stage table's relationships of a single type with one query and groups the rows by
 * owning column. The three public reads differ only in the type character they hand to
 * GetRelationshipsOfType, which does the work. A column with no matching row gets no entry in the
 * map, so a lookup must allow for a missing key as well.
 */
#include "dao/ColumnRelationship/AllStageColumnRelationshipsJoin.h"

#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {

bool ColumnKeyAndName::operator<(const ColumnKeyAndName& other) const {
  if (key != other.key) return key < other.key;
  // Example for equal keys: U+1F600 starts with the code unit D83D and so sorts before U+FF21,
  // although its code point is higher.
  return Platform::ToSqlWide(name) < Platform::ToSqlWide(other.name);
}

ColumnBindings AllStageColumnRelationshipsJoinRow::GetColumnBindings() {
  // The query joins kv_stage_col twice, so its columns need the alias col or rel_col; without one
  // their names would be ambiguous.
  return {{L"cr_obj_key", &objKey, 1, 0},           {L"cr_col_key", &colKey, 1, 0},
          {L"col.sc_col_name", &colName, 64, 0},    {L"col.sc_key_type", &keyType, 1, 0},
          {L"cr_rel_type", &relType, 1, 0},         {L"cr_order", &order, 1, 0},
          {L"cr_rel_col_key", &relColKey, 1, 0},    {L"rel_col.sc_col_name", &relColName, 64, 0}};
}

ColumnRelationshipMap AllStageColumnRelationshipsJoin::GetRelationshipsOfTypeHash(std::int32_t objKey) {
  return GetRelationshipsOfType(objKey, L'#');
}

ColumnRelationshipMap AllStageColumnRelationshipsJoin::GetRelationshipsOfTypeM(std::int32_t objKey) {
  return GetRelationshipsOfType(objKey, L'm');
}

ColumnRelationshipMap AllStageColumnRelationshipsJoin::GetRelationshipsOfTypeS(std::int32_t objKey) {
  return GetRelationshipsOfType(objKey, L's');
}

ColumnRelationshipMap AllStageColumnRelationshipsJoin::GetRelationshipsOfType(std::int32_t objKey, wchar_t relType) {
  const std::wstring& q = TableQualifier();
  auto rows = Query<AllStageColumnRelationshipsJoinRow>(
      L"SELECT " + SelectList<AllStageColumnRelationshipsJoinRow>() + L"\n" L"FROM " + q +
      L"kv_column_relationship\n" L"JOIN " + q + L"kv_stage_col col " +
      L"    ON cr_obj_key = col.sc_obj_key AND cr_col_key = col.sc_col_key " L"JOIN " + q + L"kv_stage_col rel_col " +
      L"    ON cr_obj_key = rel_col.sc_obj_key AND cr_rel_col_key = rel_col.sc_col_key\n" L"WHERE cr_obj_key = " +
      std::to_wstring(objKey) + L" " L"AND cr_rel_type = '" + EscapeQuotes(std::wstring(1, relType)) + L"' " +
      L"ORDER BY cr_order" + StatementTerminator());
  // The rows come in list order over the whole result, so each list fills in its own order.
  ColumnRelationshipMap relationships;
  for (; !rows->IsEnd(); rows->MoveNext()) {
    const AllStageColumnRelationshipsJoinRow& row = rows->Current();
    ColumnKeyAndName related{row.relColKey.Value(), Rdbms::ToWString(row.relColName)};
    // The first row of a column creates its list. If column 5 has column 8 at order 1 and column 9
    // at order 2, the entry for 5 becomes [8, 9].
    relationships[{row.colKey.Value(), Rdbms::ToWString(row.colName)}].push_back(std::move(related));
  }
  return relationships;
}

}  // namespace Kelvarin::Dao
