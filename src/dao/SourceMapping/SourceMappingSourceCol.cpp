/*
 * Looks up the columns of source mappings by the mapping's name and adds the type of the object
 * that bears the source table's name.
 */
#include "dao/SourceMapping/SourceMappingSourceCol.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings SourceMappingSourceColRow::GetColumnBindings() {
  return {{L"smc_src_table", &srcTable, 64, 0},
          {L"smc_src_column", &srcColumn, 64, 0},
          {L"oo_type_key", &srcObjectType, 1, 0},
          {L"smc_parent_col_key", &parentColKey, 1, 0}};
}

std::shared_ptr<IRowSet<SourceMappingSourceColRow>> SourceMappingSourceCol::GetBySourceMappingTableName(
    const std::wstring& name) {
  // The inner join drops mappings without columns. Objects are matched by name alone, so two
  // objects of one name return the column twice.
  const std::wstring& q = TableQualifier();
  return Query<SourceMappingSourceColRow>(
      L"SELECT " + SelectList<SourceMappingSourceColRow>() + L"\nFROM " + q + L"kv_source_mapping_tab\nJOIN " + q +
      L"kv_source_mapping_col\nON smt_source_mapping_key = smc_source_mapping_key\nLEFT OUTER JOIN " + q +
      L"kv_obj_object\nON oo_name = smc_src_table\nWHERE UPPER(smt_table_name) = UPPER(" + QuoteSqlString(name) +
      L")\n" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
