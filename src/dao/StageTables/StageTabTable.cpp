/*
 * Writes the statements on kv_stage_tab as text and runs them. The public methods turn their key
 * into a literal and hand it, with the column's name, to Select or Delete, while the updates pass
 * only the column's name and Update finds the literal among the values. Filter makes the WHERE
 * clause for all three. Insert and Update both start from ColumnValues, so a column is written the
 * same way by either. Rows come back through the bindings of StageTabTableRow.
 */
#include "dao/StageTables/StageTabTable.h"

#include "dao/ColumnLiterals.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The callers' texts are written as they come, their quotes doubled already.
std::wstring TextLiteral(const std::wstring& text) {
  // Throws on a lone quote, which would end the literal early. O''Neil passes and becomes
  // 'O''Neil'; O'Neil is refused.
  RequireQuotesDoubled(text);
  return L"'" + text + L"'";
}

// All 49 columns in column-map order with their literals; every text is checked before any
// statement is built.
ColumnLiterals ColumnValues(const StageTabTableValues& v, std::uint32_t fractionDigits) {
  // Each name is stored together with its literal, so the lists made from this one cannot drift
  // apart. A new column needs an entry here and one in GetColumnBindings.
  ColumnLiterals columns;
  auto number = [&](const wchar_t* name, std::int32_t value) { columns.push_back({name, std::to_wstring(value)}); };
  auto text = [&](std::wstring name, const std::wstring& value) {
    columns.push_back({std::move(name), TextLiteral(value)});
  };
  auto stamp = [&](const wchar_t* name, const SQL_TIMESTAMP_STRUCT& value) {
    columns.push_back({name, QuoteTimestamp(value, fractionDigits)});
  };
  auto documents = [&](std::size_t first, std::size_t last) {
    // Column numbers start at 1 and array positions at 0: documents(9, 16) writes st_doc_9 from
    // st_doc[8] and ends with st_doc_16 from st_doc[15].
    for (std::size_t n = first; n <= last; ++n) text(L"st_doc_" + std::to_wstring(n), v.st_doc[n - 1]);
  };
  number(L"st_obj_key", v.st_obj_key);
  text(L"st_table_name", v.st_table_name);
  text(L"st_short_name", v.st_short_name);
  text(L"st_schema", v.st_schema);
  text(L"st_description", v.st_description);
  text(L"st_active", v.st_active);
  text(L"st_type_ind", v.st_type_ind);
  stamp(L"st_created", v.st_created);
  stamp(L"st_updated", v.st_updated);
  text(L"st_tablespace", v.st_tablespace);
  number(L"st_initial_kb", v.st_initial_kb);
  number(L"st_next_kb", v.st_next_kb);
  number(L"st_min_extents", v.st_min_extents);
  number(L"st_max_extents", v.st_max_extents);
  number(L"st_pct_increase", v.st_pct_increase);
  number(L"st_build_key", v.st_build_key);
  number(L"st_update_key", v.st_update_key);
  text(L"st_author", v.st_author);
  stamp(L"st_dbcreated_dt", v.st_dbcreated_dt);
  stamp(L"st_dbmodified_dt", v.st_dbmodified_dt);
  text(L"st_post_fix", v.st_post_fix);
  text(L"st_gen_spec", v.st_gen_spec);
  text(L"st_where", v.st_where);
  // The documents come in two runs because three other columns stand between the eighth and the
  // ninth.
  documents(1, 8);
  text(L"st_attributes", v.st_attributes);
  number(L"st_pct_free", v.st_pct_free);
  text(L"st_buffer_pool_ind", v.st_buffer_pool_ind);
  documents(9, 16);
  text(L"st_primary_index_unique", v.st_primary_index_unique);
  text(L"st_comments", v.st_comments);
  text(L"st_multiset_ind", v.st_multiset_ind);
  text(L"st_fallback_ind", v.st_fallback_ind);
  text(L"st_data_block_size", v.st_data_block_size);
  text(L"st_tablespace2", v.st_tablespace2);
  text(L"st_indexspace", v.st_indexspace);
  return columns;
}

