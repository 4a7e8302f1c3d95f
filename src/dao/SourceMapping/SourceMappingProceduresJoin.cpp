/*
 * Reads the source mappings of a parent together with the objects they refer to, by joining the
 * object table once for the build key and once for the update key.
 */
#include "dao/SourceMapping/SourceMappingProceduresJoin.h"

namespace Kelvarin::Dao {

ColumnBindings SourceMappingProceduresJoinRow::GetColumnBindings() {
  return {{L"smt_source_mapping_key", &sourceMappingKey, 1, 0},
          {L"smt_build_key", &buildKey, 1, 0},
          {L"obj_build.oo_type_key", &buildObjectType, 1, 0},
          {L"obj_build.oo_name", &buildName, 64, 0},
          {L"smt_update_key", &updateKey, 1, 0},
          {L"obj_update.oo_type_key", &updateObjectType, 1, 0},
          {L"obj_update.oo_name", &updateName, 64, 0}};
}

std::shared_ptr<IRowSet<SourceMappingProceduresJoinRow>> SourceMappingProceduresJoin::GetByParentObjectKey(
    std::int32_t parentObjKey) {
  // The outer joins keep a mapping whose key matches no object and leave that type and name NULL.
  // The aliases obj_build and obj_update have to match those in GetColumnBindings.
  const std::wstring& q = TableQualifier();
  return Query<SourceMappingProceduresJoinRow>(
      L"SELECT " + SelectList<SourceMappingProceduresJoinRow>() + L"\nFROM " + q +
      L"kv_source_mapping_tab\nLEFT OUTER JOIN " + q +
      L"kv_obj_object obj_build\n  ON obj_build.oo_obj_key = smt_build_key\nLEFT OUTER JOIN " + q +
      L"kv_obj_object obj_update\n  ON obj_update.oo_obj_key = smt_update_key\nWHERE smt_parent_obj_key = " +
      std::to_wstring(parentObjKey) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
