/*
 * Builds the SQL text for the stored versions of index columns and runs it through the inherited
 * statement helpers. Writes turn their arguments into column literals, put the version number with
 * them, and either insert the full set or drop the columns an update must leave alone. Reads share
 * one select and differ only in their filter. Apart from the lookup after an insert, no filter
 * names a version, so a read, update or delete by key reaches the matching rows of every version.
 */
#include "dao/Indexes/IndexColVTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The version number is bound before the shared columns are appended, which keeps it in front as
// in the table. The bindings hold pointers into this row, so they must not outlive it.
ColumnBindings IndexColVTableRow::GetColumnBindings() {
  ColumnBindings bindings = {{L"ic_version_no", &ic_version_no, 1, 0}};
  AppendColumnBindings(bindings);
  return bindings;
}

std::int32_t IndexColVTable::Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
                                    std::int32_t columnNo, const std::wstring& column, const std::wstring& foreignTable,
                                    const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                    const std::wstring& table, const std::wstring& includeFlag) {
  // Column names and values come from one list of literals, so the two halves of the INSERT stay
  // in step.
  const InsertLists lists =
      ToInsertLists(VersionedColumns(L"ic_version_no", versionNo,
                                     IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable, foreignColumn,
                                                      columnOrder, table, includeFlag)));
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_index_col_v (" + lists.columns + L") VALUES (" + lists.values +
          L")" + StatementTerminator());

  // Found again by what identifies one stored column: its version, index and position.
  std::wostringstream keySql;
  // Runs after the INSERT, since it looks for the new row. Version 3, index key 12 and column
  // number 2 give WHERE ic_version_no = 3 AND ic_index_key = 12 AND ic_column_no = 2. The object
  // key is what is read, so it is not part of the condition.
  keySql << L"SELECT ic_obj_key " << L"FROM " << TableQualifier() << L"kv_index_col_v " << L"WHERE ic_version_no = "
         << versionNo << L" " << L"AND ic_index_key = " << indexKey << L" " << L"AND ic_column_no = " << columnNo
         << StatementTerminator();
  return ReadBackKey(keySql.str());
}

// The filter is pasted in unchanged and must be a complete WHERE clause; an empty one would read
// the whole table. There is no ORDER BY, so callers cannot rely on the order of the rows.
std::shared_ptr<IRowSet<IndexColVTableRow>> IndexColVTable::Select(const std::wstring& filter) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<IndexColVTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_index_col_v\n"
      << filter << StatementTerminator();
  return Query<IndexColVTableRow>(sql.str());
}

std::shared_ptr<IRowSet<IndexColVTableRow>> IndexColVTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE ic_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<IndexColVTableRow>> IndexColVTable::GetByIndexKey(std::int32_t indexKey) {
  return Select(L"WHERE ic_index_key = " + std::to_wstring(indexKey));
}

// Each matching row gets the same version number, index key, column number and texts. With object
// key 7, the filter is WHERE ic_obj_key = 7 and ic_obj_key is missing from the SET list.
bool IndexColVTable::UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey,
                                    std::int32_t columnNo, const std::wstring& column, const std::wstring& foreignTable,
                                    const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                    const std::wstring& table, const std::wstring& includeFlag) {
  return Update(WithoutColumns(VersionedColumns(L"ic_version_no", versionNo,
                                                IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable,
                                                                 foreignColumn, columnOrder, table, includeFlag)),
                               {L"ic_obj_key"}),
                L"WHERE ic_obj_key = " + std::to_wstring(objKey));
}

// objKey only completes the list of literals and is then dropped with the index key, so its value
// reaches neither the SET list nor the filter.
bool IndexColVTable::UpdateByIndexKey(std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey,
                                      std::int32_t columnNo, const std::wstring& column,
                                      const std::wstring& foreignTable, const std::wstring& foreignColumn,
                                      const std::wstring& columnOrder, const std::wstring& table,
                                      const std::wstring& includeFlag) {
  // An update never moves a column to another object.
  return Update(WithoutColumns(VersionedColumns(L"ic_version_no", versionNo,
                                                IndexColLiterals(objKey, indexKey, columnNo, column, foreignTable,
                                                                 foreignColumn, columnOrder, table, includeFlag)),
                               {L"ic_obj_key", L"ic_index_key"}),
                L"WHERE ic_index_key = " + std::to_wstring(indexKey));
}

// The WHERE clause comes from the caller as finished text; without one, the statement would change
// every row of the table.
bool IndexColVTable::Update(const ColumnLiterals& columns, const std::wstring& where) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_index_col_v SET " + AssignmentList(columns) + L" " + where +
                       StatementTerminator());
}

// Removes the columns of all the object's indexes, in every stored version.
bool IndexColVTable::DeleteByObjKey(std::int32_t objKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col_v " + L"WHERE ic_obj_key = " +
                       std::to_wstring(objKey) + StatementTerminator());
}

// Removes one index's columns across its versions; there is no delete here for a single version.
bool IndexColVTable::DeleteByIndexKey(std::int32_t indexKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col_v " + L"WHERE ic_index_key = " +
                       std::to_wstring(indexKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
