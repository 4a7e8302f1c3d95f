/*
 * Builds the SQL text for kv_join_col and passes it to the base class helpers Query, QueryInteger
 * and Execute. The row getters share Select, which puts a column list and table name in front of
 * their condition, while the two yes/no questions go through CountPlainColumns and then ReadCount.
 * The group flag update uses the same two condition fragments as those counts, so the rows it
 * changes are the rows that the non-aggregate question counts. The object holds no results between
 * calls here; each method builds its statement anew from its arguments.
 */
#include "dao/Joins/JoinColTable.h"

#include <sstream>
#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Starts with AND, so it has to follow a condition that is already in the WHERE clause, and ends
// with a line break so that the next fragment can be appended directly. COALESCE makes a NULL
// transformation code count as plain too.
const wchar_t kPlainColumn[] = L"AND COALESCE(jc_transform_code, '') = ''\n";
// The outer parentheses let a caller put "AND " or "AND NOT " in front: without them NOT would
// cover the first test alone, and the ORs would let in rows of other objects. COALESCE is needed
// for the negated form, because NOT over a NULL comparison is unknown and would drop the row. With
// flags 'N', NULL, NULL the test is false, so "AND NOT " keeps the row.
const wchar_t kAggregateColumn[] =
    L"(COALESCE(jc_sum_flag, 'N') = 'Y' OR COALESCE(jc_count_flag, 'N') = 'Y' OR COALESCE(jc_group_flag, 'N') = 'Y')";

}  // namespace

// Ties each column name to the address of the field in this very row that belongs to it. The
// addresses hold only while this object exists and stays in place; a copy needs its own call. A
// field added to the struct has to be entered here as well to be bound.
ColumnBindings JoinColTableRow::GetColumnBindings() {
  return {{L"jc_obj_key", &jc_obj_key, 1, 0},
          {L"jc_col_key", &jc_col_key, 1, 0},
          {L"jc_col_name", &jc_col_name, 64, 0},
          {L"jc_display_name", &jc_display_name, 256, 0},
          {L"jc_data_type", &jc_data_type, 256, 0},
          {L"jc_nulls_flag", &jc_nulls_flag, 1, 0},
          {L"jc_numeric_flag", &jc_numeric_flag, 1, 0},
          {L"jc_additive_flag", &jc_additive_flag, 1, 0},
          {L"jc_attribute_flag", &jc_attribute_flag, 1, 0},
          {L"jc_join_flag", &jc_join_flag, 1, 0},
          {L"jc_eul_flag", &jc_eul_flag, 1, 0},
          {L"jc_format", &jc_format, 64, 0},
          {L"jc_src_table", &jc_src_table, 64, 0},
          {L"jc_src_column", &jc_src_column, 64, 0},
          {L"jc_src_strategy", &jc_src_strategy, 4000, 0},
          {L"jc_order", &jc_order, 1, 0},
          {L"jc_col_type", &jc_col_type, 64, 0},
          {L"jc_key_type", &jc_key_type, 1, 0},
          {L"jc_default_value", &jc_default_value, 1024, 0},
          {L"jc_business_key_ind", &jc_business_key_ind, 1, 0},
          {L"jc_artificial_key_ind", &jc_artificial_key_ind, 1, 0},
          {L"jc_attributes", &jc_attributes, 4000, 0},
          {L"jc_transform_type", &jc_transform_type, 1, 0},
          {L"jc_transform_model", &jc_transform_model, 4000, 0},
          {L"jc_transform_code", &jc_transform_code, 4000, 0},
          {L"jc_doc_1", &jc_doc_1, 4000, 0},
          {L"jc_doc_2", &jc_doc_2, 4000, 0},
          {L"jc_doc_3", &jc_doc_3, 4000, 0},
          {L"jc_doc_4", &jc_doc_4, 4000, 0},
          {L"jc_doc_5", &jc_doc_5, 4000, 0},
          {L"jc_doc_6", &jc_doc_6, 4000, 0},
          {L"jc_doc_7", &jc_doc_7, 4000, 0},
          {L"jc_doc_8", &jc_doc_8, 4000, 0},
          {L"jc_doc_9", &jc_doc_9, 4000, 0},
          {L"jc_doc_10", &jc_doc_10, 4000, 0},
          {L"jc_doc_11", &jc_doc_11, 4000, 0},
          {L"jc_doc_12", &jc_doc_12, 4000, 0},
          {L"jc_doc_13", &jc_doc_13, 4000, 0},
          {L"jc_doc_14", &jc_doc_14, 4000, 0},
          {L"jc_doc_15", &jc_doc_15, 4000, 0},
          {L"jc_doc_16", &jc_doc_16, 4000, 0},
          {L"jc_sum_flag", &jc_sum_flag, 1, 0},
          {L"jc_count_flag", &jc_count_flag, 1, 0},
          {L"jc_group_flag", &jc_group_flag, 1, 0},
          {L"jc_order_by", &jc_order_by, 1, 0},
          {L"jc_primary_index_ind", &jc_primary_index_ind, 1, 0},
          {L"jc_case_flag", &jc_case_flag, 1, 0},
          {L"jc_title", &jc_title, 64, 0},
          {L"jc_compress_flag", &jc_compress_flag, 1, 0},
          {L"jc_compress_value", &jc_compress_value, 4000, 0},
          {L"jc_comments", &jc_comments, 256, 0},
          {L"jc_update_flag", &jc_update_flag, 1, 0},
          {L"jc_display_type", &jc_display_type, 64, 0},
          {L"jc_pre_join_source", &jc_pre_join_source, 64, 0},
          {L"jc_ind_1", &jc_ind_1, 1, 0}};
}

