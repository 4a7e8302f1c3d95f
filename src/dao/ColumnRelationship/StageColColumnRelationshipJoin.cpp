/*
 * Lists the related columns of one stage column by joining kv_stage_col to the relationship rows
 * through cr_rel_col_key. The public methods pass Read a join text and a tail that may hold a
 * further condition; Read adds the object and owning column, the order and the terminator.
 */
#include "dao/ColumnRelationship/StageColColumnRelationshipJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings StageColColumnRelationshipJoinRow::GetColumnBindings() {
  return {{L"cr_rel_col_key", &relColKey, 1, 0},
          {L"sc_col_name", &colName, 64, 0},
          {L"sc_display_name", &displayName, 256, 0},
          {L"sc_key_type", &keyType, 1, 0},
          {L"cr_rel_type", &relType, 1, 0}};
}

std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>>
StageColColumnRelationshipJoin::GetRelatedColumnsOfTypeHash(std::int32_t objKey, std::int32_t colKey) {
  // The type test sits in the ON clause; in an inner join it selects the same rows as it would in
  // WHERE.
  return Read(L"kv_column_relationship ON cr_rel_col_key = sc_col_key AND cr_rel_type = '#' \n", objKey, colKey,
              L" ");
}

std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> StageColColumnRelationshipJoin::GetRelatedColumns(
    std::int32_t objKey, std::int32_t colKey) {
  // Without a type test the lists mix: types m and s with positions 1 and 2 each come out as 1, 1,
  // 2, 2.
  return Read(L"kv_column_relationship ON cr_rel_col_key = sc_col_key \n", objKey, colKey, L" ");
}

std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> StageColColumnRelationshipJoin::GetRelatedColumnsOfType(
    std::int32_t objKey, std::int32_t colKey, const std::wstring& relType) {
  return Read(L"kv_column_relationship ON cr_rel_col_key = sc_col_key \n", objKey, colKey,
              L" AND cr_rel_type = '" + EscapeQuotes(relType) + L"' ");
}

std::shared_ptr<IRowSet<StageColColumnRelationshipJoinRow>> StageColColumnRelationshipJoin::Read(
    const std::wstring& join, std::int32_t objKey, std::int32_t colKey, const std::wstring& tail) {
  const std::wstring& q = TableQualifier();
  // `join` must end in white space, and `tail` must begin and end with it. With nothing in `tail`,
  // a colKey of 3 would give "3ORDER BY".
  return Query<StageColColumnRelationshipJoinRow>(
      L"SELECT " + SelectList<StageColColumnRelationshipJoinRow>() + L"\n" L"FROM " + q + L"kv_stage_col\n" +
      L"    JOIN " + q + join + L"WHERE cr_obj_key = " + std::to_wstring(objKey) + L" AND cr_col_key = " +
      std::to_wstring(colKey) + tail + L"ORDER BY cr_order" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
