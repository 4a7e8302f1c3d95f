/*
 * Reads the cube rows of an object from kv_cube_tab and updates their connection, database and
 * source keys. GetByObject fetches the full rows, documentation texts included, through the
 * bindings of CubeTabTableRow. SetKeys doesn't go through a row object: it assembles an UPDATE
 * from just the keys it was given, so other columns are left alone. The two meet only in the
 * table, and a row read before SetKeys has to be fetched again to show the new keys.
 */
#include "dao/Olap/CubeTabTable.h"

#include <sstream>
#include <utility>

namespace Kelvarin::Dao {

ColumnBindings CubeTabTableRow::GetColumnBindings() {
  // Each entry pairs a column name with the address of a field in this row, so a copied row needs
  // a call of its own. Name and field must be changed together, or a value lands in the wrong
  // field.
  ColumnBindings bindings = {{L"ct_obj_key", &ct_obj_key, 1, 0},
                             {L"ct_connect_key", &ct_connect_key, 1, 0},
                             {L"ct_db_key", &ct_db_key, 1, 0},
                             {L"ct_src_key", &ct_src_key, 1, 0},
                             {L"ct_cube_name", &ct_cube_name, 64, 0},
                             {L"ct_as_cube_name", &ct_as_cube_name, 4000, 0},
                             {L"ct_description", &ct_description, 4000, 0},
                             {L"ct_fact_table", &ct_fact_table, 4000, 0},
                             {L"ct_source_table", &ct_source_table, 4000, 0},
                             {L"ct_default_measure", &ct_default_measure, 4000, 0},
                             {L"ct_size", &ct_size, 1, 0},
                             {L"ct_agg_prefix", &ct_agg_prefix, 4000, 0},
                             {L"ct_visible_ind", &ct_visible_ind, 1, 0},
                             {L"ct_source_filter", &ct_source_filter, 4000, 0},
                             {L"ct_processing_ind", &ct_processing_ind, 1, 0},
                             {L"ct_stop_on_err_ind", &ct_stop_on_err_ind, 1, 0},
                             {L"ct_key_error_limit", &ct_key_error_limit, 1, 0},
                             {L"ct_key_error_log", &ct_key_error_log, 4000, 0},
                             {L"ct_processed", &ct_processed, 1, 0},
                             {L"ct_created", &ct_created, 1, 0},
                             {L"ct_updated", &ct_updated, 1, 0},
                             {L"ct_status", &ct_status, 1, 0},
                             {L"ct_measure_count", &ct_measure_count, 1, 0},
                             {L"ct_dim_count", &ct_dim_count, 1, 0},
                             {L"ct_parallel", &ct_parallel, 1, 0},
                             {L"ct_drill_through_ind", &ct_drill_through_ind, 1, 0},
                             {L"ct_drill_filter", &ct_drill_filter, 4000, 0},
                             {L"ct_process_method", &ct_process_method, 64, 0},
                             {L"ct_process_dim_ind", &ct_process_dim_ind, 1, 0},
                             {L"ct_partition_strategy", &ct_partition_strategy, 64, 0},
                             {L"ct_partition_by_dim_key", &ct_partition_by_dim_key, 1, 0},
                             {L"ct_partition_by_hie_key", &ct_partition_by_hie_key, 1, 0},
                             {L"ct_partition_by_level_number", &ct_partition_by_level_number, 1, 0},
                             {L"ct_partition_by_dim_name", &ct_partition_by_dim_name, 4000, 0},
                             {L"ct_partition_by_hie_name", &ct_partition_by_hie_name, 4000, 0},
                             {L"ct_partition_by_level_name", &ct_partition_by_level_name, 4000, 0},
                             {L"ct_partition_rule", &ct_partition_rule, 4000, 0},
                             {L"ct_partition_value_type", &ct_partition_value_type, 64, 0},
                             {L"ct_partition_initial_value", &ct_partition_initial_value, 256, 0},
                             {L"ct_partition_increment_by", &ct_partition_increment_by, 256, 0},
                             {L"ct_partition_default_ind", &ct_partition_default_ind, 1, 0},
                             {L"ct_partition_max_auto", &ct_partition_max_auto, 1, 0},
                             {L"ct_partition_historic", &ct_partition_historic, 1, 0},
                             {L"ct_attributes", &ct_attributes, 4000, 0},
                             {L"ct_gen_spec", &ct_gen_spec, 4000, 0}};
  // The numbered texts come last with nothing between them, so one call can append them all,
  // unlike in the dimension table, where cd_order splits the series.
  AppendNumberedColumns(bindings, L"ct_doc_", ct_doc, 4000);
  return bindings;
}

std::shared_ptr<IRowSet<CubeTabTableRow>> CubeTabTable::GetByObject(std::int32_t objectKey) {
  // The filter is the object key alone and there is no ORDER BY, so if an object has several rows,
  // their order is up to the database.
  return Query<CubeTabTableRow>(L"SELECT " + SelectList<CubeTabTableRow>() + L"\nFROM " + TableQualifier() +
                                L"kv_cube_tab\nWHERE ct_obj_key = " + std::to_wstring(objectKey) +
                                StatementTerminator());
}

// With connectKey 3, no dbKey and srcKey 8, the statement sets "ct_connect_key = 3" and ",
// ct_src_key = 8" and leaves ct_db_key out. An absent key means "leave as it is", so this method
// can't set a column to NULL.
void CubeTabTable::SetKeys(std::int32_t objectKey, std::optional<std::int32_t> connectKey,
                           std::optional<std::int32_t> dbKey, std::optional<std::int32_t> srcKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_cube_tab\n";
  // Holds what goes before the next assignment. It begins as SET, so whichever key is the first
  // one present opens the clause, even when connectKey is missing.
  const wchar_t* separator = L"SET ";
  for (const auto& [column, key] : {std::pair{L"ct_connect_key = ", connectKey}, std::pair{L"ct_db_key = ", dbKey},
                                    std::pair{L"ct_src_key = ", srcKey}}) {
    // Tests presence and not value, so a key of 0 is written like any other.
    if (!key.has_value()) continue;
    sql << separator << column << *key << L"\n";
    // From the second assignment on, a comma takes the place of SET; a repeated SET would not
    // parse.
    separator = L", ";
  }
  // Limits the update to the one object; without this line the keys would be written to the whole
  // table. An object without rows changes nothing, and the caller isn't told.
  sql << L"WHERE ct_obj_key = " << objectKey << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
