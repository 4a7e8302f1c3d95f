/*
 * Starts from the objects with a given name and follows the mapping tables outwards to projects
 * and groups, and separately to the target. The result is a flat row set, in which object and
 * target columns repeat for each project and group.
 */
#include "dao/ObjectUsage/ListObjectsAndProjectsJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ListObjectsAndProjectsJoinRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0},          {L"oo_name", &objName, 64, 0},
          {L"oo_type_key", &objType, 1, 0},        {L"dt_target_key", &targetKey, 1, 0},
          {L"dt_name", &targetName, 64, 0},        {L"op_project_key", &projectKey, 1, 0},
          {L"op_description", &projectDescription, 64, 0}, {L"og_group_key", &groupKey, 1, 0},
          {L"og_description", &groupDescription, 64, 0}};
}

std::shared_ptr<IRowSet<ListObjectsAndProjectsJoinRow>> ListObjectsAndProjectsJoin::GetObjectsAndProjects(
    const std::wstring& objectName) {
  const std::wstring& q = TableQualifier();
  // An object in two projects, one in three groups and the other in none, gives 3 + 1 = 4 rows.
  // The WHERE tests only the object's name; a condition on a joined table there would drop the
  // objects that the outer joins keep. No order is requested.
  return Query<ListObjectsAndProjectsJoinRow>(
      L"SELECT " + SelectList<ListObjectsAndProjectsJoinRow>() + L"\n" L"FROM " + q + L"kv_obj_object oo\n"
      L"LEFT OUTER JOIN " + q + L"kv_obj_pro_map opm ON opm.opm_obj_key = oo.oo_obj_key\n" L"LEFT OUTER JOIN " + q +
      L"kv_obj_project op ON op.op_project_key = opm.opm_project_key\n" L"LEFT OUTER JOIN " + q +
      L"kv_pro_gro_map pgm ON pgm.pgm_project_key = opm.opm_project_key\n" L"LEFT OUTER JOIN " + q +
      L"kv_obj_group og ON og.og_group_key = pgm.pgm_group_key\n" L"LEFT OUTER JOIN " + q +
      L"kv_dbc_target dt ON dt.dt_target_key = oo.oo_target_key\n" L"WHERE UPPER(oo.oo_name) = UPPER('" +
      EscapeQuotes(objectName) + L"')" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