// A single column on purpose: GetSourceTablesByObjKey puts this row's select list after DISTINCT,
// so a further column here would bring the same table back several times.
ColumnBindings JoinColTableSourceRow::GetColumnBindings() { return {{L"jc_src_table", &jc_src_table, 64, 0}}; }

// Turns a count into a yes or no: 0 gives false, 3 gives true. A missing or negative count is
// thrown as an error and not reported as "no such columns".
bool JoinColTable::ReadCount(const std::wstring& sql) {
  const std::optional<std::int32_t> count = QueryInteger<std::logic_error>(sql, kSeveralRowsCountedText);
  // Has to come before the comparisons below, since reading an empty optional is undefined
  // behaviour.
  if (!count.has_value()) throw std::logic_error(kNoRowsCountedText);
  if (*count < 0) throw std::logic_error(kNegativeCountText);
  return *count > 0;
}

bool JoinColTable::HasAnyNonTransformationAggregateColumnsByObjKey(std::int32_t objKey) {
  return ReadCount(CountPlainColumns(objKey, L"AND "));
}

bool JoinColTable::HasAnyNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) {
  return ReadCount(CountPlainColumns(objKey, L"AND NOT "));
}

// The object key condition comes first because both fragments after it begin with AND. For key 7
// and "AND NOT " the text filters on jc_obj_key = 7, then on plain columns, then on those with
// none of the three flags at 'Y'.
std::wstring JoinColTable::CountPlainColumns(std::int32_t objKey, const wchar_t* aggregateTest) const {
  std::wostringstream sql;
  sql << L"SELECT COUNT(*)\n"
      << L"FROM " << TableQualifier() << L"kv_join_col\n"
      << L"WHERE jc_obj_key = " << objKey << L"\n"
      << kPlainColumn << aggregateTest << kAggregateColumn << StatementTerminator();
  return sql.str();
}

// The condition is the whole tail of the statement, WHERE keyword included. As only the terminator
// follows it, a caller may also end it with ORDER BY.
std::shared_ptr<IRowSet<JoinColTableRow>> JoinColTable::Select(const std::wstring& condition) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<JoinColTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_join_col\n"
      << condition << StatementTerminator();
  return Query<JoinColTableRow>(sql.str());
}

std::shared_ptr<IRowSet<JoinColTableRow>> JoinColTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE jc_obj_key = " + std::to_wstring(objKey) + L"\n" + L"ORDER BY jc_order");
}

// A NULL jc_order_by fails the > 0 test just as 0 does, so such columns are left out. The value
// only selects here; the rows are sorted by jc_order.
std::shared_ptr<IRowSet<JoinColTableRow>> JoinColTable::GetOrderByColumnsByObjKey(std::int32_t objKey) {
  return Select(L"WHERE jc_obj_key = " + std::to_wstring(objKey) + L"\n" + L"AND jc_order_by > 0\n" +
                L"ORDER BY jc_order");
}

// No ORDER BY is given, so callers can't rely on a row order if several rows match.
std::shared_ptr<IRowSet<JoinColTableRow>> JoinColTable::GetByColKey(std::int32_t colKey) {
  return Select(L"WHERE jc_col_key = " + std::to_wstring(colKey));
}

// The name goes into a quoted SQL literal, so EscapeQuotes is applied first; a single quote in the
// name would otherwise end the literal early. The search isn't limited to one join object, so
// columns of several objects can come back.
std::shared_ptr<IRowSet<JoinColTableRow>> JoinColTable::GetByColName(const std::wstring& colName) {
  return Select(L"WHERE UPPER(jc_col_name) = UPPER('" + EscapeQuotes(colName) + L"')");
}

// DISTINCT treats NULLs as equal, so columns without a source table together yield one row with a
// NULL name. No order is requested.
std::shared_ptr<IRowSet<JoinColTableSourceRow>> JoinColTable::GetSourceTablesByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT DISTINCT " << SelectList<JoinColTableSourceRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_join_col\n"
      << L"WHERE jc_obj_key = " << objKey << L"\n"
      << StatementTerminator();
  return Query<JoinColTableSourceRow>(sql.str());
}

// Once this has run, the updated columns count as aggregate columns. Unless the rows change again,
// HasAnyNonTransformationNonAggregateColumnsByObjKey then returns false for the object, and a
// second run finds nothing to update. Ask that question beforehand if the answer matters.
void JoinColTable::SetGroupFlagOnNonTransformationNonAggregateColumnsByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_join_col\n"
      << L"SET jc_group_flag = 'Y'\n"
      << L"WHERE jc_obj_key = " << objKey << L"\n"
      << kPlainColumn << L"AND NOT " << kAggregateColumn << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
