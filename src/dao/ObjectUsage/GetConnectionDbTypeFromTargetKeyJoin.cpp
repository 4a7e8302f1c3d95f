/*
 * Finds a connection by joining it to the target with the given key, and returns the row set of
 * the query.
 */
#include "dao/ObjectUsage/GetConnectionDbTypeFromTargetKeyJoin.h"

#include <string>

namespace Kelvarin::Dao {

ColumnBindings GetConnectionDbTypeFromTargetKeyJoinRow::GetColumnBindings() {
  return {{L"dc_obj_key", &connectionKey, 1, 0}, {L"dc_db_type_ind", &databaseType, 1, 0}};
}

std::shared_ptr<IRowSet<GetConnectionDbTypeFromTargetKeyJoinRow>>
GetConnectionDbTypeFromTargetKeyJoin::GetConnectionDbTypeFromTargetKey(std::int32_t targetKey) {
  const std::wstring& q = TableQualifier();
  // The key test sits in the ON clause; because the join is an inner one, it filters just as a
  // WHERE would.
  return Query<GetConnectionDbTypeFromTargetKeyJoinRow>(
      L"SELECT dc_obj_key, dc_db_type_ind\n" L"FROM " + q + L"kv_dbc_connect\n" L"JOIN " + q +
      L"kv_dbc_target ON dt_connect_key = dc_obj_key\n" L"AND dt_target_key = " + std::to_wstring(targetKey) +
      StatementTerminator());
}

}  // namespace Kelvarin::Dao
