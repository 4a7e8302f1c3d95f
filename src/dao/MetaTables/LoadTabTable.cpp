/*
 * Builds SQL text for kv_load_tab and runs it through the inherited Query, QueryInteger and
 * Execute calls. Lookups by key and by name differ only in the WHERE clause they hand to Select,
 * which holds the one SELECT statement; the counts and the update write their own text. Strings
 * enter a statement through QuoteSqlString and keys as decimal digits, so callers pass raw values.
 * The class keeps no state between calls here, and its methods can be called in any order.
 */
#include "dao/MetaTables/LoadTabTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Adds the bindings for lt_doc_first to lt_doc_last, both ends included. The numbers count from 1
// and must stay within 1 to kLoadTabDocuments: a first of 0 would wrap the index n - 1, and a last
// of 17 would reach past the array.
void AppendDocuments(ColumnBindings& bindings, std::array<Rdbms::WideTextDataType, kLoadTabDocuments>& documents,
                     std::size_t first, std::size_t last) {
  // Column numbers start at 1 and array elements at 0, so n = 9 binds lt_doc_9 to documents[8].
  for (std::size_t n = first; n <= last; ++n) {
    bindings.push_back({L"lt_doc_" + std::to_wstring(n), &documents[n - 1], 4000, 0});
  }
}

}  // namespace

// The bindings carry the addresses of this row's own members, so they are good only while this row
// object exists at the same place; a copy of the row needs bindings of its own. A new column needs
// both a field in the struct and an entry here, at its place in the table's order.
ColumnBindings LoadTabTableRow::GetColumnBindings() {
  // The third value is the width of a text column; integer and timestamp columns carry 1. These 52
  // entries come before the first document column.
  ColumnBindings bindings = {{L"lt_obj_key", &lt_obj_key, 1, 0},
                             {L"lt_table_name", &lt_table_name, 64, 0},
                             {L"lt_short_name", &lt_short_name, 22, 0},
                             {L"lt_schema", &lt_schema, 64, 0},
                             {L"lt_description", &lt_description, 4000, 0},
                             {L"lt_active", &lt_active, 1, 0},
                             {L"lt_created", &lt_created, 1, 0},
                             {L"lt_updated", &lt_updated, 1, 0},
                             {L"lt_tablespace", &lt_tablespace, 64, 0},
                             {L"lt_initial_kb", &lt_initial_kb, 1, 0},
                             {L"lt_next_kb", &lt_next_kb, 1, 0},
                             {L"lt_min_extents", &lt_min_extents, 1, 0},
                             {L"lt_max_extents", &lt_max_extents, 1, 0},
                             {L"lt_pct_increase", &lt_pct_increase, 1, 0},
                             {L"lt_type", &lt_type, 1, 0},
                             {L"lt_connect_key", &lt_connect_key, 1, 0},
                             {L"lt_script_key", &lt_script_key, 1, 0},
                             {L"lt_source_schema", &lt_source_schema, 64, 0},
                             {L"lt_source_table", &lt_source_table, 4000, 0},
                             {L"lt_source_columns", &lt_source_columns, 4000, 0},
                             {L"lt_from_table", &lt_from_table, 4000, 0},
                             {L"lt_view_table", &lt_view_table, 4000, 0},
                             {L"lt_view_columns", &lt_view_columns, 4000, 0},
                             {L"lt_where_clause", &lt_where_clause, 4000, 0},
                             {L"lt_view_name", &lt_view_name, 64, 0},
                             {L"lt_view_where", &lt_view_where, 4000, 0},
                             {L"lt_load_statement", &lt_load_statement, 4000, 0},
                             {L"lt_author", &lt_author, 64, 0},
                             {L"lt_pre_action", &lt_pre_action, 1, 0},
                             {L"lt_pre_sql", &lt_pre_sql, 4000, 0},
                             {L"lt_dbcreated_dt", &lt_dbcreated_dt, 1, 0},
                             {L"lt_dbmodified_dt", &lt_dbmodified_dt, 1, 0},
                             {L"lt_post_fix", &lt_post_fix, 4000, 0},
                             {L"lt_file_wait", &lt_file_wait, 1, 0},
                             {L"lt_wait_action", &lt_wait_action, 1, 0},
                             {L"lt_file_name", &lt_file_name, 256, 0},
                             {L"lt_file_path", &lt_file_path, 1024, 0},
                             {L"lt_file_name_rename", &lt_file_name_rename, 256, 0},
                             {L"lt_file_path_rename", &lt_file_path_rename, 1024, 0},
                             {L"lt_trig_name", &lt_trig_name, 256, 0},
                             {L"lt_trig_path", &lt_trig_path, 1024, 0},
                             {L"lt_trig_name_rename", &lt_trig_name_rename, 256, 0},
                             {L"lt_trig_path_rename", &lt_trig_path_rename, 1024, 0},
                             {L"lt_trig_delimiter", &lt_trig_delimiter, 10, 0},
                             {L"lt_trig_prefix", &lt_trig_prefix, 64, 0},
                             {L"lt_file_delimiter", &lt_file_delimiter, 10, 0},
                             {L"lt_file_header_line", &lt_file_header_line, 1, 0},
                             {L"lt_file_parsed", &lt_file_parsed, 1, 0},
                             {L"lt_procedure_key", &lt_procedure_key, 1, 0},
                             {L"lt_transform_ind", &lt_transform_ind, 1, 0},
                             {L"lt_non_mandatory_ind", &lt_non_mandatory_ind, 1, 0},
                             {L"lt_missing_col_act", &lt_missing_col_act, 1, 0}};
  // The documents form one array but two separate runs of columns, hence two calls. lt_doc_1
  // becomes the 53rd binding and lt_doc_8 the 60th, followed by the five columns below.
  AppendDocuments(bindings, lt_doc, 1, 8);
  bindings.insert(bindings.end(), {{L"lt_attributes", &lt_attributes, 4000, 0},
                                   {L"lt_pct_free", &lt_pct_free, 1, 0},
                                   {L"lt_buffer_pool_ind", &lt_buffer_pool_ind, 1, 0},
                                   {L"lt_load_options", &lt_load_options, 4000, 0},
                                   {L"lt_from_clause", &lt_from_clause, 4000, 0}});
  // Continues at the 66th binding with lt_doc_9. The bounds of the two calls are written out and
  // do not follow kLoadTabDocuments, so a change of that constant has to be carried into them as
  // well.
  AppendDocuments(bindings, lt_doc, 9, 16);
  bindings.insert(bindings.end(), {{L"lt_primary_index_unique", &lt_primary_index_unique, 1, 0},
                                   {L"lt_comments", &lt_comments, 256, 0},
                                   {L"lt_multiset_ind", &lt_multiset_ind, 1, 0},
                                   {L"lt_fallback_ind", &lt_fallback_ind, 1, 0},
                                   {L"lt_data_block_size", &lt_data_block_size, 24, 0},
                                   {L"lt_tablespace2", &lt_tablespace2, 64, 0},
                                   {L"lt_indexspace", &lt_indexspace, 64, 0},
                                   {L"lt_script_connect_key", &lt_script_connect_key, 1, 0}});
  return bindings;
}

