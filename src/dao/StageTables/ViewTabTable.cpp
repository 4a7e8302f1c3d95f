/*
 * Reads kv_view_tab rows of 51 columns by object key. GetColumnBindings is the one place that
 * pairs column names with members: the row type is given to SelectList for the SELECT list and to
 * Query for the result, so a column is added or dropped there and not in the SQL.
 */
#include "dao/StageTables/ViewTabTable.h"

namespace Kelvarin::Dao {

// The bindings point at the members of this very row, so they must not be used after it is
// destroyed or moved. For texts the third number is the width in characters, for example 22 for
// vt_short_name and 4 for vt_mnemonic.
ColumnBindings ViewTabTableRow::GetColumnBindings() {
  ColumnBindings bindings{{L"vt_obj_key", &vt_obj_key, 1, 0},
                          {L"vt_table_name", &vt_table_name, 64, 0},
                          {L"vt_display_name", &vt_display_name, 256, 0},
                          {L"vt_short_name", &vt_short_name, 22, 0},
                          {L"vt_mnemonic", &vt_mnemonic, 4, 0},
                          {L"vt_schema", &vt_schema, 64, 0},
                          {L"vt_description", &vt_description, 4000, 0},
                          {L"vt_active", &vt_active, 1, 0},
                          {L"vt_created", &vt_created, 1, 0},
                          {L"vt_updated", &vt_updated, 1, 0},
                          {L"vt_tablespace", &vt_tablespace, 64, 0},
                          {L"vt_initial_kb", &vt_initial_kb, 1, 0},
                          {L"vt_next_kb", &vt_next_kb, 1, 0},
                          {L"vt_min_extents", &vt_min_extents, 1, 0},
                          {L"vt_max_extents", &vt_max_extents, 1, 0},
                          {L"vt_pct_increase", &vt_pct_increase, 1, 0},
                          {L"vt_build_key", &vt_build_key, 1, 0},
                          {L"vt_update_key", &vt_update_key, 1, 0},
                          {L"vt_author", &vt_author, 64, 0},
                          {L"vt_view_where", &vt_view_where, 4000, 0},
                          {L"vt_type_ind", &vt_type_ind, 1, 0},
                          {L"vt_dbcreated_dt", &vt_dbcreated_dt, 1, 0},
                          {L"vt_dbmodified_dt", &vt_dbmodified_dt, 1, 0},
                          {L"vt_post_fix", &vt_post_fix, 4000, 0},
                          {L"vt_get_key", &vt_get_key, 1, 0},
                          {L"vt_artificial_seq", &vt_artificial_seq, 64, 0},
                          {L"vt_gen_spec", &vt_gen_spec, 4000, 0},
                          {L"vt_where", &vt_where, 4000, 0},
                          {L"vt_attributes", &vt_attributes, 4000, 0},
                          {L"vt_pct_free", &vt_pct_free, 1, 0},
                          {L"vt_buffer_pool_ind", &vt_buffer_pool_ind, 1, 0}};
  // The list is built in three steps because the vt_doc columns are an array in its middle. With
  // 31 bindings before them, vt_doc_1 is the 32nd column and vt_doc_16 the 47th.
  AppendNumberedColumns(bindings, L"vt_doc_", vt_doc, 4000);
  // These four become columns 48 to 51; in the first list they would come ahead of vt_doc_1.
  bindings.insert(bindings.end(), {{L"vt_primary_index_unique", &vt_primary_index_unique, 1, 0},
                                   {L"vt_comments", &vt_comments, 256, 0},
                                   {L"vt_lock_mode", &vt_lock_mode, 24, 0},
                                   {L"vt_indexspace", &vt_indexspace, 64, 0}});
  return bindings;
}

std::shared_ptr<IRowSet<ViewTabTableRow>> ViewTabTable::GetByObjKey(std::int32_t objKey) {
  // The key is an integer, so it needs no quotes or escaping: -3 gives WHERE vt_obj_key = -3. A
  // key without a view gives an empty row set.
  return Query<ViewTabTableRow>(L"SELECT " + SelectList<ViewTabTableRow>() + L"\n" + L"FROM " + TableQualifier() +
                                L"kv_view_tab\n" + L"WHERE vt_obj_key = " + std::to_wstring(objKey) +
                                StatementTerminator());
}

}  // namespace Kelvarin::Dao
