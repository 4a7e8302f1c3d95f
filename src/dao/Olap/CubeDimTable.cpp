/*
 * Reads the dimensions of a cube object from kv_cube_dim and links them to source dimensions. Both
 * reads select the columns of CubeDimTableRow and filter by object key, one of them also by a name
 * pattern. SetSourceDimKey works wholly inside the database: it finds the source key and stores it
 * in a single UPDATE, without loading rows here. Rows fetched before that call therefore still
 * show the earlier cd_src_dim_key.
 */
#include "dao/Olap/CubeDimTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings CubeDimTableRow::GetColumnBindings() {
  // Begins with the columns that come before the documentation texts; the loop below adds the
  // rest. A new column needs its field, its entry here and its place in the table's order.
  ColumnBindings bindings = {{L"cd_dim_key", &cd_dim_key, 1, 0},
                             {L"cd_db_key", &cd_db_key, 1, 0},
                             {L"cd_src_key", &cd_src_key, 1, 0},
                             {L"cd_src_dim_key", &cd_src_dim_key, 1, 0},
                             {L"cd_obj_key", &cd_obj_key, 1, 0},
                             {L"cd_dim_name", &cd_dim_name, 4000, 0},
                             {L"cd_key_column", &cd_key_column, 64, 0},
                             {L"cd_description", &cd_description, 4000, 0},
                             {L"cd_source_table", &cd_source_table, 4000, 0},
                             {L"cd_source_column", &cd_source_column, 4000, 0},
                             {L"cd_all_level_ind", &cd_all_level_ind, 1, 0},
                             {L"cd_all_caption", &cd_all_caption, 4000, 0},
                             {L"cd_type", &cd_type, 4000, 0},
                             {L"cd_default_member", &cd_default_member, 4000, 0},
                             {L"cd_depends_on", &cd_depends_on, 4000, 0},
                             {L"cd_changing_ind", &cd_changing_ind, 1, 0},
                             {L"cd_write_ind", &cd_write_ind, 1, 0},
                             {L"cd_member_keys_unique_ind", &cd_member_keys_unique_ind, 1, 0},
                             {L"cd_member_names_unique_ind", &cd_member_names_unique_ind, 1, 0},
                             {L"cd_allow_dup_names_ind", &cd_allow_dup_names_ind, 1, 0},
                             {L"cd_source_table_filter", &cd_source_table_filter, 4000, 0},
                             {L"cd_storage_mode", &cd_storage_mode, 4000, 0},
                             {L"cd_real_time_update_ind", &cd_real_time_update_ind, 1, 0},
                             {L"cd_virtual_ind", &cd_virtual_ind, 1, 0},
                             {L"cd_all_member_formula", &cd_all_member_formula, 4000, 0},
                             {L"cd_processed", &cd_processed, 1, 0},
                             {L"cd_created", &cd_created, 1, 0},
                             {L"cd_updated", &cd_updated, 1, 0},
                             {L"cd_status", &cd_status, 1, 0},
                             {L"cd_process_method", &cd_process_method, 64, 0},
                             {L"cd_attributes", &cd_attributes, 4000, 0},
                             {L"cd_gen_spec", &cd_gen_spec, 4000, 0}};
  // Column names count from 1 and the array from 0, so cd_doc_1 is bound to cd_doc[0].
  for (std::size_t n = 1; n <= kOlapDocuments; ++n) {
    bindings.push_back({L"cd_doc_" + std::to_wstring(n), &cd_doc[n - 1], 4000, 0});
    // Puts cd_order right after cd_doc_8, which is why the texts are added by this loop and not in
    // one go. It is bound only if the loop reaches 8, so kOlapDocuments must not fall below that.
    if (n == 8) bindings.push_back({L"cd_order", &cd_order, 1, 0});
  }
  return bindings;
}

std::shared_ptr<IRowSet<CubeDimTableRow>> CubeDimTable::GetByObject(std::int32_t objectKey) {
  return Query<CubeDimTableRow>(L"SELECT " + SelectList<CubeDimTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_cube_dim\nWHERE cd_obj_key = " + std::to_wstring(objectKey) +
                                StatementTerminator());
}

std::shared_ptr<IRowSet<CubeDimTableRow>> CubeDimTable::GetByObjectAndNameLike(std::int32_t objectKey,
                                                                               const std::wstring& pattern) {
  // Nothing folds case here, unlike in SetSourceDimKey, so whether "time%" finds "Time" depends on
  // the database's collation.
  return Query<CubeDimTableRow>(L"SELECT " + SelectList<CubeDimTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_cube_dim\nWHERE cd_obj_key = " + std::to_wstring(objectKey) +
                                L"\nAND cd_dim_name LIKE " + QuoteSqlString(pattern) + StatementTerminator());
}

// With objectKeys "12,15", objectKey 20 and the name "Time", suppose object 12 has a Time
// dimension with key 101 and object 15 one with key 140. The subselect yields 101, and the Time
// dimensions of object 20 get cd_src_dim_key = 101. If 20 were listed too, its own dimensions
// would count towards the minimum.
void CubeDimTable::SetSourceDimKey(const std::wstring& objectKeys, std::int32_t objectKey,
                                   const std::wstring& dimensionName) {
  // The list goes into the statement as it is.
  RequireDecimalKeyList(objectKeys);
  // The same test stands in the subselect and in the outer WHERE, so the source and the target are
  // matched by one rule. Its column name has no table prefix, which lets it refer to the inner
  // table in one place and the updated table in the other.
  const std::wstring nameTest =
      L"UPPER(CAST(cd_dim_name AS VARCHAR(4000))) = UPPER(" + QuoteSqlString(dimensionName) + L")\n";
  Execute(L"UPDATE " + TableQualifier() +
          L"kv_cube_dim\nSET cd_src_dim_key =\n(\n    SELECT MIN(cd_dim_key)\n    FROM " + TableQualifier() +
          L"kv_cube_dim\n    WHERE cd_obj_key IN (" + objectKeys + L")\n    AND " + nameTest + L")\nWHERE " + nameTest +
          L"AND cd_obj_key = " + std::to_wstring(objectKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