// Names compare without regard to case, keys exactly.
std::wstring Filter(std::wstring_view column, const std::wstring& literal) {
  // Columns are matched by their exact names, so a further text key that should ignore case must
  // be added here. A short name abc gives WHERE UPPER(st_short_name) = UPPER('abc').
  if (column == L"st_table_name" || column == L"st_short_name" || column == L"st_type_ind") {
    return L"WHERE UPPER(" + std::wstring(column) + L") = UPPER(" + literal + L")";
  }
  // The object, build and update keys end up here, as in WHERE st_build_key = 42.
  return L"WHERE " + std::wstring(column) + L" = " + literal;
}

}  // namespace

// The bindings hold the addresses of this row's own members, so the row must stay in place for as
// long as they are used. The order is the same as in ColumnValues.
ColumnBindings StageTabTableRow::GetColumnBindings() {
  ColumnBindings bindings{{L"st_obj_key", &st_obj_key, 1, 0},
                          {L"st_table_name", &st_table_name, 64, 0},
                          {L"st_short_name", &st_short_name, 22, 0},
                          {L"st_schema", &st_schema, 64, 0},
                          {L"st_description", &st_description, 4000, 0},
                          {L"st_active", &st_active, 1, 0},
                          {L"st_type_ind", &st_type_ind, 1, 0},
                          {L"st_created", &st_created, 1, 0},
                          {L"st_updated", &st_updated, 1, 0},
                          {L"st_tablespace", &st_tablespace, 64, 0},
                          {L"st_initial_kb", &st_initial_kb, 1, 0},
                          {L"st_next_kb", &st_next_kb, 1, 0},
                          {L"st_min_extents", &st_min_extents, 1, 0},
                          {L"st_max_extents", &st_max_extents, 1, 0},
                          {L"st_pct_increase", &st_pct_increase, 1, 0},
                          {L"st_build_key", &st_build_key, 1, 0},
                          {L"st_update_key", &st_update_key, 1, 0},
                          {L"st_author", &st_author, 64, 0},
                          {L"st_dbcreated_dt", &st_dbcreated_dt, 1, 0},
                          {L"st_dbmodified_dt", &st_dbmodified_dt, 1, 0},
                          {L"st_post_fix", &st_post_fix, 4000, 0},
                          {L"st_gen_spec", &st_gen_spec, 4000, 0},
                          {L"st_where", &st_where, 4000, 0}};
  for (std::size_t n = 1; n <= 8; ++n) bindings.push_back({L"st_doc_" + std::to_wstring(n), &st_doc[n - 1], 4000, 0});
  bindings.push_back({L"st_attributes", &st_attributes, 4000, 0});
  bindings.push_back({L"st_pct_free", &st_pct_free, 1, 0});
  bindings.push_back({L"st_buffer_pool_ind", &st_buffer_pool_ind, 1, 0});
  for (std::size_t n = 9; n <= 16; ++n) bindings.push_back({L"st_doc_" + std::to_wstring(n), &st_doc[n - 1], 4000, 0});
  bindings.insert(bindings.end(), {{L"st_primary_index_unique", &st_primary_index_unique, 1, 0},
                                   {L"st_comments", &st_comments, 256, 0},
                                   {L"st_multiset_ind", &st_multiset_ind, 1, 0},
                                   {L"st_fallback_ind", &st_fallback_ind, 1, 0},
                                   {L"st_data_block_size", &st_data_block_size, 24, 0},
                                   {L"st_tablespace2", &st_tablespace2, 64, 0},
                                   {L"st_indexspace", &st_indexspace, 64, 0}});
  return bindings;
}

// The column list and the value list are both made from one ColumnValues result, so each value
// stands under its own column. A refused text throws before the INSERT is put together.
bool StageTabTable::Insert(const StageTabTableValues& values) {
  const InsertLists lists = ToInsertLists(ColumnValues(values, fractionDigits_));
  return ExecuteChange(L"INSERT INTO " + TableQualifier() + L"kv_stage_tab (" + lists.columns + L") VALUES (" +
                       lists.values + L")" + StatementTerminator());
}

