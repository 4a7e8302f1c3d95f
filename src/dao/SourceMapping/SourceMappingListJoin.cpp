/*
 * Builds and runs one SELECT that lists source mappings with their parent object, target and build
 * and update details. The row type names the columns through its bindings, and ListSourceMappings
 * adds the joins they come from, so the table aliases in both places must agree. The project and
 * group maps are joined only when a filter needs them.
 */
#include "dao/SourceMapping/SourceMappingListJoin.h"

#include <string>

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kOracleRepositoryType = 5;

struct AliasedJoin {
  const wchar_t* table;
  const wchar_t* alias;
  const wchar_t* on;
};

// Procedure and script headers are looked up by the same key, and a header without a matching row
// leaves its columns NULL. The template joins use columns of kv_source_mapping_att, so that table
// must be joined before these. The texts carry their own spaces and line breaks because the loop
// adds nothing but the optional AS.
constexpr AliasedJoin kAliasedJoins[] = {
    {L"kv_pro_header ", L"up\n", L"  ON up.ph_obj_key = smt_update_key\n"},
    {L"kv_tem_header ", L"upt\n", L"  ON upt.th_obj_key = sma_update_template_key\n"},
    {L"kv_scr_header ", L"us\n", L"  ON us.sh_obj_key = smt_update_key\n"},
    {L"kv_tem_header ", L"ust\n", L"  ON ust.th_obj_key = sma_update_template_key\n"},
    {L"kv_pro_header ", L"bp\n", L"  ON bp.ph_obj_key = smt_build_key\n"},
    {L"kv_tem_header ", L"bpt\n", L"  ON bpt.th_obj_key = sma_custom_template_key\n"},
    {L"kv_scr_header ", L"bs\n", L"  ON bs.sh_obj_key = smt_build_key\n"},
    {L"kv_tem_header ", L"bst\n", L"  ON bst.th_obj_key = sma_custom_template_key\n"},
};

}  // namespace

// Several header tables share column names across their joins, so those columns need the alias
// prefix. Where no header matched, its updated column is NULL and the CASE yields 'N' instead of
// NULL.
ColumnBindings SourceMappingListJoinRow::GetColumnBindings() {
  return {
      {L"smt_parent_obj_key", &parentObjKey, 1, 0},
      {L"oo_name", &parentName, 64, 0},
      {L"oo_type_key", &parentObjectType, 1, 0},
      {L"smt_source_mapping_key", &sourceMappingKey, 1, 0},
      {L"smt_table_name", &tableName, 64, 0},
      {L"oo_target_key", &targetKey, 1, 0},
      {L"dt_name", &targetName, 64, 0},
      {L"smt_update_key", &updateKey, 1, 0},
      {L"up.ph_name", &updateProcedureName, 64, 0},
      {L"upt.th_name", &updateProcedureTemplateName, 64, 0},
      {L"(CASE WHEN up.ph_updated IS NULL THEN 'N' WHEN up.ph_created <= up.ph_updated THEN 'Y' ELSE 'N' END) "
       L"up_modified",
       &updateProcedureModified, 1, 0},
      {L"us.sh_name", &updateScriptName, 64, 0},
      {L"ust.th_name", &updateScriptTemplateName, 64, 0},
      {L"(CASE WHEN us.sh_updated IS NULL THEN 'N' WHEN us.sh_created < us.sh_updated THEN 'Y' ELSE 'N' END) "
       L"us_modified",
       &updateScriptModified, 1, 0},
      {L"smt_build_key", &buildKey, 1, 0},
      {L"bp.ph_name", &buildProcedureName, 64, 0},
      {L"bpt.th_name", &buildProcedureTemplateName, 64, 0},
      {L"(CASE WHEN bp.ph_updated IS NULL THEN 'N' WHEN bp.ph_created <= bp.ph_updated THEN 'Y' ELSE 'N' END) "
       L"bp_modified",
       &buildProcedureModified, 1, 0},
      {L"bs.sh_name", &buildScriptName, 64, 0},
      {L"bst.th_name", &buildScriptTemplateName, 64, 0},
      {L"(CASE WHEN bs.sh_updated IS NULL THEN 'N' WHEN bs.sh_created < bs.sh_updated THEN 'Y' ELSE 'N' END) "
       L"bs_modified",
       &buildScriptModified, 1, 0},
  };
}

std::shared_ptr<IRowSet<SourceMappingListJoinRow>> SourceMappingListJoin::ListSourceMappings(std::int32_t objectTypeKey,
                                                                                             std::int32_t groupKey,
                                                                                             std::int32_t projectKey) {
  // Oracle rejects AS before a table alias.
  const std::wstring aliasKeyword = RepositoryType() == kOracleRepositoryType ? L"" : L"AS ";
  const std::wstring& q = TableQualifier();
  // Several attribute rows or project assignments can repeat a mapping, and DISTINCT folds the
  // identical rows. With DISTINCT, both ORDER BY columns have to stay in the select list.
  std::wstring sql = L"SELECT DISTINCT " + SelectList<SourceMappingListJoinRow>() + L"\nFROM " + q +
                     L"kv_obj_object\nJOIN " + q + L"kv_source_mapping_tab\n  ON smt_parent_obj_key = oo_obj_key\n" +
                     L"LEFT JOIN " + q +
                     L"kv_source_mapping_att\n  ON sma_source_mapping_key = smt_source_mapping_key\n" + L"LEFT JOIN " +
                     q + L"kv_dbc_target\n  ON dt_target_key = oo_target_key\n";
  for (const AliasedJoin& join : kAliasedJoins) {
    sql += L"LEFT JOIN " + q + join.table + aliasKeyword + join.alias + join.on;
  }
  // A group is reached through the object's projects, so a group filter alone needs this join too,
  // and before the next one.
  if (projectKey >= 1 || groupKey >= 1) sql += L"LEFT JOIN " + q + L"kv_obj_pro_map\n  ON opm_obj_key = oo_obj_key\n";
  if (groupKey >= 1) sql += L"LEFT JOIN " + q + L"kv_pro_gro_map\n  ON pgm_project_key = opm_project_key\n";
  // The first active filter takes WHERE and later ones AND. Type 3, project 0 and group 7 give
  // WHERE oo_type_key = 3 AND pgm_group_key = 7. Without filters the last join has already ended
  // its line, so tail stays empty.
  std::wstring lead = L"WHERE ";
  std::wstring tail;
  if (objectTypeKey != 0) {
    sql += lead + L"oo_type_key = " + std::to_wstring(objectTypeKey);
    lead = L"\n  AND ";
    tail = L"\n";
  }
  if (projectKey >= 1) {
    sql += lead + L"opm_project_key = " + std::to_wstring(projectKey);
    lead = L"\n  AND ";
    tail = L"\n";
  }
  // As the last condition this one leaves lead unchanged; a filter added after it would need lead
  // set to AND here.
  if (groupKey >= 1) {
    sql += lead + L"pgm_group_key = " + std::to_wstring(groupKey);
    tail = L"\n";
  }
  return Query<SourceMappingListJoinRow>(sql + tail + L"ORDER BY oo_type_key, smt_table_name" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
