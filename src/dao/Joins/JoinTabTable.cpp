/*
 * Reads a join object's row from kv_join_tab and stamps its database dates. Both statements are
 * built as text, filtered on jt_obj_key and closed with the repository's statement terminator. The
 * read goes through Query, which is given the row type whose bindings are listed here, and the
 * update goes through Execute. Neither method keeps anything for the other, so a row fetched
 * before the stamping has to be fetched again to show the new dates.
 */
#include "dao/Joins/JoinTabTable.h"

#include <sstream>

namespace Kelvarin::Dao {

// Pairs each column name with the address of a field of this row, so the result must not outlive
// the row or be used for a copy of it. Name and field have to match in every entry: two swapped
// text fields would still compile and put values in the wrong place.
ColumnBindings JoinTabTableRow::GetColumnBindings() {
  return {{L"jt_obj_key", &jt_obj_key, 1, 0},
          {L"jt_table_name", &jt_table_name, 64, 0},
          {L"jt_display_name", &jt_display_name, 256, 0},
          {L"jt_short_name", &jt_short_name, 22, 0},
          {L"jt_mnemonic", &jt_mnemonic, 4, 0},
          {L"jt_schema", &jt_schema, 64, 0},
          {L"jt_description", &jt_description, 4000, 0},
          {L"jt_active", &jt_active, 1, 0},
          {L"jt_created", &jt_created, 1, 0},
          {L"jt_updated", &jt_updated, 1, 0},
          {L"jt_tablespace", &jt_tablespace, 64, 0},
          {L"jt_initial_kb", &jt_initial_kb, 1, 0},
          {L"jt_next_kb", &jt_next_kb, 1, 0},
          {L"jt_min_extents", &jt_min_extents, 1, 0},
          {L"jt_max_extents", &jt_max_extents, 1, 0},
          {L"jt_pct_increase", &jt_pct_increase, 1, 0},
          {L"jt_build_key", &jt_build_key, 1, 0},
          {L"jt_update_key", &jt_update_key, 1, 0},
          {L"jt_author", &jt_author, 64, 0},
          {L"jt_type_ind", &jt_type_ind, 1, 0},
          {L"jt_dbcreated_dt", &jt_dbcreated_dt, 1, 0},
          {L"jt_dbmodified_dt", &jt_dbmodified_dt, 1, 0},
          {L"jt_post_fix", &jt_post_fix, 4000, 0},
          {L"jt_gen_spec", &jt_gen_spec, 4000, 0},
          {L"jt_doc_1", &jt_doc_1, 4000, 0},
          {L"jt_doc_2", &jt_doc_2, 4000, 0},
          {L"jt_doc_3", &jt_doc_3, 4000, 0},
          {L"jt_doc_4", &jt_doc_4, 4000, 0},
          {L"jt_doc_5", &jt_doc_5, 4000, 0},
          {L"jt_doc_6", &jt_doc_6, 4000, 0},
          {L"jt_doc_7", &jt_doc_7, 4000, 0},
          {L"jt_doc_8", &jt_doc_8, 4000, 0},
          {L"jt_attributes", &jt_attributes, 4000, 0},
          {L"jt_pct_free", &jt_pct_free, 1, 0},
          {L"jt_buffer_pool_ind", &jt_buffer_pool_ind, 1, 0},
          {L"jt_doc_9", &jt_doc_9, 4000, 0},
          {L"jt_doc_10", &jt_doc_10, 4000, 0},
          {L"jt_doc_11", &jt_doc_11, 4000, 0},
          {L"jt_doc_12", &jt_doc_12, 4000, 0},
          {L"jt_doc_13", &jt_doc_13, 4000, 0},
          {L"jt_doc_14", &jt_doc_14, 4000, 0},
          {L"jt_doc_15", &jt_doc_15, 4000, 0},
          {L"jt_doc_16", &jt_doc_16, 4000, 0},
          {L"jt_where", &jt_where, 4000, 0},
          {L"jt_primary_index_unique", &jt_primary_index_unique, 1, 0},
          {L"jt_comments", &jt_comments, 256, 0},
          {L"jt_indexspace", &jt_indexspace, 64, 0}};
}

// SelectList and Query have to be given the same row type, so that the columns selected are the
// ones the row binds. A key that isn't in the table matches no row.
std::shared_ptr<IRowSet<JoinTabTableRow>> JoinTabTable::GetByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<JoinTabTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_join_tab\n"
      << L"WHERE jt_obj_key = " << objKey << StatementTerminator();
  return Query<JoinTabTableRow>(sql.str());
}

// Setting both dates in one statement gives them the same value, taken from the database clock and
// not from this machine's. Earlier values are overwritten, so calling it again for an existing
// object also moves its creation date. An unknown key changes nothing.
void JoinTabTable::SetDbCreatedAndModifiedByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_join_tab\n"
      << L"SET jt_dbcreated_dt = CURRENT_TIMESTAMP, jt_dbmodified_dt = CURRENT_TIMESTAMP\n"
      << L"WHERE jt_obj_key = " << objKey << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