IStageTabTable::Rows StageTabTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"st_obj_key", std::to_wstring(objKey));
}
IStageTabTable::Rows StageTabTable::GetByTableName(const std::wstring& tableName) {
  // The literal is made before Select is entered, so a refused name never leads to a query.
  return Select(L"st_table_name", TextLiteral(tableName));
}
IStageTabTable::Rows StageTabTable::GetByShortName(const std::wstring& shortName) {
  return Select(L"st_short_name", TextLiteral(shortName));
}
IStageTabTable::Rows StageTabTable::GetByBuildKey(std::int32_t buildKey) {
  return Select(L"st_build_key", std::to_wstring(buildKey));
}
IStageTabTable::Rows StageTabTable::GetByUpdateKey(std::int32_t updateKey) {
  return Select(L"st_update_key", std::to_wstring(updateKey));
}
// The type indicator serves only for reading; no update or delete selects by it.
IStageTabTable::Rows StageTabTable::GetByTypeInd(const std::wstring& typeInd) {
  return Select(L"st_type_ind", TextLiteral(typeInd));
}

// The selecting key is taken from the same values object as the new contents, so an update cannot
// change the key it selects by. With st_table_name ORDERS, UpdateByTableName finds a stored Orders
// and leaves that spelling as it is. If several rows match, each gets the same values.
bool StageTabTable::UpdateByObjKey(const StageTabTableValues& values) { return Update(values, L"st_obj_key"); }
bool StageTabTable::UpdateByTableName(const StageTabTableValues& values) { return Update(values, L"st_table_name"); }
bool StageTabTable::UpdateByShortName(const StageTabTableValues& values) { return Update(values, L"st_short_name"); }
bool StageTabTable::UpdateByBuildKey(const StageTabTableValues& values) { return Update(values, L"st_build_key"); }
bool StageTabTable::UpdateByUpdateKey(const StageTabTableValues& values) { return Update(values, L"st_update_key"); }

bool StageTabTable::DeleteByObjKey(std::int32_t objKey) { return Delete(L"st_obj_key", std::to_wstring(objKey)); }
bool StageTabTable::DeleteByTableName(const std::wstring& tableName) {
  return Delete(L"st_table_name", TextLiteral(tableName));
}
bool StageTabTable::DeleteByShortName(const std::wstring& shortName) {
  return Delete(L"st_short_name", TextLiteral(shortName));
}
bool StageTabTable::DeleteByBuildKey(std::int32_t buildKey) {
  return Delete(L"st_build_key", std::to_wstring(buildKey));
}
bool StageTabTable::DeleteByUpdateKey(std::int32_t updateKey) {
  return Delete(L"st_update_key", std::to_wstring(updateKey));
}

// Both arguments go into the SQL as they are: keyColumn must be a fixed column name and keyLiteral
// a finished literal, quotes included.
IStageTabTable::Rows StageTabTable::Select(std::wstring_view keyColumn, const std::wstring& keyLiteral) {
  return Query<StageTabTableRow>(L"SELECT " + SelectList<StageTabTableRow>() + L"\n" + L"FROM " + TableQualifier() +
                                 L"kv_stage_tab\n" + Filter(keyColumn, keyLiteral) + StatementTerminator());
}

// Sets every column but st_obj_key and the selecting key.
bool StageTabTable::Update(const StageTabTableValues& values, std::wstring_view keyColumn) {
  // The list holds the key columns too, although they are not assigned, because LiteralOf takes
  // the WHERE literal from it.
  const ColumnLiterals columns = ColumnValues(values, fractionDigits_);
  // By object key both excluded names are the same, so 48 of the 49 columns are set; by another
  // key 47 are.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_stage_tab SET " +
                       AssignmentList(WithoutColumns(columns, {L"st_obj_key", keyColumn})) + L" " +
                       Filter(keyColumn, LiteralOf(columns, keyColumn)) + StatementTerminator());
}

// Removes every matching row in one statement. DeleteByObjKey(5) ends in WHERE st_obj_key = 5.
bool StageTabTable::Delete(std::wstring_view keyColumn, const std::wstring& keyLiteral) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_stage_tab " + Filter(keyColumn, keyLiteral) +
                       StatementTerminator());
}

}  // namespace Kelvarin::Dao
