/*
 * Lists a parent object's columns together with their source-mapping column rows and the type of
 * the source table's object. Both queries need a column table and the prefix of its column names:
 * one takes them from the caller, the other looks them up by object type. The same prefix goes to
 * SelectList and to Query.
 */
#include "dao/SourceMapping/SourceMappingWithParentColJoin.h"

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// With the prefix "xyz" the first column is xyz_col_name; oo_type_key takes no prefix because it
// comes from kv_obj_object.
ColumnBindings SourceMappingWithParentColJoinRow::GetColumnBindings(const std::wstring& columnPrefix) {
  ColumnBindings columns{{columnPrefix + L"_col_name", &colName, 64, 0},
                         {columnPrefix + L"_col_key", &colKey, 1, 0},
                         {columnPrefix + L"_display_name", &displayName, 256, 0},
                         {columnPrefix + L"_data_type", &dataType, 256, 0},
                         {L"oo_type_key", &srcObjectType, 1, 0}};
  for (const ColumnBinding& column : SourceMappingColTableRow::GetColumnBindings()) columns.push_back(column);
  return columns;
}

ISourceMappingWithParentColJoin::Rows SourceMappingWithParentColJoin::GetBySourceMappingKey(
    const std::wstring& columnTable, const std::wstring& columnPrefix, std::int32_t sourceMappingKey) {
  const std::wstring& q = TableQualifier();
  // The outer join to kv_obj_object keeps mapped columns whose smc_src_table matches no object
  // name; their oo_type_key is NULL.
  return Query<SourceMappingWithParentColJoinRow>(
      L"SELECT " + SelectList<SourceMappingWithParentColJoinRow>(columnPrefix) + L"\nFROM " + q + columnTable +
          L"\nLEFT OUTER JOIN " + q + L"kv_source_mapping_col\nON " + columnPrefix +
          L"_col_key = smc_parent_col_key\nLEFT OUTER JOIN " + q +
          L"kv_obj_object\nON oo_name = smc_src_table\nWHERE smc_source_mapping_key = " +
          std::to_wstring(sourceMappingKey) + L"\nORDER BY " + columnPrefix + L"_order" + StatementTerminator(),
      columnPrefix);
}

ISourceMappingWithParentColJoin::Rows SourceMappingWithParentColJoin::GetBySourceMappingTableName(
    std::int32_t objectType, const std::wstring& name) {
  const TableNameAndColumnPrefix columns = GetMetaColTableNameAndColumnPrefix(objectType);
  const std::wstring& q = TableQualifier();
  const std::wstring& cp = columns.columnPrefix;
  // UPPER on both sides ignores case. No mapping or parent key narrows the match, so mappings
  // sharing a table name come back together, sorted by column order alone.
  return Query<SourceMappingWithParentColJoinRow>(
      L"SELECT " + SelectList<SourceMappingWithParentColJoinRow>(cp) + L"\nFROM " + q + columns.tableName + L"\nJOIN " +
          q + L"kv_source_mapping_col\nON " + cp + L"_col_key = smc_parent_col_key\nJOIN " + q +
          L"kv_source_mapping_tab\nON smt_source_mapping_key = smc_source_mapping_key\nLEFT OUTER JOIN " + q +
          L"kv_obj_object\nON oo_name = smc_src_table\nWHERE UPPER(smt_table_name) = UPPER(" + QuoteSqlString(name) +
          L")\nORDER BY " + cp + L"_order" + StatementTerminator(),
      cp);
}

}  // namespace Kelvarin::Dao
