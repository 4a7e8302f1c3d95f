/*
 * Pairs targets with their connections in one query and returns the row set, sorted by columns
 * that the rows themselves do not carry.
 */
#include "dao/ObjectUsage/GetExternalTargetsJoin.h"

#include <string>

namespace Kelvarin::Dao {

ColumnBindings GetExternalTargetsJoinRow::GetColumnBindings() {
  return {{L"dt_target_key", &targetKey, 1, 0}, {L"dc_db_type_ind", &databaseType, 1, 0}};
}

std::shared_ptr<IRowSet<GetExternalTargetsJoinRow>> GetExternalTargetsJoin::GetExternalTargets(
    std::int32_t excludedDatabaseType) {
  const std::wstring& q = TableQualifier();
  // The inner join drops targets whose connection is missing. Sorting by the unselected names
  // works because the SELECT has no DISTINCT.
  return Query<GetExternalTargetsJoinRow>(
      L"SELECT dt_target_key, dc_db_type_ind\n" L"FROM " + q + L"kv_dbc_target\n" L"JOIN " + q +
      L"kv_dbc_connect ON dc_obj_key = dt_connect_key\n" L"AND dc_db_type_ind <> " +
      std::to_wstring(excludedDatabaseType) + L"\n" L"ORDER BY dc_name, dt_name" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
