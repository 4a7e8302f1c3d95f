/*
 * Finds load columns fed by a given source column, with one query over load columns, load tables,
 * objects and targets. The names are escaped and compared in upper case, and the connection key
 * serves as a fallback.
 */
#include "dao/ObjectUsage/ListLoadTablesLoadingFromDwJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ListLoadTablesLoadingFromDwJoinRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0},
          {L"oo_type_key", &objType, 1, 0},
          {L"oo_name", &objName, 64, 0},
          {L"lc_col_name", &columnName, 64, 0}};
}

std::shared_ptr<IRowSet<ListLoadTablesLoadingFromDwJoinRow>> ListLoadTablesLoadingFromDwJoin::GetLoadTablesLoadingFromDw(
    const std::wstring& sourceTable, const std::wstring& sourceColumn, std::int32_t connectionKey) {
  const std::wstring& q = TableQualifier();
  const std::wstring table = EscapeQuotes(sourceTable);
  // If the source object's target has connection 5, only load tables on connection 5 match; if the
  // outer joins find none, connectionKey is compared instead. The load table's key is not
  // selected, so DISTINCT merges equal column names from different load tables into one row.
  return Query<ListLoadTablesLoadingFromDwJoinRow>(
      L"SELECT DISTINCT " + SelectList<ListLoadTablesLoadingFromDwJoinRow>() + L" \n" L"FROM " + q +
      L"kv_load_col\n" L"JOIN " + q + L"kv_load_tab ON lc_obj_key = lt_obj_key\n" L"LEFT JOIN " + q +
      L"kv_obj_object ON UPPER(oo_name) = UPPER(lc_src_table)\n" L"LEFT JOIN " + q +
      L"kv_dbc_target ON dt_target_key = oo_target_key\n" L"WHERE UPPER(lc_src_table) = UPPER('" + table + L"')\n"
      L"AND UPPER(lc_src_column) = UPPER('" + EscapeQuotes(sourceColumn) + L"')\n" L"AND lc_obj_key NOT IN (\n"
      L"       SELECT oo_obj_key\n" L"       FROM " + q + L"kv_obj_object\n" L"       WHERE UPPER(oo_name) = UPPER('" +
      table + L"')\n" L")\n" L"AND COALESCE(dt_connect_key, " + std::to_wstring(connectionKey) +
      L") = lt_connect_key\n" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
