/*
 * Writes, reads, changes and deletes the columns of indexes in kv_index_col. Every insert ends in
 * InsertAndReadBack, which runs the statement and then looks the row up by index key and column
 * number. The reads pass a filter to Select, and the updates turn the full set of literals into
 * assignments after taking out the key columns that must stay as they are. Deletes and updates go
 * through ExecuteChange and return its result.
 */
#include "dao/Indexes/IndexColTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The list is left open on purpose: each user closes it with ")" or first adds ic_include_flag.
// Its order is the order in which the VALUES must be written, with the column name before the
// column number, unlike the parameter order of Insert.
const wchar_t kShortColumns[] =
    L"(ic_obj_key, ic_index_key, ic_column, ic_column_no, ic_foreign_table, ic_foreign_column";

}  // namespace

void IndexColColumns::AppendColumnBindings(ColumnBindings& bindings) {
  // Adds at the end and leaves existing entries alone, so a row type can combine these columns
  // with others in one binding list.
  bindings.insert(bindings.end(), {{L"ic_obj_key", &ic_obj_key, 1, 0},
                                   {L"ic_index_key", &ic_index_key, 1, 0},
                                   {L"ic_column_no", &ic_column_no, 1, 0},
                                   {L"ic_column", &ic_column, 64, 0},
                                   {L"ic_foreign_table", &ic_foreign_table, 64, 0},
                                   {L"ic_foreign_column", &ic_foreign_column, 64, 0},
                                   {L"ic_column_order", &ic_column_order, 64, 0},
                                   {L"ic_table", &ic_table, 64, 0},
                                   {L"ic_include_flag", &ic_include_flag, 1, 0}});
}

ColumnBindings IndexColTableRow::GetColumnBindings() {
  ColumnBindings bindings;
  AppendColumnBindings(bindings);
  return bindings;
}

// Pairs each column with its finished SQL literal, shared by the full insert and both updates.
// Because name and value travel together, a column can be dropped without shifting the others. All
// texts are passed through QuoteSqlString, so this list has no way to write NULL; the inserts that
// need a NULL spell out their own statement.
ColumnLiterals IndexColLiterals(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                                const std::wstring& column, const std::wstring& foreignTable,
                                const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                const std::wstring& table, const std::wstring& includeFlag) {
  return {{L"ic_obj_key", std::to_wstring(objKey)},
          {L"ic_index_key", std::to_wstring(indexKey)},
          {L"ic_column_no", std::to_wstring(columnNo)},
          {L"ic_column", QuoteSqlString(column)},
          {L"ic_foreign_table", QuoteSqlString(foreignTable)},
          {L"ic_foreign_column", QuoteSqlString(foreignColumn)},
          {L"ic_column_order", QuoteSqlString(columnOrder)},
          {L"ic_table", QuoteSqlString(table)},
          {L"ic_include_flag", QuoteSqlString(includeFlag)}};
}

// Returns the ic_obj_key found for the index key and column number, not a newly generated key. The
// pair has to identify the row: if the index already had a column with that number, the query
// would match both rows.
std::int32_t IndexColTable::InsertAndReadBack(const std::wstring& insertSql, std::int32_t indexKey,
                                              std::int32_t columnNo) {
  // The insert has to run first, since the query below looks for the row it creates.
  Execute(insertSql);
  std::wostringstream sql;
  sql << L"SELECT ic_obj_key " << L"FROM " << TableQualifier() << L"kv_index_col " << L"WHERE ic_index_key = "
      << indexKey << L" " << L"AND ic_column_no = " << columnNo << StatementTerminator();
  return ReadBackKey(sql.str());
}

std::int32_t IndexColTable::Insert(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                                   const std::wstring& column, const std::wstring& foreignTable,
                                   const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                   const std::wstring& table, const std::wstring& includeFlag) {
  // Names and values are split from the same list, so they stay in step when a column is added to
  // IndexColLiterals.
  const InsertLists lists = ToInsertLists(IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable,
                                                           foreignColumn, columnOrder, table, includeFlag));
  return InsertAndReadBack(L"INSERT INTO " + TableQualifier() + L"kv_index_col (" + lists.columns + L") VALUES (" +
                               lists.values + L")" + StatementTerminator(),
                           indexKey, columnNo);
}

