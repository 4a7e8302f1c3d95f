#include "dao/Indexes/IndexColVTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings IndexColVTableRow::GetColumnBindings() {
  return {{L"ic_version_no", &ic_version_no, 1, 0},
          {L"ic_obj_key", &ic_obj_key, 1, 0},
          {L"ic_index_key", &ic_index_key, 1, 0},
          {L"ic_column_no", &ic_column_no, 1, 0},
          {L"ic_column", &ic_column, 64, 0},
          {L"ic_foreign_table", &ic_foreign_table, 64, 0},
          {L"ic_foreign_column", &ic_foreign_column, 64, 0},
          {L"ic_column_order", &ic_column_order, 64, 0},
          {L"ic_table", &ic_table, 64, 0},
          {L"ic_include_flag", &ic_include_flag, 1, 0}};
}

std::int32_t IndexColVTable::Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
                                    std::int32_t columnNo, const std::wstring& column, const std::wstring& foreignTable,
                                    const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                    const std::wstring& table, const std::wstring& includeFlag) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_col_v "
      << L"(ic_version_no, ic_obj_key, ic_index_key, ic_column_no, ic_column, ic_foreign_table, ic_foreign_column, "
      << L"ic_column_order, ic_table, ic_include_flag) " << L"VALUES " << L"(" << versionNo << L", " << objKey << L", "
      << indexKey << L", " << columnNo << L", " << QuoteSqlString(column) << L", " << QuoteSqlString(foreignTable)
      << L", " << QuoteSqlString(foreignColumn) << L", " << QuoteSqlString(columnOrder) << L", "
      << QuoteSqlString(table) << L", " << QuoteSqlString(includeFlag) << L")" << StatementTerminator();
  Execute(sql.str());

  // Found again by what identifies one stored column: its version, index and position.
  std::wostringstream keySql;
  keySql << L"SELECT ic_obj_key " << L"FROM " << TableQualifier() << L"kv_index_col_v " << L"WHERE ic_version_no = "
         << versionNo << L" " << L"AND ic_index_key = " << indexKey << L" " << L"AND ic_column_no = " << columnNo
         << StatementTerminator();
  return ReadBackKey(keySql.str());
}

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

bool IndexColVTable::UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey,
                                    std::int32_t columnNo, const std::wstring& column, const std::wstring& foreignTable,
                                    const std::wstring& foreignColumn, const std::wstring& columnOrder,
                                    const std::wstring& table, const std::wstring& includeFlag) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_col_v SET " << L"    ic_version_no = " << versionNo << L", "
      << L"    ic_index_key = " << indexKey << L", " << L"    ic_column_no = " << columnNo << L", "
      << L"    ic_column = " << QuoteSqlString(column) << L", " << L"    ic_foreign_table = "
      << QuoteSqlString(foreignTable) << L", " << L"    ic_foreign_column = " << QuoteSqlString(foreignColumn) << L", "
      << L"    ic_column_order = " << QuoteSqlString(columnOrder) << L", " << L"    ic_table = "
      << QuoteSqlString(table) << L", " << L"    ic_include_flag = " << QuoteSqlString(includeFlag) << L" "
      << L"WHERE ic_obj_key = " << objKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexColVTable::UpdateByIndexKey(std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey,
                                      std::int32_t columnNo, const std::wstring& column,
                                      const std::wstring& foreignTable, const std::wstring& foreignColumn,
                                      const std::wstring& columnOrder, const std::wstring& table,
                                      const std::wstring& includeFlag) {
  (void)objKey;  // an update never moves a column to another object
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_col_v SET " << L"    ic_version_no = " << versionNo << L", "
      << L"    ic_column_no = " << columnNo << L", " << L"    ic_column = " << QuoteSqlString(column) << L", "
      << L"    ic_foreign_table = " << QuoteSqlString(foreignTable) << L", " << L"    ic_foreign_column = "
      << QuoteSqlString(foreignColumn) << L", " << L"    ic_column_order = " << QuoteSqlString(columnOrder) << L", "
      << L"    ic_table = " << QuoteSqlString(table) << L", " << L"    ic_include_flag = "
      << QuoteSqlString(includeFlag) << L" " << L"WHERE ic_index_key = " << indexKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexColVTable::DeleteByObjKey(std::int32_t objKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col_v " + L"WHERE ic_obj_key = " +
                       std::to_wstring(objKey) + StatementTerminator());
}

bool IndexColVTable::DeleteByIndexKey(std::int32_t indexKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_col_v " + L"WHERE ic_index_key = " +
                       std::to_wstring(indexKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
