/*
 * Finds source connections by object key or by table name with one shared statement text. Each
 * lookup turns its argument into two conditions, one on the kv_load_tab columns and one on the
 * kv_retro_tab columns; Union sets them into its two branches, and the finished text, closed by
 * the repository's terminator, goes to Query, which yields the rows.
 */
#include "dao/Connections/LandingTableConnectionInfoJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings LandingTableConnectionInfoJoinRow::GetColumnBindings() {
  // Follows the select list of Union. Retro rows come under these lt_ names too, since a UNION
  // takes its column names from the first SELECT.
  return {{L"lt_connect_key", &connectKey, 1, 0},  {L"lt_type", &type, 1, 0},
          {L"lt_file_path", &filePath, 1024, 0},   {L"lt_file_name", &fileName, 256, 0},
          {L"lt_script_key", &scriptKey, 1, 0},    {L"lt_source_schema", &sourceSchema, 64, 0},
          {L"dc_type", &connectionType, 1, 0},     {L"dc_database_id", &databaseId, 1024, 0},
          {L"dc_odbc_source", &odbcSource, 64, 0}, {L"dc_name", &connectionName, 64, 0}};
}

// Both conditions are appended as they are after an AND, so values in them must already be quoted,
// and a condition with an OR at its top level would need its own parentheses.
std::wstring LandingTableConnectionInfoJoin::Union(const std::wstring& loadCondition,
                                                   const std::wstring& retroCondition) const {
  const std::wstring& q = TableQualifier();
  // Both branches must keep ten columns in the same order, so a column added to one needs a
  // counterpart or a typed NULL in the other. UNION, unlike UNION ALL, also merges rows that are
  // equal in all ten columns.
  return L"SELECT lt_connect_key, lt_type, lt_file_path, lt_file_name, lt_script_key, lt_source_schema, dc_type, "
         L"dc_database_id, dc_odbc_source, dc_name\nFROM " +
         q + L"kv_load_tab, " + q + L"kv_dbc_connect\nWHERE dc_obj_key = lt_connect_key\nAND " + loadCondition +
         L"\nUNION\nSELECT rt_source_connect_key, CAST(NULL AS CHAR), CAST(NULL AS CHAR), CAST(NULL AS CHAR), 0, "
         L"rt_source_schema, dc_type, dc_database_id, dc_odbc_source, dc_name\nFROM " +
         q + L"kv_retro_tab, " + q + L"kv_dbc_connect\nWHERE dc_obj_key = rt_source_connect_key\nAND " + retroCondition;
}

std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> LandingTableConnectionInfoJoin::GetByObjectKey(
    std::int32_t objKey) {
  // One key is tried against both tables; key 57 gives lt_obj_key = 57 in the first branch and
  // rt_obj_key = 57 in the second. Digits need no quoting.
  const std::wstring key = std::to_wstring(objKey);
  return Query<LandingTableConnectionInfoJoinRow>(Union(L"lt_obj_key = " + key, L"rt_obj_key = " + key) +
                                                  StatementTerminator());
}

std::shared_ptr<IRowSet<LandingTableConnectionInfoJoinRow>> LandingTableConnectionInfoJoin::GetByTableName(
    const std::wstring& name) {
  // The database lowers both the column and the given name, so the two sides follow the same case
  // rules; lowering the name in C++ could differ for letters outside ASCII.
  const std::wstring lowerName = L"LOWER(" + QuoteSqlString(name) + L")";
  return Query<LandingTableConnectionInfoJoinRow>(
      Union(L"LOWER(lt_table_name) = " + lowerName, L"LOWER(rt_table_name) = " + lowerName) + L"\n" +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
