/*
 * Finds hierarchies by name within one OLAP dimension, with a single SELECT whose owner condition
 * comes from the OwnerSubselects helper.
 */
#include "dao/Olap/OlapDimHieTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The entries point into this row object, so the row must stay in place while they are used.
ColumnBindings OlapDimHieTableRow::GetColumnBindings() {
  return {{L"odh_hie_key", &odh_hie_key, 1, 0},
          {L"odh_obj_key", &odh_obj_key, 1, 0},
          {L"odh_src_hie_key", &odh_src_hie_key, 1, 0},
          {L"odh_hie_name", &odh_hie_name, 64, 0},
          {L"odh_as_hie_name", &odh_as_hie_name, 4000, 0},
          {L"odh_description", &odh_description, 4000, 0},
          {L"odh_all_name", &odh_all_name, 4000, 0},
          {L"odh_display_folder", &odh_display_folder, 4000, 0},
          {L"odh_dup_ind", &odh_dup_ind, 1, 0},
          {L"odh_keys_unique_ind", &odh_keys_unique_ind, 1, 0},
          {L"odh_names_unique_ind", &odh_names_unique_ind, 1, 0},
          {L"odh_order", &odh_order, 1, 0}};
}

// The hierarchy name alone may occur in several dimensions, so the second condition ties it to one
// owner key. If no dimension has the name and source table, that key is NULL and no rows come
// back.
std::shared_ptr<IRowSet<OlapDimHieTableRow>> OlapDimHieTable::GetByHieNameAndDimension(
    const std::wstring& dimensionName, const std::wstring& sourceTable, const std::wstring& hieName) {
  return Query<OlapDimHieTableRow>(
      L"SELECT " + SelectList<OlapDimHieTableRow>() + L"\nFROM " + TableQualifier() +
      L"kv_olap_dim_hie\nWHERE UPPER(odh_hie_name) = UPPER(" + QuoteSqlString(hieName) + L")\nAND odh_obj_key = " +
      DimensionKeyOfNameAndSourceTable(TableQualifier(), dimensionName, sourceTable) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
