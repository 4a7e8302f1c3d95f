/*
 * Builds the two lookups over kv_olap_cube_dim as SQL text and returns the rows as
 * OlapCubeDimTableRow. Both take their column list from SelectList and their result from Query for
 * that same row type, so the two stay in step.
 */
#include "dao/Olap/OlapCubeDimTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The bindings hold addresses of this row's own members, so they serve only this object and only
// while it exists.
ColumnBindings OlapCubeDimTableRow::GetColumnBindings() {
  return {{L"ocd_obj_key", &ocd_obj_key, 1, 0},
          {L"ocd_dim_key", &ocd_dim_key, 1, 0},
          {L"ocd_cube_dim_key", &ocd_cube_dim_key, 1, 0},
          {L"ocd_aggregation", &ocd_aggregation, 24, 0},
          {L"ocd_description", &ocd_description, 4000, 0},
          {L"ocd_hie_name_style", &ocd_hie_name_style, 24, 0},
          {L"ocd_member_name_style", &ocd_member_name_style, 24, 0},
          {L"ocd_name", &ocd_name, 4000, 0},
          {L"ocd_visible_ind", &ocd_visible_ind, 1, 0},
          {L"ocd_process_dim_ind", &ocd_process_dim_ind, 1, 0},
          {L"ocd_order", &ocd_order, 1, 0}};
}

std::shared_ptr<IRowSet<OlapCubeDimTableRow>> OlapCubeDimTable::GetByObjectKey(std::int32_t objectKey) {
  return Query<OlapCubeDimTableRow>(L"SELECT " + SelectList<OlapCubeDimTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"kv_olap_cube_dim WHERE ocd_obj_key = " + std::to_wstring(objectKey) +
                                    StatementTerminator());
}

// Where the name differs, the subselect yields no row, so ocd_dim_key is compared with NULL and
// the cube dimension drops out. With dimension key 7, a row named Order Date is not found when
// Ship Date is asked for, though its ocd_dim_key is 7.
std::shared_ptr<IRowSet<OlapCubeDimTableRow>> OlapCubeDimTable::GetByObjectNameDimensionNameAndName(
    const std::wstring& objectName, const std::wstring& dimensionName, const std::wstring& name) {
  // The name is tested inside the dimension's subselect, against the outer row.
  return Query<OlapCubeDimTableRow>(
      L"SELECT " + SelectList<OlapCubeDimTableRow>() + L"\nFROM " + TableQualifier() +
      L"kv_olap_cube_dim\nWHERE ocd_obj_key = " + ObjectKeyOfName(TableQualifier(), objectName, L"", L"") +
      L"\nAND ocd_dim_key = (\n    SELECT od_obj_key\n    FROM " + TableQualifier() +
      L"kv_olap_dim\n    WHERE UPPER(od_dim_name) = UPPER(" + QuoteSqlString(dimensionName) +
      L")\n    AND UPPER(CAST(ocd_name AS VARCHAR(4000))) = UPPER(" + QuoteSqlString(name) + L")\n)" +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
