/*
 * Builds and runs one SELECT that lists what load tables or retro tables read over connections
 * other than the data warehouse's. GetExternalSources picks the select list and joins by object
 * type, BuildExternalSourcesSql adds the conditions both kinds share, and the terminator goes on
 * just before the query runs. Both kinds return the same thirteen columns, so one row type serves
 * them.
 */
#include "dao/Lineage/GetExternalTableSources.h"

#include <stdexcept>

namespace Kelvarin::Dao {
namespace {

// On this repository type a comparison with '' is never true, so the extra test in
// BuildExternalSourcesSql would empty the result.
constexpr std::int32_t kOracleRepository = 5;

}  // namespace

ColumnBindings GetExternalTableSourceRow::GetColumnBindings() {
  // The names are the aliases that both statements select, in the same order, so an alias changed
  // in one place has to change in all three. The entries point into this row and hold only while
  // it lives.
  return {{L"ext_name", &extName, 4000, 0},        {L"load_type", &loadType, 1, 0},
          {L"file_path", &filePath, 1024, 0},      {L"file_name", &fileName, 256, 0},
          {L"source_schema", &sourceSchema, 64, 0}, {L"script_key", &scriptKey, 1, 0},
          {L"script_name", &scriptName, 64, 0},    {L"con_type", &conType, 1, 0},
          {L"db_id", &dbId, 1024, 0},              {L"odbc_source", &odbcSource, 64, 0},
          {L"con_name", &conName, 64, 0},          {L"dblink_id", &dblinkId, 1024, 0},
          {L"derived_obj_key", &derivedObjKey, 1, 0}};
}

std::shared_ptr<IRowSet<GetExternalTableSourceRow>> GetExternalTableSources::GetExternalSources(
    std::int32_t objectKey, std::int32_t objectType, std::int32_t dwConnectionKey) {
  std::wstring sql;
  switch (objectType) {
    case 8: sql = BuildLoadTableExternalSourcesSql(objectKey, dwConnectionKey); break;
    case 21:
    // Both retro types run the same statement and no condition tells them apart, so with key 0
    // they return the same rows.
    case 22: sql = BuildRetroExternalSourcesSql(objectKey, dwConnectionKey); break;
    default: throw std::logic_error("Invalid object type");
  }
  return Query<GetExternalTableSourceRow>(sql + StatementTerminator());
}

std::wstring GetExternalTableSources::BuildLoadTableExternalSourcesSql(std::int32_t objectKey,
                                                                       std::int32_t dwConnectionKey) const {
  const std::wstring& q = TableQualifier();
  // DISTINCT folds the columns of one load table that name the same source into one row. The LEFT
  // JOIN on the script key keeps loads without a script.
  return BuildExternalSourcesSql(
      L"SELECT DISTINCT lc_src_table ext_name, lt_type load_type, lt_file_path file_path, lt_file_name file_name, "
      L"lt_source_schema source_schema, lt_script_key script_key, oo_name script_name, dc_type con_type, "
      L"dc_database_id db_id, dc_odbc_source odbc_source, dc_name con_name, dc_dblink_id dblink_id, lc_obj_key "
      L"derived_obj_key\nFROM " +
          q + L"kv_load_tab\nJOIN " + q + L"kv_load_col ON lc_obj_key = lt_obj_key\nLEFT JOIN " + q +
          L"kv_dbc_connect ON dc_obj_key = lt_connect_key\nLEFT JOIN " + q +
          L"kv_obj_object ON lt_script_key = oo_obj_key\nWHERE ",
      {L"lc", L"lt_connect_key"}, objectKey, dwConnectionKey);
}

std::wstring GetExternalTableSources::BuildRetroExternalSourcesSql(std::int32_t objectKey,
                                                                   std::int32_t dwConnectionKey) const {
  const std::wstring& q = TableQualifier();
  // Typed NULLs and a script key of 0 fill the places of the load settings, which keeps the column
  // list equal to that of load tables.
  return BuildExternalSourcesSql(
      L"SELECT DISTINCT rc_src_table ext_name, CAST(NULL AS CHAR) load_type, CAST(NULL AS CHAR) file_path, "
      L"CAST(NULL AS CHAR) file_name, rt_source_schema source_schema, 0 script_key, CAST(NULL AS CHAR) script_name, "
      L"dc_type con_type, dc_database_id db_id, dc_odbc_source odbc_source, dc_name con_name, dc_dblink_id "
      L"dblink_id, rc_obj_key derived_obj_key\nFROM " +
          q + L"kv_retro_tab\nJOIN " + q + L"kv_retro_col ON rc_obj_key = rt_obj_key\nLEFT JOIN " + q +
          L"kv_dbc_connect ON dc_obj_key = rt_source_connect_key\nWHERE ",
      {L"rc", L"rt_source_connect_key"}, objectKey, dwConnectionKey);
}

std::wstring GetExternalTableSources::BuildExternalSourcesSql(std::wstring sql, ExternalSourceColumns columns,
                                                              std::int32_t objectKey,
                                                              std::int32_t dwConnectionKey) const {
  const std::wstring prefix = columns.columnPrefix;
  // The text so far ends in "WHERE ", so the key condition brings its own trailing AND and key 0
  // adds nothing. A load table with key 12 and connection 3 gets lc_obj_key = 12 AND lc_src_table
  // IS NOT NULL, then lt_connect_key <>3 and the NOT IN test.
  if (objectKey != 0) sql += prefix + L"_obj_key = " + std::to_wstring(objectKey) + L"\nAND ";
  sql += prefix + L"_src_table IS NOT NULL";
  // An empty text is NULL on Oracle.
  if (RepositoryType() != kOracleRepository) sql += L" AND " + prefix + L"_src_table <> ''";
  return sql + L"\nAND " + columns.connectKey + L" <>" + std::to_wstring(dwConnectionKey) + L"\nAND " +
         columns.connectKey + L" NOT IN (SELECT DISTINCT dt_connect_key FROM " + TableQualifier() + L"kv_dbc_target)";
}

}  // namespace Kelvarin::Dao
