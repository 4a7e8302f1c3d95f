/*
 * Looks up hierarchies in kv_cube_hie by object and name pattern, optionally within one dimension,
 * and returns them as CubeHieTableRow rows.
 */
#include "dao/Olap/CubeHieTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings CubeHieTableRow::GetColumnBindings() {
  return {{L"ch_dim_key", &ch_dim_key, 1, 0},
          {L"ch_obj_key", &ch_obj_key, 1, 0},
          {L"ch_hie_key", &ch_hie_key, 1, 0},
          {L"ch_src_dim_key", &ch_src_dim_key, 1, 0},
          {L"ch_src_hie_key", &ch_src_hie_key, 1, 0},
          {L"ch_name", &ch_name, 4000, 0},
          {L"ch_description", &ch_description, 4000, 0},
          {L"ch_attributes", &ch_attributes, 4000, 0},
          {L"ch_gen_spec", &ch_gen_spec, 4000, 0},
          {L"ch_active", &ch_active, 1, 0},
          {L"ch_order", &ch_order, 1, 0}};
}

std::shared_ptr<IRowSet<CubeHieTableRow>> CubeHieTable::GetByObjectAndNameLike(
    std::int32_t objectKey, const std::wstring& pattern, std::optional<std::int32_t> dimensionKey) {
  // The parentheses around the conditional are needed because + binds tighter than ?:. Object 5,
  // pattern "Cal%" and dimension 9 add "AND ch_dim_key = 9" after the LIKE test; without a
  // dimension that line is left out. A given key of 0 still filters.
  return Query<CubeHieTableRow>(
      L"SELECT " + SelectList<CubeHieTableRow>() + L"\nFROM " + TableQualifier() + L"kv_cube_hie\nWHERE ch_obj_key = " +
      std::to_wstring(objectKey) + L"\nAND ch_name LIKE " + QuoteSqlString(pattern) +
      (dimensionKey.has_value() ? L"\nAND ch_dim_key = " + std::to_wstring(*dimensionKey) : L"") +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
