#include "dao/Indexes/IndexHeaderVTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

std::wstring ObjKeyFilter(std::int32_t objKey) { return L"WHERE ih_obj_key = " + std::to_wstring(objKey); }
std::wstring IndexKeyFilter(std::int32_t indexKey) { return L"WHERE ih_index_key = " + std::to_wstring(indexKey); }
std::wstring IndexNameFilter(const std::wstring& indexName) {
  return L"WHERE UPPER(ih_index_name) = UPPER('" + EscapeQuotes(indexName) + L"')";
}
std::wstring KeyTypeFilter(const std::wstring& keyType) {
  return L"WHERE UPPER(ih_key_type) = UPPER('" + EscapeQuotes(keyType) + L"')";
}

}  // namespace

ColumnBindings IndexHeaderVTableRow::GetColumnBindings() {
  return {{L"ih_version_no", &ih_version_no, 1, 0},
          {L"ih_obj_key", &ih_obj_key, 1, 0},
          {L"ih_index_key", &ih_index_key, 1, 0},
          {L"ih_index_name", &ih_index_name, 64, 0},
          {L"ih_table", &ih_table, 64, 0},
          {L"ih_schema", &ih_schema, 64, 0},
          {L"ih_description", &ih_description, 256, 0},
          {L"ih_index_type", &ih_index_type, 1, 0},
          {L"ih_partition_type", &ih_partition_type, 1, 0},
          {L"ih_key_type", &ih_key_type, 1, 0},
          {L"ih_foreign_flag", &ih_foreign_flag, 1, 0},
          {L"ih_pre_drop_flag", &ih_pre_drop_flag, 1, 0},
          {L"ih_unique", &ih_unique, 1, 0},
          {L"ih_rebuild_freq", &ih_rebuild_freq, 12, 0},
          {L"ih_active", &ih_active, 1, 0},
          {L"ih_rebuilt", &ih_rebuilt, 1, 0},
          {L"ih_created", &ih_created, 1, 0},
          {L"ih_updated", &ih_updated, 1, 0},
          {L"ih_tablespace", &ih_tablespace, 64, 0},
          {L"ih_initial_kb", &ih_initial_kb, 1, 0},
          {L"ih_next_kb", &ih_next_kb, 1, 0},
          {L"ih_min_extents", &ih_min_extents, 1, 0},
          {L"ih_max_extents", &ih_max_extents, 1, 0},
          {L"ih_pct_increase", &ih_pct_increase, 1, 0},
          {L"ih_status", &ih_status, 1, 0},
          {L"ih_column_count", &ih_column_count, 1, 0},
          {L"ih_parallel", &ih_parallel, 1, 0},
          {L"ih_doc_1", &ih_doc_1, 4000, 0},
          {L"ih_doc_2", &ih_doc_2, 4000, 0},
          {L"ih_doc_3", &ih_doc_3, 4000, 0},
          {L"ih_attributes", &ih_attributes, 4000, 0},
          {L"ih_pct_free", &ih_pct_free, 1, 0},
          {L"ih_buffer_pool_ind", &ih_buffer_pool_ind, 1, 0},
          {L"ih_clustered_ind", &ih_clustered_ind, 1, 0},
          {L"ih_index_options", &ih_index_options, 4000, 0},
          {L"ih_index_partition", &ih_index_partition, 4000, 0},
          {L"ih_index_order_by", &ih_index_order_by, 4000, 0},
          {L"ih_where", &ih_where, 4000, 0},
          {L"ih_pct_free2", &ih_pct_free2, 1, 0},
          {L"ih_min_pct_used", &ih_min_pct_used, 1, 0}};
}