std::int32_t IndexColTable::InsertColumnWithNullForeignKey(std::int32_t objKey, std::int32_t indexKey,
                                                           const std::wstring& column, std::int32_t columnNo) {
  std::wostringstream sql;
  // For object 5, index 7, column ID and number 1 the values are 5, 7, 'ID', 1 and two NULLs. The
  // casts give the NULLs a character type, and ic_include_flag is not named, so the database fills
  // in its default.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_col " << kShortColumns << L") " << L"VALUES " << L"("
      << objKey << L", " << indexKey << L", " << QuoteSqlString(column) << L", " << columnNo << L", "
      << L"cast(null as char),cast(null as char))" << StatementTerminator();
  return InsertAndReadBack(sql.str(), indexKey, columnNo);
}

std::int32_t IndexColTable::InsertForeignKeyColumn(std::int32_t objKey, std::int32_t indexKey,
                                                   const std::wstring& column, std::int32_t columnNo,
                                                   std::wstring foreignTable, std::wstring foreignColumn) {
  // Only forwards; the foreign names arrive as copies and are handed on by reference.
  return InsertColumnWithForeignKey(objKey, indexKey, column, columnNo, foreignTable, foreignColumn);
}

std::int32_t IndexColTable::InsertIncludedColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                                 std::int32_t columnNo) {
  std::wostringstream sql;
  // Extends the shared column list by the include flag, so the values need a seventh item, 'Y'. As
  // in the insert without a foreign key, the two foreign columns are set to a typed NULL.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_col " << kShortColumns << L", ic_include_flag) "
      << L"VALUES " << L"(" << objKey << L", " << indexKey << L", " << QuoteSqlString(column) << L", " << columnNo
      << L", " << L"cast(null as char),cast(null as char), 'Y')" << StatementTerminator();
  return InsertAndReadBack(sql.str(), indexKey, columnNo);
}

std::int32_t IndexColTable::InsertColumnWithForeignKey(std::int32_t objKey, std::int32_t indexKey,
                                                       const std::wstring& column, std::int32_t columnNo,
                                                       const std::wstring& foreignTable,
                                                       const std::wstring& foreignColumn) {
  std::wostringstream sql;
  // The foreign names are always written as quoted texts, so an empty name is not turned into NULL
  // here. Use InsertColumnWithNullForeignKey for a column that refers to nothing.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_col " << kShortColumns << L") " << L"VALUES " << L"("
      << objKey << L", " << indexKey << L", " << QuoteSqlString(column) << L", " << columnNo << L", "
      << QuoteSqlString(foreignTable) << L", " << QuoteSqlString(foreignColumn) << L")" << StatementTerminator();
  return InsertAndReadBack(sql.str(), indexKey, columnNo);
}

std::int32_t IndexColTable::InsertColumn(std::int32_t objKey, std::int32_t indexKey, const std::wstring& column,
                                         std::int32_t columnNo) {
  std::wostringstream sql;
  // Names its own four columns instead of using kShortColumns. The foreign columns are left to the
  // defaults of the table, whereas InsertColumnWithNullForeignKey sets them to NULL explicitly.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_col "
      << L"(ic_obj_key, ic_index_key, ic_column, ic_column_no) " << L"VALUES " << L"(" << objKey << L", " << indexKey
      << L", " << QuoteSqlString(column) << L", " << columnNo << L")" << StatementTerminator();
  return InsertAndReadBack(sql.str(), indexKey, columnNo);
}

// The filter supplies everything after the table name, including WHERE and any ORDER BY, but no
// terminator. Without an ORDER BY in the filter the rows have no defined order.
std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::Select(const std::wstring& filter) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<IndexColTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_index_col\n"
      << filter << StatementTerminator();
  return Query<IndexColTableRow>(sql.str());
}

