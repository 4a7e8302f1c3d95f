/*
 * Stores, reads, changes and deletes rows of kv_stage_col. The Get and Delete methods each build a
 * WHERE clause and pass it to Select or Delete, which add the rest of the statement. Insert and
 * UpdateByColKey share the literals from StageColLiterals, so both write the same columns. Insert
 * then reads the new row's key back with the statement from KeyStatement.
 */
#include "dao/StageTables/StageColTable.h"

#include <sstream>
#include <stdexcept>

#include "dao/ColumnLiterals.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The 47 written columns in column-map order with their literals.
ColumnLiterals StageColLiterals(const StageColTableValues& v) {
  // A column added here reaches both the insert and the update. The two keys are left out: Insert
  // adds them itself, and an update must not change them.
  ColumnLiterals columns;
  // Quotes every text, the one-character flags included. The only column that bypasses it is
  // sc_order, a number written without quotes.
  auto text = [&](std::wstring name, const std::wstring& value) {
    columns.push_back({std::move(name), QuoteSqlString(value)});
  };
  text(L"sc_col_name", v.sc_col_name);
  text(L"sc_display_name", v.sc_display_name);
  text(L"sc_data_type", v.sc_data_type);
  text(L"sc_nulls_flag", v.sc_nulls_flag);
  text(L"sc_numeric_flag", v.sc_numeric_flag);
  text(L"sc_additive_flag", v.sc_additive_flag);
  text(L"sc_attribute_flag", v.sc_attribute_flag);
  text(L"sc_format", v.sc_format);
  text(L"sc_src_table", v.sc_src_table);
  text(L"sc_src_column", v.sc_src_column);
  text(L"sc_src_strategy", v.sc_src_strategy);
  columns.push_back({L"sc_order", std::to_wstring(v.sc_order)});
  text(L"sc_key_type", v.sc_key_type);
  text(L"sc_join_flag", v.sc_join_flag);
  text(L"sc_business_key_ind", v.sc_business_key_ind);
  text(L"sc_attributes", v.sc_attributes);
  text(L"sc_transform_type", v.sc_transform_type);
  text(L"sc_transform_model", v.sc_transform_model);
  text(L"sc_transform_code", v.sc_transform_code);
  // Column names count from 1 and the array from 0, so sc_doc[0] is written to sc_doc_1.
  for (std::size_t n = 1; n <= kStageColDocuments; ++n) text(L"sc_doc_" + std::to_wstring(n), v.sc_doc[n - 1]);
  text(L"sc_primary_index_ind", v.sc_primary_index_ind);
  text(L"sc_default_value", v.sc_default_value);
  text(L"sc_case_flag", v.sc_case_flag);
  text(L"sc_title", v.sc_title);
  text(L"sc_compress_flag", v.sc_compress_flag);
  text(L"sc_compress_value", v.sc_compress_value);
  text(L"sc_comments", v.sc_comments);
  text(L"sc_col_type", v.sc_col_type);
  text(L"sc_update_flag", v.sc_update_flag);
  text(L"sc_display_type", v.sc_display_type);
  text(L"sc_pre_join_source", v.sc_pre_join_source);
  text(L"sc_ind_1", v.sc_ind_1);
  return columns;
}

// Upper-cases both sides, so "id" finds "ID". Only the value is escaped; the column name goes into
// the SQL as it is and must be a fixed name from the code.
std::wstring UpperMatch(std::wstring_view column, const std::wstring& value) {
  return L"WHERE UPPER(" + std::wstring(column) + L") = UPPER('" + EscapeQuotes(value) + L"')";
}

}  // namespace