bool IndexHeaderVTable::Insert(
    std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  const ColumnAssignments columns = {{L"ih_version_no", versionNo},
                                     {L"ih_obj_key", objKey},
                                     {L"ih_index_key", indexKey},
                                     {L"ih_index_name", indexName},
                                     {L"ih_table", table},
                                     {L"ih_schema", schema},
                                     {L"ih_description", description},
                                     {L"ih_index_type", indexType},
                                     {L"ih_partition_type", partitionType},
                                     {L"ih_key_type", keyType},
                                     {L"ih_foreign_flag", foreignFlag},
                                     {L"ih_pre_drop_flag", preDropFlag},
                                     {L"ih_unique", unique},
                                     {L"ih_rebuild_freq", rebuildFreq},
                                     {L"ih_active", active},
                                     {L"ih_rebuilt", rebuilt},
                                     {L"ih_created", created},
                                     {L"ih_updated", updated},
                                     {L"ih_tablespace", tablespace},
                                     {L"ih_initial_kb", initialKb},
                                     {L"ih_next_kb", nextKb},
                                     {L"ih_min_extents", minExtents},
                                     {L"ih_max_extents", maxExtents},
                                     {L"ih_pct_increase", pctIncrease},
                                     {L"ih_status", status},
                                     {L"ih_column_count", columnCount},
                                     {L"ih_parallel", parallel},
                                     {L"ih_doc_1", doc1},
                                     {L"ih_doc_2", doc2},
                                     {L"ih_doc_3", doc3},
                                     {L"ih_attributes", attributes},
                                     {L"ih_pct_free", pctFree},
                                     {L"ih_buffer_pool_ind", bufferPoolInd},
                                     {L"ih_clustered_ind", clusteredInd},
                                     {L"ih_index_options", indexOptions},
                                     {L"ih_index_partition", indexPartition},
                                     {L"ih_index_order_by", indexOrderBy},
                                     {L"ih_where", where},
                                     {L"ih_pct_free2", pctFree2},
                                     {L"ih_min_pct_used", minPctUsed}};
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header_v " << L"(" << ColumnNameList(columns) << L") "
      << L"VALUES " << L"(" << ValueList(columns, {FractionDigits()}) << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::Select(const std::wstring& filter) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<IndexHeaderVTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_index_header_v\n"
      << filter << StatementTerminator();
  return Query<IndexHeaderVTableRow>(sql.str());
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::GetByObjKey(std::int32_t objKey) {
  return Select(ObjKeyFilter(objKey));
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::GetByIndexKey(std::int32_t indexKey) {
  return Select(IndexKeyFilter(indexKey));
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::GetByIndexName(const std::wstring& indexName) {
  return Select(IndexNameFilter(indexName));
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::GetByKeyType(const std::wstring& keyType) {
  return Select(KeyTypeFilter(keyType));
}

bool IndexHeaderVTable::Update(const ColumnAssignments& columns, const std::wstring& filter) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_header_v SET " << SetList(columns, {FractionDigits()}, L"    ")
      << L" " << filter << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderVTable::UpdateByObjKey(
    std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  return Update({{L"ih_version_no", versionNo},
                 {L"ih_index_key", indexKey},
                 {L"ih_index_name", indexName},
                 {L"ih_table", table},
                 {L"ih_schema", schema},
                 {L"ih_description", description},
                 {L"ih_index_type", indexType},
                 {L"ih_partition_type", partitionType},
                 {L"ih_key_type", keyType},
                 {L"ih_foreign_flag", foreignFlag},
                 {L"ih_pre_drop_flag", preDropFlag},
                 {L"ih_unique", unique},
                 {L"ih_rebuild_freq", rebuildFreq},
                 {L"ih_active", active},
                 {L"ih_rebuilt", rebuilt},
                 {L"ih_created", created},
                 {L"ih_updated", updated},
                 {L"ih_tablespace", tablespace},
                 {L"ih_initial_kb", initialKb},
                 {L"ih_next_kb", nextKb},
                 {L"ih_min_extents", minExtents},
                 {L"ih_max_extents", maxExtents},
                 {L"ih_pct_increase", pctIncrease},
                 {L"ih_status", status},
                 {L"ih_column_count", columnCount},
                 {L"ih_parallel", parallel},
                 {L"ih_doc_1", doc1},
                 {L"ih_doc_2", doc2},
                 {L"ih_doc_3", doc3},
                 {L"ih_attributes", attributes},
                 {L"ih_pct_free", pctFree},
                 {L"ih_buffer_pool_ind", bufferPoolInd},
                 {L"ih_clustered_ind", clusteredInd},
                 {L"ih_index_options", indexOptions},
                 {L"ih_index_partition", indexPartition},
                 {L"ih_index_order_by", indexOrderBy},
                 {L"ih_where", where},
                 {L"ih_pct_free2", pctFree2},
                 {L"ih_min_pct_used", minPctUsed}},
                ObjKeyFilter(objKey));
}

bool IndexHeaderVTable::UpdateByIndexKey(
    std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;  // an update never moves a version to another object
  return Update({{L"ih_version_no", versionNo},
                 {L"ih_index_name", indexName},
                 {L"ih_table", table},
                 {L"ih_schema", schema},
                 {L"ih_description", description},
                 {L"ih_index_type", indexType},
                 {L"ih_partition_type", partitionType},
                 {L"ih_key_type", keyType},
                 {L"ih_foreign_flag", foreignFlag},
                 {L"ih_pre_drop_flag", preDropFlag},
                 {L"ih_unique", unique},
                 {L"ih_rebuild_freq", rebuildFreq},
                 {L"ih_active", active},
                 {L"ih_rebuilt", rebuilt},
                 {L"ih_created", created},
                 {L"ih_updated", updated},
                 {L"ih_tablespace", tablespace},
                 {L"ih_initial_kb", initialKb},
                 {L"ih_next_kb", nextKb},
                 {L"ih_min_extents", minExtents},
                 {L"ih_max_extents", maxExtents},
                 {L"ih_pct_increase", pctIncrease},
                 {L"ih_status", status},
                 {L"ih_column_count", columnCount},
                 {L"ih_parallel", parallel},
                 {L"ih_doc_1", doc1},
                 {L"ih_doc_2", doc2},
                 {L"ih_doc_3", doc3},
                 {L"ih_attributes", attributes},
                 {L"ih_pct_free", pctFree},
                 {L"ih_buffer_pool_ind", bufferPoolInd},
                 {L"ih_clustered_ind", clusteredInd},
                 {L"ih_index_options", indexOptions},
                 {L"ih_index_partition", indexPartition},
                 {L"ih_index_order_by", indexOrderBy},
                 {L"ih_where", where},
                 {L"ih_pct_free2", pctFree2},
                 {L"ih_min_pct_used", minPctUsed}},
                IndexKeyFilter(indexKey));
}

bool IndexHeaderVTable::UpdateByIndexName(
    const std::wstring& indexName, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;
  return Update({{L"ih_version_no", versionNo},
                 {L"ih_index_key", indexKey},
                 {L"ih_table", table},
                 {L"ih_schema", schema},
                 {L"ih_description", description},
                 {L"ih_index_type", indexType},
                 {L"ih_partition_type", partitionType},
                 {L"ih_key_type", keyType},
                 {L"ih_foreign_flag", foreignFlag},
                 {L"ih_pre_drop_flag", preDropFlag},
                 {L"ih_unique", unique},
                 {L"ih_rebuild_freq", rebuildFreq},
                 {L"ih_active", active},
                 {L"ih_rebuilt", rebuilt},
                 {L"ih_created", created},
                 {L"ih_updated", updated},
                 {L"ih_tablespace", tablespace},
                 {L"ih_initial_kb", initialKb},
                 {L"ih_next_kb", nextKb},
                 {L"ih_min_extents", minExtents},
                 {L"ih_max_extents", maxExtents},
                 {L"ih_pct_increase", pctIncrease},
                 {L"ih_status", status},
                 {L"ih_column_count", columnCount},
                 {L"ih_parallel", parallel},
                 {L"ih_doc_1", doc1},
                 {L"ih_doc_2", doc2},
                 {L"ih_doc_3", doc3},
                 {L"ih_attributes", attributes},
                 {L"ih_pct_free", pctFree},
                 {L"ih_buffer_pool_ind", bufferPoolInd},
                 {L"ih_clustered_ind", clusteredInd},
                 {L"ih_index_options", indexOptions},
                 {L"ih_index_partition", indexPartition},
                 {L"ih_index_order_by", indexOrderBy},
                 {L"ih_where", where},
                 {L"ih_pct_free2", pctFree2},
                 {L"ih_min_pct_used", minPctUsed}},
                IndexNameFilter(indexName));
}

bool IndexHeaderVTable::UpdateByKeyType(
    const std::wstring& keyType, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
    const std::wstring& indexName, const std::wstring& table, const std::wstring& schema,
    const std::wstring& description, const std::wstring& indexType, const std::wstring& partitionType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
    const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
    std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
    std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
    const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
    std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
    const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;
  return Update({{L"ih_version_no", versionNo},
                 {L"ih_index_key", indexKey},
                 {L"ih_index_name", indexName},
                 {L"ih_table", table},
                 {L"ih_schema", schema},
                 {L"ih_description", description},
                 {L"ih_index_type", indexType},
                 {L"ih_partition_type", partitionType},
                 {L"ih_foreign_flag", foreignFlag},
                 {L"ih_pre_drop_flag", preDropFlag},
                 {L"ih_unique", unique},
                 {L"ih_rebuild_freq", rebuildFreq},
                 {L"ih_active", active},
                 {L"ih_rebuilt", rebuilt},
                 {L"ih_created", created},
                 {L"ih_updated", updated},
                 {L"ih_tablespace", tablespace},
                 {L"ih_initial_kb", initialKb},
                 {L"ih_next_kb", nextKb},
                 {L"ih_min_extents", minExtents},
                 {L"ih_max_extents", maxExtents},
                 {L"ih_pct_increase", pctIncrease},
                 {L"ih_status", status},
                 {L"ih_column_count", columnCount},
                 {L"ih_parallel", parallel},
                 {L"ih_doc_1", doc1},
                 {L"ih_doc_2", doc2},
                 {L"ih_doc_3", doc3},
                 {L"ih_attributes", attributes},
                 {L"ih_pct_free", pctFree},
                 {L"ih_buffer_pool_ind", bufferPoolInd},
                 {L"ih_clustered_ind", clusteredInd},
                 {L"ih_index_options", indexOptions},
                 {L"ih_index_partition", indexPartition},
                 {L"ih_index_order_by", indexOrderBy},
                 {L"ih_where", where},
                 {L"ih_pct_free2", pctFree2},
                 {L"ih_min_pct_used", minPctUsed}},
                KeyTypeFilter(keyType));
}

bool IndexHeaderVTable::DeleteWhere(const std::wstring& filter) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_header_v " + filter + StatementTerminator());
}

bool IndexHeaderVTable::DeleteByObjKey(std::int32_t objKey) { return DeleteWhere(ObjKeyFilter(objKey)); }

bool IndexHeaderVTable::DeleteByIndexKey(std::int32_t indexKey) { return DeleteWhere(IndexKeyFilter(indexKey)); }

bool IndexHeaderVTable::DeleteByIndexName(const std::wstring& indexName) {
  return DeleteWhere(IndexNameFilter(indexName));
}

bool IndexHeaderVTable::DeleteByKeyType(const std::wstring& keyType) { return DeleteWhere(KeyTypeFilter(keyType)); }

}  // namespace Kelvarin::Dao
