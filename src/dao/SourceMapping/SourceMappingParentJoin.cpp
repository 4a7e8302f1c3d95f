/*
 * Reads source mappings together with their parent object and adds a parent column to the mappings
 * of one parent. Four of the lookups differ only in their WHERE clause and go through SelectWhere;
 * the lookup by source column has its own query because it needs a third table. Texts from the
 * caller pass through QuoteSqlString before they enter the SQL.
 */
#include "dao/SourceMapping/SourceMappingParentJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Both SELECT statements below build their list from these bindings, so a column added here must
// come from kv_source_mapping_tab or kv_obj_object, the two tables they share.
ColumnBindings SourceMappingParentJoinRow::GetColumnBindings() {
  return {{L"smt_source_mapping_key", &sourceMappingKey, 1, 0},
          {L"smt_parent_obj_key", &parentObjKey, 1, 0},
          {L"smt_table_name", &tableName, 64, 0},
          {L"oo_type_key", &parentObjectType, 1, 0},
          {L"oo_name", &parentName, 64, 0}};
}

bool SourceMappingParentJoin::AddParentColumn(std::int32_t sourceMappingKey, std::int32_t parentObjKey,
                                              std::int32_t parentColKey, const std::wstring& srcTable,
                                              const std::wstring& srcColumn) {
  const std::wstring key = std::to_wstring(sourceMappingKey);
  // INSERT from SELECT makes one row per mapping of the parent without reading the keys first.
  // With mappings 12 and 15 and sourceMappingKey 12, the row for 12 gets the given table and
  // column and the row for 15 gets ''. A key belonging to another parent matches no CASE, so every
  // inserted row gets ''.
  return ExecuteChange(L"INSERT INTO " + TableQualifier() +
                       L"kv_source_mapping_col (smc_source_mapping_key, smc_parent_col_key, smc_src_table, "
                       L"smc_src_column)\nSELECT smt_source_mapping_key, " +
                       std::to_wstring(parentColKey) + L",\n    CASE smt_source_mapping_key\n        WHEN " + key +
                       L" THEN " + QuoteSqlString(srcTable) +
                       L" ELSE ''\n    END,\n    CASE smt_source_mapping_key\n"
                       L"        WHEN " +
                       key + L" THEN " + QuoteSqlString(srcColumn) + L" ELSE ''\n    END\nFROM " + TableQualifier() +
                       L"kv_source_mapping_tab\nWHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey) +
                       StatementTerminator());
}

// The condition is appended as it stands, so it must be a complete WHERE clause with its values
// already quoted. The inner join leaves out a mapping whose parent has no row in kv_obj_object.
ISourceMappingParentJoin::Rows SourceMappingParentJoin::SelectWhere(const std::wstring& condition) {
  return Query<SourceMappingParentJoinRow>(L"SELECT " + SelectList<SourceMappingParentJoinRow>() + L"\nFROM " +
                                           TableQualifier() + L"kv_source_mapping_tab\nJOIN " + TableQualifier() +
                                           L"kv_obj_object\n  ON smt_parent_obj_key = oo_obj_key\n" + condition +
                                           StatementTerminator());
}

ISourceMappingParentJoin::Rows SourceMappingParentJoin::GetBySourceMappingKey(std::int32_t sourceMappingKey) {
  return SelectWhere(L"WHERE smt_source_mapping_key = " + std::to_wstring(sourceMappingKey));
}

ISourceMappingParentJoin::Rows SourceMappingParentJoin::GetByTableName(const std::wstring& tableName) {
  return SelectWhere(L"WHERE smt_table_name = " + QuoteSqlString(tableName));
}

// The short name serves only as a filter; the returned rows do not carry it.
ISourceMappingParentJoin::Rows SourceMappingParentJoin::GetByShortName(const std::wstring& shortName) {
  return SelectWhere(L"WHERE smt_short_name = " + QuoteSqlString(shortName));
}

ISourceMappingParentJoin::Rows SourceMappingParentJoin::GetByParentObjectKey(std::int32_t parentObjKey) {
  return SelectWhere(L"WHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey));
}

ISourceMappingParentJoin::Rows SourceMappingParentJoin::GetBySourceColumn(const std::wstring& srcTable,
                                                                          const std::wstring& srcColumn) {
  const std::wstring& q = TableQualifier();
  // A mapping may read the same source column in several of its columns, and the join yields it
  // once for each; DISTINCT reduces these to one row. UPPER on both sides makes the comparison
  // ignore case.
  return Query<SourceMappingParentJoinRow>(
      L"SELECT DISTINCT " + SelectList<SourceMappingParentJoinRow>() + L"\nFROM " + q +
      L"kv_source_mapping_tab\nJOIN " + q + L"kv_obj_object\n  ON smt_parent_obj_key = oo_obj_key\nJOIN " + q +
      L"kv_source_mapping_col\n  ON smc_source_mapping_key = smt_source_mapping_key\nWHERE UPPER(smc_src_table) = "
      L"UPPER(" +
      QuoteSqlString(srcTable) + L") AND UPPER(smc_src_column) = UPPER(" + QuoteSqlString(srcColumn) + L")" +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