// Begins with the two keys that StageColLiterals omits, then follows its order. The bindings point
// at this row's members, so the row must stay in place while they are in use.
ColumnBindings StageColTableRow::GetColumnBindings() {
  ColumnBindings bindings{{L"sc_obj_key", &sc_obj_key, 1, 0},
                          {L"sc_col_key", &sc_col_key, 1, 0},
                          {L"sc_col_name", &sc_col_name, 64, 0},
                          {L"sc_display_name", &sc_display_name, 256, 0},
                          {L"sc_data_type", &sc_data_type, 256, 0},
                          {L"sc_nulls_flag", &sc_nulls_flag, 1, 0},
                          {L"sc_numeric_flag", &sc_numeric_flag, 1, 0},
                          {L"sc_additive_flag", &sc_additive_flag, 1, 0},
                          {L"sc_attribute_flag", &sc_attribute_flag, 1, 0},
                          {L"sc_format", &sc_format, 64, 0},
                          {L"sc_src_table", &sc_src_table, 64, 0},
                          {L"sc_src_column", &sc_src_column, 64, 0},
                          {L"sc_src_strategy", &sc_src_strategy, 4000, 0},
                          {L"sc_order", &sc_order, 1, 0},
                          {L"sc_key_type", &sc_key_type, 1, 0},
                          {L"sc_join_flag", &sc_join_flag, 1, 0},
                          {L"sc_business_key_ind", &sc_business_key_ind, 1, 0},
                          {L"sc_attributes", &sc_attributes, 4000, 0},
                          {L"sc_transform_type", &sc_transform_type, 1, 0},
                          {L"sc_transform_model", &sc_transform_model, 4000, 0},
                          {L"sc_transform_code", &sc_transform_code, 4000, 0}};
  AppendNumberedColumns(bindings, L"sc_doc_", sc_doc, 4000);
  bindings.insert(bindings.end(), {{L"sc_primary_index_ind", &sc_primary_index_ind, 1, 0},
                                   {L"sc_default_value", &sc_default_value, 1024, 0},
                                   {L"sc_case_flag", &sc_case_flag, 1, 0},
                                   {L"sc_title", &sc_title, 64, 0},
                                   {L"sc_compress_flag", &sc_compress_flag, 1, 0},
                                   {L"sc_compress_value", &sc_compress_value, 4000, 0},
                                   {L"sc_comments", &sc_comments, 256, 0},
                                   {L"sc_col_type", &sc_col_type, 64, 0},
                                   {L"sc_update_flag", &sc_update_flag, 1, 0},
                                   {L"sc_display_type", &sc_display_type, 64, 0},
                                   {L"sc_pre_join_source", &sc_pre_join_source, 64, 0},
                                   {L"sc_ind_1", &sc_ind_1, 1, 0}});
  return bindings;
}

std::int32_t StageColTable::Insert(std::int32_t objKey, const StageColTableValues& values) {
  ColumnLiterals columns;
  // A non-empty keyValue is placed in VALUES without quotes, so it acts as an SQL expression that
  // yields the key. When it is empty the column is not named at all, and the database has to fill
  // it.
  if (!keyGeneration_.keyValue.empty()) columns.push_back({L"sc_col_key", std::wstring(keyGeneration_.keyValue)});
  columns.push_back({L"sc_obj_key", std::to_wstring(objKey)});
  for (ColumnLiteral& column : StageColLiterals(values)) columns.push_back(std::move(column));
  const InsertLists lists = ToInsertLists(columns);
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_stage_col (" + lists.columns + L") VALUES (" + lists.values + L")" +
          StatementTerminator());

  // Must directly follow the INSERT: where the key is read from @@IDENTITY, another insert on the
  // same connection in between would change the answer.
  return ReadBackKey(KeyStatement(objKey, values.sc_col_name));
}

std::wstring StageColTable::KeyStatement(std::int32_t objKey, const std::wstring& name) const {
  // @@IDENTITY gives the last identity value of the session, whatever table it came from, so the
  // key and name are not needed here.
  if (keyGeneration_.readsIdentity) return L"SELECT @@IDENTITY" + StatementTerminator();
  std::wostringstream sql;
  // Without an identity the new row is found by its stage table and name. This relies on the name
  // being unique within the stage table without regard to case.
  sql << L"SELECT sc_col_key " << L"FROM " << TableQualifier() << L"kv_stage_col " << L"WHERE sc_obj_key = " << objKey
      << L" AND UPPER(sc_col_name) = UPPER('" << EscapeQuotes(name) << L"')" << StatementTerminator();
  return sql.str();
}