// The condition goes into the statement unchanged, so it must be a complete WHERE clause with its
// values already quoted and without a terminator, which is added here. An empty condition would
// read the whole table.
std::shared_ptr<IRowSet<LoadTabTableRow>> LoadTabTable::Select(const std::wstring& condition) {
  return Query<LoadTabTableRow>(L"SELECT " + SelectList<LoadTabTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_load_tab\n" + condition + StatementTerminator());
}

// The key is a number, so its digits need no quoting.
std::shared_ptr<IRowSet<LoadTabTableRow>> LoadTabTable::GetByKey(std::int32_t key) {
  return Select(L"WHERE lt_obj_key = " + std::to_wstring(key));
}

// The database folds both sides to upper case, so "sales" also finds rows stored as "Sales" and
// "SALES", and the result can hold several rows.
std::shared_ptr<IRowSet<LoadTabTableRow>> LoadTabTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE UPPER(lt_table_name) = UPPER(" + QuoteSqlString(name) + L")");
}

// False covers two cases, no match and more than one: if "Stage_A" and "STAGE_A" both exist with
// the same type, the count is 2 and the answer is false. A caller must not read false as meaning
// that the name is free.
bool LoadTabTable::IsSingleByNameAndType(const std::wstring& name, const std::wstring& loadType) {
  return QueryInteger(L"SELECT COUNT(lt_obj_key)\nFROM " + TableQualifier() +
                      L"kv_load_tab\nWHERE UPPER(lt_table_name) = UPPER(" + QuoteSqlString(name) +
                      L")\nAND UPPER(lt_type) = UPPER(" + QuoteSqlString(loadType) + L")" + StatementTerminator()) == 1;
}

// The inner query collects the keys of all type 11 objects with the name, so load tables of
// several connections that share it are added up. IN counts a load table once however many keys
// the inner query returns, and a NULL lt_connect_key matches none. A missing count is returned as
// 0.
std::int64_t LoadTabTable::CountByConnectionName(const std::wstring& connectionName) {
  // The inner table is named as the session's default database holds it.
  return QueryInteger(L"SELECT COUNT(lt_obj_key)\nFROM " + TableQualifier() +
                      L"kv_load_tab\nWHERE lt_connect_key IN (\n    SELECT oo_obj_key\n    FROM kv_obj_object\n    "
                      L"WHERE UPPER(oo_name) = UPPER(" +
                      QuoteSqlString(connectionName) + L")\n    AND oo_type_key = 11)" + StatementTerminator())
      .value_or(0);
}

// Both columns are overwritten together, so a caller that wants to change only one must pass the
// current value of the other.
void LoadTabTable::SetViewAndFromTable(std::int32_t key, const std::wstring& viewTable, const std::wstring& fromTable) {
  // The statement sets these two columns and nothing else; lt_updated is not among them.
  Execute(L"UPDATE " + TableQualifier() + L"kv_load_tab\nSET lt_view_table = " + QuoteSqlString(viewTable) +
          L",\nlt_from_table = " + QuoteSqlString(fromTable) + L"\nWHERE lt_obj_key = " + std::to_wstring(key) +
          StatementTerminator());
}

}  // namespace Kelvarin::Dao
