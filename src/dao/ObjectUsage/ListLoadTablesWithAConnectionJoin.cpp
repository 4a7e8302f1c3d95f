/*
 * Reads one load table together with its connection in a single joined query. The row type lists
 * the columns and ties each to one of its fields, the select list is made from that row type, and
 * the lookup adds the join and the conditions before returning the row set.
 */
#include "dao/ObjectUsage/ListLoadTablesWithAConnectionJoin.h"

#include <string>

namespace Kelvarin::Dao {

ColumnBindings ListLoadTablesWithAConnectionJoinRow::GetColumnBindings() {
  // Each entry holds the address of a field in this very row object, so the bindings are of use
  // only while the row stays alive and in place. The lt_ columns come from the load table and the
  // dc_ columns from the connection; the prefixes keep the unqualified names apart in the join.
  return {{L"lt_obj_key", &objKey, 1, 0},
          {L"lt_table_name", &tableName, 64, 0},
          {L"lt_short_name", &shortName, 22, 0},
          {L"lt_schema", &schema, 64, 0},
          {L"lt_description", &description, 4000, 0},
          {L"lt_tablespace", &tablespace, 64, 0},
          {L"lt_type", &loadType, 1, 0},
          {L"lt_connect_key", &connectKey, 1, 0},
          {L"lt_script_key", &scriptKey, 1, 0},
          {L"lt_source_schema", &sourceSchema, 64, 0},
          {L"lt_source_table", &sourceTable, 4000, 0},
          {L"lt_source_columns", &sourceColumns, 4000, 0},
          {L"lt_from_table", &fromTable, 4000, 0},
          {L"lt_view_table", &viewTable, 4000, 0},
          {L"lt_view_columns", &viewColumns, 4000, 0},
          {L"lt_where_clause", &whereClause, 4000, 0},
          {L"lt_view_name", &viewName, 64, 0},
          {L"lt_view_where", &viewWhere, 4000, 0},
          {L"lt_load_statement", &loadStatement, 4000, 0},
          {L"dc_obj_key", &connectionObjKey, 1, 0},
          {L"dc_name", &connectionName, 64, 0},
          {L"dc_type", &connectionType, 1, 0},
          {L"dc_method", &method, 64, 0},
          {L"dc_host_id", &hostId, 64, 0},
          {L"dc_dblink_id", &dblinkId, 1024, 0},
          {L"dc_database_id", &databaseId, 1024, 0},
          {L"dc_odbc_source", &odbcSource, 64, 0},
          {L"dc_attributes", &attributes, 4000, 0},
          {L"dc_wizard_set_key", &wizardSetKey, 1, 0},
          {L"dc_db_type_ind", &databaseType, 1, 0}};
}

// Both type codes are compared without UPPER, so whether a lower-case d matches depends on the
// database's collation.
std::shared_ptr<IRowSet<ListLoadTablesWithAConnectionJoinRow>>
ListLoadTablesWithAConnectionJoin::GetLoadTablesWithAConnection(std::int32_t loadTableKey) {
  const std::wstring& q = TableQualifier();
  // The condition on dc_type needs a connection row, so the outer join keeps none without one.
  return Query<ListLoadTablesWithAConnectionJoinRow>(
      L"SELECT " + SelectList<ListLoadTablesWithAConnectionJoinRow>() + L" \n" L"FROM " + q + L"kv_load_tab\n"
      L"LEFT OUTER JOIN " + q + L"kv_dbc_connect ON lt_connect_key = dc_obj_key\n" L"WHERE lt_obj_key = " +
      std::to_wstring(loadTableKey) + L"\n" L"AND lt_type = 'D' AND dc_type = 'D'" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
