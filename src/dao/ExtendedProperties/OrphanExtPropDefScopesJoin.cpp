#include "dao/ExtendedProperties/OrphanExtPropDefScopesJoin.h"

#include <sstream>

namespace Kelvarin::Dao {

ColumnBindings OrphanExtPropDefScopesJoinRow::GetColumnBindings() { return {{L"eps_id", &eps_id, 1, 0}}; }

std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> OrphanExtPropDefScopesJoin::GetOrphanDefKeys() {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  sql << L"SELECT DISTINCT epds_def_key\n"
      << L"FROM " << q << L"kv_ext_prop_def_scope\n"
      << L"WHERE epds_def_key NOT IN (\n"
      << L"    SELECT epd_key FROM " << q << L"kv_ext_prop_def\n"
      << L")" << StatementTerminator();
  return Query<OrphanExtPropDefScopesJoinRow>(sql.str());
}

std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> OrphanExtPropDefScopesJoin::GetOrphanScopeIds() {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  sql << L"SELECT DISTINCT epds_scope_id\n"
      << L"FROM " << q << L"kv_ext_prop_def_scope\n"
      << L"WHERE epds_scope_id NOT IN (\n"
      << L"    SELECT eps_id FROM " << q << L"kv_ext_prop_scope\n"
      << L")" << StatementTerminator();
  return Query<OrphanExtPropDefScopesJoinRow>(sql.str());
}

}  // namespace Kelvarin::Dao
