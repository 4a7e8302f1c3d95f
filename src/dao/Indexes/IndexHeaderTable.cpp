#include "dao/Indexes/IndexHeaderTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

const wchar_t kTableIndexValues[] = L"'Table Index', 'C', '', 'N', 'N', 'Never', 0, 0, 0, 0, ";
const wchar_t kPrimaryIndexValues[] = L"'Primary Index', 'P', 'P', 'N', 'N', 'Never', 0, 0, 0, 0, ";

// The columns searched for parameters.
const wchar_t* const kParameterColumns[] = {L"ih_tablespace",      L"ih_schema",         L"ih_index_options",
                                            L"ih_index_partition", L"ih_index_order_by", L"ih_where"};

}  // namespace

ColumnBindings IndexHeaderTableRow::GetColumnBindings() {
  return {{L"ih_obj_key", &ih_obj_key, 1, 0},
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

bool IndexHeaderTable::InsertShort(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                   const std::wstring& table, const wchar_t* fixedValues) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header "
      << L"(ih_obj_key, ih_index_key, ih_index_name, ih_table, ih_description, ih_index_type, ih_key_type, "
      << L"ih_foreign_flag, ih_pre_drop_flag, ih_rebuild_freq, ih_pct_free, ih_pct_free2, ih_min_pct_used, "
      << L"ih_parallel, ih_rebuilt, ih_created, ih_updated) " << L"VALUES " << L"(" << objKey << L", " << indexKey
      << L", " << QuoteSqlString(indexName) << L", " << QuoteSqlString(table) << L", " << fixedValues << TimeTriple()
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderTable::InsertTableIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                        const std::wstring& table) {
  return InsertShort(objKey, indexKey, indexName, table, kTableIndexValues);
}

bool IndexHeaderTable::InsertPrimaryIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                          const std::wstring& table) {
  return InsertShort(objKey, indexKey, indexName, table, kPrimaryIndexValues);
}