IStageColTable::Rows StageColTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE sc_obj_key = " + std::to_wstring(objKey));
}
IStageColTable::Rows StageColTable::GetByColKey(std::int32_t colKey) {
  return Select(L"WHERE sc_col_key = " + std::to_wstring(colKey));
}
// Searches by name alone, so the rows may belong to different stage tables; GetByObjKeyAndColName
// narrows the search to one.
IStageColTable::Rows StageColTable::GetByColName(const std::wstring& name) {
  return Select(UpperMatch(L"sc_col_name", name));
}
IStageColTable::Rows StageColTable::GetByDisplayName(const std::wstring& name) {
  return Select(UpperMatch(L"sc_display_name", name));
}
IStageColTable::Rows StageColTable::GetByKeyType(const std::wstring& keyType) {
  return Select(UpperMatch(L"sc_key_type", keyType));
}
IStageColTable::Rows StageColTable::GetByBusinessKeyInd(const std::wstring& indicator) {
  return Select(UpperMatch(L"sc_business_key_ind", indicator));
}
IStageColTable::Rows StageColTable::GetByObjKeyAndColName(std::int32_t objKey, const std::wstring& name) {
  return Select(L"WHERE sc_obj_key = " + std::to_wstring(objKey) + L" " + L"AND UPPER(sc_col_name) = UPPER('" +
                EscapeQuotes(name) + L"')");
}
// Each character of keyTypes is one key type, so "AB" is matched with IN ('A','B'). Unlike
// GetByKeyType, the comparison does not upper-case either side.
IStageColTable::Rows StageColTable::GetByObjKeyAndKeyTypes(std::int32_t objKey, const std::wstring& keyTypes) {
  std::vector<std::wstring> items;
  for (wchar_t keyType : keyTypes) items.push_back(QuoteSqlString(std::wstring(1, keyType)));
  const std::wstring list =
      items.empty() ? std::wstring() : JoinWithSeparator(std::next(items.begin()), items.end(), items.front(), L",");
  return Select(L"WHERE sc_obj_key = " + std::to_wstring(objKey) + L" " + L"AND sc_key_type IN (" + list + L")");
}

// Overwrites all the written columns, not just changed ones: a field left empty in values replaces
// the stored text. A caller that wants to change one column must pass the current values of the
// others too.
bool StageColTable::UpdateByColKey(std::int32_t colKey, const StageColTableValues& values) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_stage_col SET " + AssignmentList(StageColLiterals(values)) +
                       L" " + L"WHERE sc_col_key = " + std::to_wstring(colKey) + StatementTerminator());
}

bool StageColTable::DeleteByObjKey(std::int32_t objKey) {
  return Delete(L"WHERE sc_obj_key = " + std::to_wstring(objKey));
}
bool StageColTable::DeleteByColKey(std::int32_t colKey) {
  return Delete(L"WHERE sc_col_key = " + std::to_wstring(colKey));
}
bool StageColTable::DeleteByColKeys(const std::vector<std::int32_t>& colKeys) {
  // No keys means nothing to delete, which counts as success without a statement. The return also
  // protects the code below, where front() and next() need at least one element.
  if (colKeys.empty()) return true;
  const std::vector<std::wstring> keys = IntegersToStrings(colKeys);
  // The first key starts the text and the range begins at the second, so it is not listed twice:
  // 4, 7 and 9 become "4,7,9".
  return Delete(L"WHERE sc_col_key IN (" + JoinWithSeparator(std::next(keys.begin()), keys.end(), keys.front(), L",") +
                L")");
}
// No stage table is part of the condition, so matching columns are deleted from every stage table.
// The same holds for the deletes by display name, key type and business key indicator below.
bool StageColTable::DeleteByColName(const std::wstring& name) { return Delete(UpperMatch(L"sc_col_name", name)); }
bool StageColTable::DeleteByDisplayName(const std::wstring& name) {
  return Delete(UpperMatch(L"sc_display_name", name));
}
bool StageColTable::DeleteByKeyType(const std::wstring& keyType) { return Delete(UpperMatch(L"sc_key_type", keyType)); }
bool StageColTable::DeleteByBusinessKeyInd(const std::wstring& indicator) {
  return Delete(UpperMatch(L"sc_business_key_ind", indicator));
}

// Expects a complete WHERE clause without a terminator, which is added here. The select list comes
// from the row's column map, so the columns arrive in the order in which they are bound.
IStageColTable::Rows StageColTable::Select(const std::wstring& condition) {
  return Query<StageColTableRow>(L"SELECT " + SelectList<StageColTableRow>() + L"\n" + L"FROM " + TableQualifier() +
                                 L"kv_stage_col\n" + condition + StatementTerminator());
}

// Returns what ExecuteChange reports for the statement. The condition must never be empty, since
// the DELETE would then cover the whole table.
bool StageColTable::Delete(const std::wstring& condition) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_stage_col " + condition + StatementTerminator());
}

}  // namespace Kelvarin::Dao
