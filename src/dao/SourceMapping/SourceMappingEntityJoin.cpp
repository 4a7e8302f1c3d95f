/*
 * Removes a parent object's source mappings with four DELETE statements, three for dependent
 * tables and the last for kv_source_mapping_tab, all tied to the same parent key.
 */
#include "dao/SourceMapping/SourceMappingEntityJoin.h"

#include <string>

namespace Kelvarin::Dao {

void SourceMappingEntityJoin::DeleteByParentObjectKey(std::int32_t parentObjKey) {
  const std::wstring& q = TableQualifier();
  const std::wstring key = std::to_wstring(parentObjKey);
  // The header rows go last: the other deletes find the mappings through them.
  for (const auto& [table, keyColumn] : {std::pair{L"kv_source_mapping_col", L"smc_source_mapping_key"},
                                         std::pair{L"kv_source_mapping_att", L"sma_source_mapping_key"},
                                         std::pair{L"kv_source_mapping_xat", L"smx_source_mapping_key"}}) {
    // The subquery turns the parent key into its mapping keys, which these tables are matched by;
    // a parent without mappings yields none, so nothing is deleted.
    Execute(L"DELETE FROM " + q + table + L"\n WHERE " + keyColumn +
            L" IN (\n   SELECT smt_source_mapping_key\n     FROM " + q +
            L"kv_source_mapping_tab\n    WHERE smt_parent_obj_key = " + key + L"\n )" + StatementTerminator());
  }
  Execute(L"DELETE FROM " + q + L"kv_source_mapping_tab\n WHERE smt_parent_obj_key = " + key + StatementTerminator());
}

}  // namespace Kelvarin::Dao
