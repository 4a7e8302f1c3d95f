/*
 * Reads stored header versions by parent object; each method builds just the WHERE text, and the
 * inherited SelectWhere adds the rest.
 */
#include "dao/SourceMapping/SourceMappingTabVTable.h"

namespace Kelvarin::Dao {

std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> SourceMappingTabVTable::GetByVersionAndParentObjectKey(
    std::int32_t versionNo, std::int32_t parentObjKey) {
  return SelectWhere(L"WHERE smt_version_no = " + std::to_wstring(versionNo) + L"\nAND smt_parent_obj_key = " +
                     std::to_wstring(parentObjKey));
}

std::shared_ptr<IRowSet<SourceMappingTabVTableRow>> SourceMappingTabVTable::GetByParentObjectKey(
    std::int32_t parentObjKey) {
  // No ORDER BY is added, so callers must tell versions apart by versionNo.
  return SelectWhere(L"WHERE smt_parent_obj_key = " + std::to_wstring(parentObjKey));
}

}  // namespace Kelvarin::Dao
