/*
 * Finds dangling links between definitions and scopes. Both public queries use the same anti-join
 * and differ only in the link column and the table it is checked against.
 */
#include "dao/ExtendedProperties/OrphanExtPropDefScopesJoin.h"

#include <sstream>

namespace Kelvarin::Dao {

// Both queries write their own select list, so this one binding receives either kind of key.
ColumnBindings OrphanExtPropDefScopesJoinRow::GetColumnBindings() { return {{L"eps_id", &eps_id, 1, 0}}; }

std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> OrphanExtPropDefScopesJoin::GetOrphanDefKeys() {
  return LinksWithout(L"epds_def_key", L"epd_key", L"kv_ext_prop_def");
}

std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> OrphanExtPropDefScopesJoin::GetOrphanScopeIds() {
  return LinksWithout(L"epds_scope_id", L"eps_id", L"kv_ext_prop_scope");
}

std::shared_ptr<IRowSet<OrphanExtPropDefScopesJoinRow>> OrphanExtPropDefScopesJoin::LinksWithout(
    const wchar_t* linkColumn, const wchar_t* keyColumn, const wchar_t* table) {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  // NOT IN relies on keyColumn holding no NULL: a single NULL in the subquery would leave the test
  // true for no link, and the result would be empty.
  sql << L"SELECT DISTINCT " << linkColumn << L"\n"
      << L"FROM " << q << L"kv_ext_prop_def_scope\n"
      << L"WHERE " << linkColumn << L" NOT IN (\n"
      << L"    SELECT " << keyColumn << L" FROM " << q << table << L"\n"
      << L")" << StatementTerminator();
  return Query<OrphanExtPropDefScopesJoinRow>(sql.str());
}

}  // namespace Kelvarin::Dao