bool IndexHeaderTable::InsertNameAndTable(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                          const std::wstring& table) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header "
      << L"(ih_obj_key, ih_index_key, ih_index_name, ih_table, " << L" ih_rebuilt, ih_created, ih_updated"
      << L") VALUES (" << objKey << L", " << indexKey << L", " << QuoteSqlString(indexName) << L", "
      << QuoteSqlString(table) << L", " << TimeTriple() << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderTable::Insert(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  const ColumnAssignments columns = {{L"ih_obj_key", objKey},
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
  const LiteralForm form{FractionDigits()};
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_index_header (" << ColumnNameList(columns) << L") VALUES ("
      << ValueList(columns, form) << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::Select(const std::wstring& filter) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<IndexHeaderTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_index_header\n"
      << filter << StatementTerminator();
  return Query<IndexHeaderTableRow>(sql.str());
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetAll() { return Select(L""); }

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetByObjKey(std::int32_t objKey,
                                                                            const std::optional<wchar_t>& indexType) {
  std::wstring filter = L"WHERE ih_obj_key = " + std::to_wstring(objKey);
  if (indexType) filter += L" AND UPPER(ih_index_type) = UPPER('" + EscapeQuotes(std::wstring(1, *indexType)) + L"')";
  return Select(filter);
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetByIndexKey(std::int32_t indexKey) {
  return Select(L"WHERE ih_index_key = " + std::to_wstring(indexKey));
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetByIndexName(const std::wstring& indexName) {
  return Select(L"WHERE UPPER(ih_index_name) = UPPER('" + EscapeQuotes(indexName) + L"')");
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetByKeyType(const std::wstring& keyType) {
  return Select(L"WHERE UPPER(ih_key_type) = UPPER('" + EscapeQuotes(keyType) + L"')");
}

std::shared_ptr<IRowSet<IndexHeaderTableRow>> IndexHeaderTable::GetIndexesUsingParameter(
    const std::wstring& parameterName) {
  const std::wstring name = EscapeQuotes(parameterName);
  std::wstring filter = L"WHERE ";
  bool first = true;
  for (const wchar_t* column : kParameterColumns) {
    if (!first) filter += L" OR ";
    first = false;
    const std::wstring c(column);
    filter += L"(" + c + L" like '%" + name + L"%' AND " + c + L" like '%arameter%') OR (" + c + L" like '%$P" + name +
              L"$%')";
  }
  return Select(filter);
}

bool IndexHeaderTable::UpdateColumns(const ColumnAssignments& columns, const std::wstring& where) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_header SET " << SetList(columns, {FractionDigits()}, L"    ")
      << L" " << where << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderTable::UpdateByObjKey(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  return UpdateColumns({{L"ih_index_key", indexKey},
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
                       L"WHERE ih_obj_key = " + std::to_wstring(objKey));
}

bool IndexHeaderTable::UpdateByIndexKey(
    std::int32_t indexKey, std::int32_t objKey, const std::wstring& indexName, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;  // an update never moves an index to another object
  return UpdateColumns({{L"ih_index_name", indexName},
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
                       L"WHERE ih_index_key = " + std::to_wstring(indexKey));
}

bool IndexHeaderTable::UpdateDefinitionByIndexKey(
    std::int32_t indexKey, const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
    const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
    const std::wstring& rebuildFreq, const std::wstring& active, const std::wstring& tablespace, std::int32_t initialKb,
    std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
    std::int32_t columnCount, std::int32_t parallel, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  return UpdateColumns({{L"ih_index_name", indexName},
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
                        {L"ih_tablespace", tablespace},
                        {L"ih_initial_kb", initialKb},
                        {L"ih_next_kb", nextKb},
                        {L"ih_min_extents", minExtents},
                        {L"ih_max_extents", maxExtents},
                        {L"ih_pct_increase", pctIncrease},
                        {L"ih_column_count", columnCount},
                        {L"ih_parallel", parallel},
                        {L"ih_pct_free", pctFree},
                        {L"ih_buffer_pool_ind", bufferPoolInd},
                        {L"ih_clustered_ind", clusteredInd},
                        {L"ih_index_options", indexOptions},
                        {L"ih_index_partition", indexPartition},
                        {L"ih_index_order_by", indexOrderBy},
                        {L"ih_where", where},
                        {L"ih_pct_free2", pctFree2},
                        {L"ih_min_pct_used", minPctUsed}},
                       L"WHERE ih_index_key = " + std::to_wstring(indexKey));
}

bool IndexHeaderTable::UpdateByIndexName(
    const std::wstring& indexName, std::int32_t objKey, std::int32_t indexKey, const std::wstring& table,
    const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
    const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;
  return UpdateColumns({{L"ih_index_key", indexKey},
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
                       L"WHERE UPPER(ih_index_name) = UPPER('" + EscapeQuotes(indexName) + L"')");
}

bool IndexHeaderTable::UpdateByKeyType(
    const std::wstring& keyType, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
    const std::wstring& table, const std::wstring& schema, const std::wstring& description,
    const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& foreignFlag,
    const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
    const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
    const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
    std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
    std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
    const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
    const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
    const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  (void)objKey;
  return UpdateColumns({{L"ih_index_key", indexKey},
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
                       L"WHERE UPPER(ih_key_type) = UPPER('" + EscapeQuotes(keyType) + L"')");
}

bool IndexHeaderTable::UpdateShort(const ColumnAssignments& columns, std::int32_t objKey, std::int32_t indexKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_header SET " << SetList(columns, {FractionDigits()}, L"") << L" "
      << L"WHERE ih_obj_key = " << objKey << L" AND ih_index_key = " << indexKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderTable::UpdateNameFlagsAndOptionsByObjKeyAndIndexKey(
    std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& unique,
    const std::wstring& active, const std::wstring& clusteredInd, const std::wstring& indexOptions,
    std::int32_t columnCount) {
  return UpdateShort({{L"ih_index_name", indexName},
                      {L"ih_unique", unique},
                      {L"ih_active", active},
                      {L"ih_clustered_ind", clusteredInd},
                      {L"ih_index_options", indexOptions},
                      {L"ih_column_count", columnCount}},
                     objKey, indexKey);
}

bool IndexHeaderTable::UpdateNameAndFlagsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey,
                                                             const std::wstring& indexName, const std::wstring& unique,
                                                             const std::wstring& active, std::int32_t columnCount) {
  return UpdateShort({{L"ih_index_name", indexName},
                      {L"ih_unique", unique},
                      {L"ih_active", active},
                      {L"ih_column_count", columnCount}},
                     objKey, indexKey);
}

bool IndexHeaderTable::UpdateIndexProperties(
    const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
    const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents,
    std::int32_t maxExtents, std::int32_t parallel, std::int32_t pctIncrease, std::int32_t pctFree,
    std::int32_t columnCount, const std::wstring& indexType, const std::wstring& partitionType,
    const std::wstring& keyType, const std::wstring& foreignFlag, const std::wstring& preDropFlag,
    const std::wstring& unique, const std::wstring& rebuildFreq, const std::wstring& active,
    const std::wstring& clusteredInd, const std::wstring& bufferPoolInd, const std::wstring& indexOptions,
    const std::wstring& indexPartition, const std::wstring& indexOrderBy, std::int32_t pctFree2,
    std::int32_t minPctUsed, const std::wstring& where, std::int32_t indexKey) {
  const ColumnAssignments columns = {{L"ih_index_name", indexName},
                                     {L"ih_schema", schema},
                                     {L"ih_description", description},
                                     {L"ih_tablespace", tablespace},
                                     {L"ih_initial_kb", initialKb},
                                     {L"ih_next_kb", nextKb},
                                     {L"ih_min_extents", minExtents},
                                     {L"ih_max_extents", maxExtents},
                                     {L"ih_parallel", parallel},
                                     {L"ih_pct_increase", pctIncrease},
                                     {L"ih_pct_free", pctFree},
                                     {L"ih_column_count", columnCount},
                                     {L"ih_index_type", indexType},
                                     {L"ih_partition_type", partitionType},
                                     {L"ih_key_type", keyType},
                                     {L"ih_foreign_flag", foreignFlag},
                                     {L"ih_pre_drop_flag", preDropFlag},
                                     {L"ih_unique", unique},
                                     {L"ih_rebuild_freq", rebuildFreq},
                                     {L"ih_active", active},
                                     {L"ih_clustered_ind", clusteredInd},
                                     {L"ih_buffer_pool_ind", bufferPoolInd},
                                     {L"ih_index_options", indexOptions},
                                     {L"ih_index_partition", indexPartition},
                                     {L"ih_index_order_by", indexOrderBy},
                                     {L"ih_pct_free2", pctFree2},
                                     {L"ih_min_pct_used", minPctUsed},
                                     {L"ih_where", where}};
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_index_header SET " << SetList(columns, {FractionDigits(), true}, L"")
      << L" WHERE ih_index_key = " << indexKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool IndexHeaderTable::DeleteWhere(const std::wstring& where) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_index_header " + where + StatementTerminator());
}

bool IndexHeaderTable::DeleteByObjKey(std::int32_t objKey) {
  return DeleteWhere(L"WHERE ih_obj_key = " + std::to_wstring(objKey));
}

bool IndexHeaderTable::DeleteByIndexKey(std::int32_t indexKey) {
  return DeleteWhere(L"WHERE ih_index_key = " + std::to_wstring(indexKey));
}

bool IndexHeaderTable::DeleteByIndexName(const std::wstring& indexName) {
  return DeleteWhere(L"WHERE UPPER(ih_index_name) = UPPER('" + EscapeQuotes(indexName) + L"')");
}

bool IndexHeaderTable::DeleteByKeyType(const std::wstring& keyType) {
  return DeleteWhere(L"WHERE UPPER(ih_key_type) = UPPER('" + EscapeQuotes(keyType) + L"')");
}

bool IndexHeaderTable::DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) {
  return DeleteWhere(L"WHERE ih_obj_key = " + std::to_wstring(objKey) + L" AND ih_index_key = " +
                     std::to_wstring(indexKey));
}

const wchar_t* IndexHeaderTableDb2::TimeTriple() const {
  return L"CAST(NULL AS TIMESTAMP), CURRENT TIMESTAMP, CAST(NULL AS TIMESTAMP))";
}

const wchar_t* IndexHeaderTableOracle::TimeTriple() const { return L"NULL, SYSDATE, NULL)"; }

const wchar_t* IndexHeaderTableSqlServer::TimeTriple() const { return L"NULL, GETDATE(), NULL)"; }

const wchar_t* IndexHeaderTableTeradata::TimeTriple() const { return L"NULL, CURRENT_TIMESTAMP, NULL)"; }

}  // namespace Kelvarin::Dao
