/*
 * Reads the measure groups of an OLAP object from kv_olap_mgp, found by the object's name and the
 * group's name. The row struct ties each column to a member, SelectList takes the column names
 * from that struct, and Query runs the finished text and returns the rows. ObjectKeyOfName
 * contributes the subselect that turns the object's name into its key, so one statement does the
 * whole lookup.
 */
#include "dao/Olap/OlapMgpTable.h"

#include "dao/Olap/OwnerSubselects.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Name and member must be changed together: a new column needs a member in the struct and an entry
// here, and the column must exist in kv_olap_mgp, or the SELECT built from this struct is refused
// by the database.
ColumnBindings OlapMgpTableRow::GetColumnBindings() {
  // The third value does not tell the type. It is 1 for the integers and timestamps, but also for
  // one-character texts such as om_cache_enabled_ind; the type comes from the member whose address
  // is given. Those addresses point into this row, so the list must not be used after the row is
  // gone.
  ColumnBindings bindings = {{L"om_mgp_key", &om_mgp_key, 1, 0},
                             {L"om_obj_key", &om_obj_key, 1, 0},
                             {L"om_name", &om_name, 4000, 0},
                             {L"om_description", &om_description, 4000, 0},
                             {L"om_src_key", &om_src_key, 1, 0},
                             {L"om_source_table", &om_source_table, 64, 0},
                             {L"om_agg_prefix", &om_agg_prefix, 4000, 0},
                             {L"om_err_config_ind", &om_err_config_ind, 1, 0},
                             {L"om_err_dup", &om_err_dup, 24, 0},
                             {L"om_err_act", &om_err_act, 24, 0},
                             {L"om_err_limit", &om_err_limit, 1, 0},
                             {L"om_err_limit_act", &om_err_limit_act, 24, 0},
                             {L"om_err_log_file", &om_err_log_file, 4000, 0},
                             {L"om_err_not_found", &om_err_not_found, 24, 0},
                             {L"om_err_unknown_null", &om_err_unknown_null, 24, 0},
                             {L"om_err_no_null", &om_err_no_null, 24, 0},
                             {L"om_estimated_rows", &om_estimated_rows, 1, 0},
                             {L"om_ignore_udim_ind", &om_ignore_udim_ind, 1, 0},
                             {L"om_proactive_cache", &om_proactive_cache, 24, 0},
                             {L"om_agg_storage", &om_agg_storage, 24, 0},
                             {L"om_cache_enabled_ind", &om_cache_enabled_ind, 1, 0},
                             {L"om_rebuild", &om_rebuild, 14, 0},
                             {L"om_latency", &om_latency, 14, 0},
                             {L"om_online_mode", &om_online_mode, 24, 0},
                             {L"om_silence", &om_silence, 14, 0},
                             {L"om_silence_override", &om_silence_override, 14, 0},
                             {L"om_processing_mode", &om_processing_mode, 24, 0},
                             {L"om_processing_priority", &om_processing_priority, 1, 0},
                             {L"om_process_method", &om_process_method, 64, 0},
                             {L"om_source_filter", &om_source_filter, 4000, 0},
                             {L"om_storage_location", &om_storage_location, 4000, 0},
                             {L"om_storage_mode", &om_storage_mode, 24, 0},
                             {L"om_type", &om_type, 24, 0},
                             {L"om_order", &om_order, 1, 0},
                             {L"om_partition_strategy", &om_partition_strategy, 64, 0},
                             {L"om_partition_by_dim_key", &om_partition_by_dim_key, 1, 0},
                             {L"om_partition_by_hie_key", &om_partition_by_hie_key, 1, 0},
                             {L"om_partition_by_level_key", &om_partition_by_level_key, 1, 0},
                             {L"om_partition_by_dim_name", &om_partition_by_dim_name, 4000, 0},
                             {L"om_partition_by_hie_name", &om_partition_by_hie_name, 4000, 0},
                             {L"om_partition_by_level_name", &om_partition_by_level_name, 4000, 0},
                             {L"om_partition_rule", &om_partition_rule, 4000, 0},
                             {L"om_partition_value_type", &om_partition_value_type, 64, 0},
                             {L"om_partition_initial_value", &om_partition_initial_value, 256, 0},
                             {L"om_partition_increment_by", &om_partition_increment_by, 256, 0},
                             {L"om_partition_default_ind", &om_partition_default_ind, 1, 0},
                             {L"om_partition_max_auto", &om_partition_max_auto, 1, 0},
                             {L"om_partition_historic", &om_partition_historic, 1, 0},
                             {L"om_attributes", &om_attributes, 4000, 0},
                             {L"om_gen_spec", &om_gen_spec, 4000, 0},
                             {L"om_created_dt", &om_created_dt, 1, 0},
                             {L"om_modified_dt", &om_modified_dt, 1, 0},
                             {L"om_createddb_dt", &om_createddb_dt, 1, 0},
                             {L"om_processed_dt", &om_processed_dt, 1, 0}};
  // The texts share one width of 4000 and are numbered from 1 while the array counts from 0, so
  // om_doc[2] belongs to om_doc_3. The array's size, kOlapDocuments, must match the number of such
  // columns in the table.
  AppendNumberedColumns(bindings, L"om_doc_", om_doc, 4000);
  return bindings;
}

// More than one row can come back: nothing here demands a unique group name, and as case is
// ignored, groups called "Sales" and "SALES" in the same object both match. If no object has the
// given name, the subselect is NULL and the result has no rows.
std::shared_ptr<IRowSet<OlapMgpTableRow>> OlapMgpTable::GetByObjectNameAndName(const std::wstring& objectName,
                                                                               const std::wstring& name) {
  // The subselect is closed at the left margin, and the group name test follows on its own line.
  // QuoteSqlString supplies the quotation marks, so the text around it must not add them. om_name
  // is cast to varchar(4000), the width it is bound with above, before UPPER is applied.
  return Query<OlapMgpTableRow>(
      L"SELECT " + SelectList<OlapMgpTableRow>() + L"\nFROM " + TableQualifier() + L"kv_olap_mgp\nWHERE om_obj_key = " +
      ObjectKeyOfName(TableQualifier(), objectName, L"    ", L"") +
      L"\nAND UPPER(CAST(om_name as varchar(4000))) = UPPER(" + QuoteSqlString(name) + L")" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