std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetByObjKey(std::int32_t objKey) {
  // Returns the columns of all the object's indexes together; ic_index_key tells them apart.
  return Select(L"WHERE ic_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetByIndexKey(std::int32_t indexKey) {
  return Select(L"WHERE ic_index_key = " + std::to_wstring(indexKey));
}

std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetByIndexKeyOrderedByIncludeFlag(std::int32_t indexKey) {
  // Groups the columns by flag and numbers them within each group. Whether rows with a NULL flag
  // come before or after those with 'Y' depends on the database.
  return Select(L"WHERE ic_index_key = " + std::to_wstring(indexKey) + L" order by ic_include_flag, ic_column_no ");
}

std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetByIndexKeyOrderedByColumnNo(std::int32_t indexKey) {
  // The filter fixes ic_index_key to one value, so in effect the column number alone decides the
  // order.
  return Select(L"WHERE ic_index_key = " + std::to_wstring(indexKey) + L" order by ic_index_key, ic_column_no ");
}

// Matches the name without regard to case. A column that belongs to several indexes of the object
// gives one row for each of them, so callers must be ready for more than one.
std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetByObjKeyAndColumnName(std::int32_t objKey,
                                                                                   const std::wstring& column) {
  return Select(L"WHERE ic_obj_key = " + std::to_wstring(objKey) + L" and upper(ic_column) = upper('" +
                EscapeQuotes(column) + L"')");
}

std::shared_ptr<IRowSet<IndexColTableRow>> IndexColTable::GetPrimaryIndexColumns(std::int32_t objKey) {
  std::wostringstream filter;
  // MAX reduces the headers of type 'P' to one key: with 12 and 15 only the columns of 15 are
  // returned. An object without such a header makes the subquery NULL, and the result is empty.
  // The object key is tested on both tables, so the header and the column rows must agree on the
  // owner.
  filter << L"WHERE ic_obj_key = " << objKey << L"\n"
         << L"AND ic_index_key = (\n"
         << L"    SELECT MAX(ih_index_key)\n"
         << L"    FROM " << TableQualifier() << L"kv_index_header\n"
         << L"    WHERE ih_obj_key = " << objKey << L"\n"
         << L"    AND ih_index_type = 'P')\n"
         << L"ORDER BY ic_column_no";
  return Select(filter.str());
}

bool IndexColTable::UpdateByObjKey(std::int32_t objKey, std::int32_t indexKey, std::int32_t columnNo,
                                   const std::wstring& column, const std::wstring& foreignTable,
                                   const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                   const std::wstring& table, const std::wstring& includeFlag) {
  // ic_obj_key is taken out because it is the search key and keeps its value. The other eight
  // columns are assigned on each row the condition finds, including ic_index_key and ic_column_no.
  return Update(WithoutColumns(IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable, foreignColumn,
                                                columnOrder, table, includeFlag),
                               {L"ic_obj_key"}),
                L"WHERE ic_obj_key = " + std::to_wstring(objKey));
}

// Takes the same values as UpdateByObjKey but with the two keys in the opposite order; both are
// std::int32_t, so the compiler won't notice a swap. objKey only completes the argument list of
// IndexColLiterals, and its literal is removed again before the statement is built, which leaves
// seven columns to assign.
bool IndexColTable::UpdateByIndexKey(std::int32_t indexKey, std::int32_t objKey, std::int32_t columnNo,
                                     const std::wstring& column, const std::wstring& foreignTable,
                                     const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                     const std::wstring& table, const std::wstring& includeFlag) {
  // An update never moves a column to another object.
  return Update(WithoutColumns(IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable, foreignColumn,
                                                columnOrder, table, includeFlag),
                               {L"ic_obj_key", L"ic_index_key"}),
                L"WHERE ic_index_key = " + std::to_wstring(indexKey));
}

// Expects at least one column, as SET needs an assignment, and a condition that starts with WHERE;
// the space before it is added here.
bool IndexColTable::Update(const ColumnLiterals& columns, const std::wstring& where) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_index_col SET " + AssignmentList(columns) + L" " + where +
                       StatementTerminator());
}

// The condition must contain its own WHERE. An empty text would still form a valid statement and
// delete all rows of the table.
bool IndexColTable::DeleteWhere(const std::wstring& where) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col " + where + StatementTerminator());
}

bool IndexColTable::DeleteByObjKey(std::int32_t objKey) {
  // Removes the columns of all indexes of the object; rows in kv_index_header are not touched.
  return DeleteWhere(L"WHERE ic_obj_key = " + std::to_wstring(objKey));
}

bool IndexColTable::DeleteByIndexKey(std::int32_t indexKey) {
  // Needs no object key, so it deletes every row with this index key whichever object it names.
  return DeleteWhere(L"WHERE ic_index_key = " + std::to_wstring(indexKey));
}

bool IndexColTable::DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) {
  // Both keys must match, so an index key paired with the wrong object deletes nothing.
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col WHERE " + L"ic_obj_key = " +
                       std::to_wstring(objKey) + L" AND " + L"ic_index_key = " + std::to_wstring(indexKey) +
                       StatementTerminator());
}

}  // namespace Kelvarin::Dao
