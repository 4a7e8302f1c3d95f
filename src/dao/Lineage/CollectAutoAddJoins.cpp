/*
 * Finds tables whose generation text contains autoadd or auto_add, using one statement over seven
 * table kinds. A union first brings the kinds to a common shape of key, update key and text. The
 * outer query then joins the object table twice, once for the table's own name and type and once
 * for its update object's name, and applies the group and project limits.
 */
#include "dao/Lineage/CollectAutoAddJoins.h"

#include <string>
#include <utility>

namespace Kelvarin::Dao {

ColumnBindings CollectAutoAddJoinsRow::GetColumnBindings() {
  return {{L"obj_key", &objKey, 1, 0},
          {L"obj_type", &objType, 1, 0},
          {L"obj_name", &objName, 64, 0},
          {L"gen_spec", &genSpec, 4000, 0},
          {L"update_name", &updateName, 64, 0}};
}

std::shared_ptr<IRowSet<CollectAutoAddJoinsRow>> CollectAutoAddJoins::GetAutoAddJoinObjects(std::int32_t groupKey,
                                                                                            std::int32_t projectKey) {
  // The prefix must fit the table beside it: a kind listed here needs _obj_key, _update_key and
  // _gen_spec columns under that prefix.
  static const std::pair<const wchar_t*, const wchar_t*> kTables[] = {
      {L"st", L"kv_stage_tab"}, {L"at", L"kv_agg_tab"}, {L"dt", L"kv_dim_tab"},  {L"ft", L"kv_fact_tab"},
      {L"nt", L"kv_normal_tab"}, {L"ot", L"kv_ods_tab"}, {L"vt", L"kv_view_tab"}};
  const std::wstring& q = TableQualifier();
  const std::wstring group = std::to_wstring(groupKey);
  const std::wstring project = std::to_wstring(projectKey);
  std::wstring sql = L"SELECT obj_objects.oo_obj_key obj_key, obj_objects.oo_type_key obj_type, obj_objects.oo_name "
                     L"obj_name, gen_spec, update_objects.oo_name update_name FROM " +
                     q + L"kv_obj_object obj_objects JOIN (\n";
  bool first = true;
  for (const auto& [prefix, table] : kTables) {
    if (!first) sql += L"UNION ALL \n";
    first = false;
    sql += std::wstring(L"SELECT ") + prefix + L"_obj_key AS xkey, " + prefix + L"_update_key update_key, " + prefix +
           L"_gen_spec AS gen_spec FROM " + q + table + L" \n";
  }
  // Group 0 and project 12 give (pgm_group_key = 0 OR 0 = 0) AND (opm_project_key = 12 OR 12 = 0),
  // so only the project restricts. The LEFT JOINs keep tables in no project when both keys are 0;
  // with a nonzero key their NULL fails the test. A project in two groups doubles its rows when
  // the group is 0.
  sql += L") pair ON obj_objects.oo_obj_key = xkey \n"
         L"LEFT JOIN " + q + L"kv_obj_pro_map ON obj_objects.oo_obj_key = opm_obj_key \n"
         L"LEFT JOIN " + q + L"kv_pro_gro_map ON opm_project_key = pgm_project_key\n"
         L"LEFT JOIN " + q + L"kv_obj_object update_objects ON update_objects.oo_obj_key = update_key\n"
         // The second pattern matches auto_add with a literal underscore.
         L"WHERE (gen_spec LIKE '%autoadd%' OR gen_spec LIKE '%auto\\_add%' ESCAPE '\\')\n"
         L"AND (pgm_group_key = " + group + L" OR " + group + L" = 0)\n"
         L"AND (opm_project_key = " + project + L" OR " + project + L" = 0)" + StatementTerminator();
  return Query<CollectAutoAddJoinsRow>(sql);
}

}  // namespace Kelvarin::Dao
