/*
 * Lists the scopes through one outer join with the links of a single definition and turns each
 * joined row into a record with a ticked flag. The rows are all copied into a vector, so the
 * caller is left with no row set that shares the statement.
 */
#include "dao/ExtendedProperties/AllExtendedPropertyScopesJoin.h"

#include <sstream>

namespace Kelvarin::Dao {

// Keep the order of the SELECT list in GetByDefKey, which is written by hand and names the last
// column Ticked.
ColumnBindings AllExtendedPropertyScopesJoinRow::GetColumnBindings() {
  return {{L"eps_id", &eps_id, 1, 0},
          {L"eps_con_type", &eps_con_type, 1, 0},
          {L"eps_obj_type", &eps_obj_type, 1, 0},
          {L"eps_db_type", &eps_db_type, 1, 0},
          {L"epds_scope_id", &epds_scope_id, 1, 0}};
}

std::vector<ExtendedPropertyScope> AllExtendedPropertyScopesJoin::GetByDefKey(std::int32_t definitionKey) {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  // The key test belongs in the ON clause; in a WHERE it would drop the scopes without a link.
  // With scopes 1, 2 and 3 and a definition linked to 2 only, all three come back, 1 and 3 with a
  // NULL link.
  sql << L"SELECT a.eps_id, a.eps_con_type, a.eps_obj_type, a.eps_db_type, b.epds_scope_id Ticked\n"
      << L"FROM " << q << L"kv_ext_prop_scope a\n"
      << L"LEFT OUTER JOIN " << q << L"kv_ext_prop_def_scope b ON\n"
      << L"b.epds_scope_id = a.eps_id AND b.epds_def_key = " << definitionKey << StatementTerminator();
  std::vector<ExtendedPropertyScope> scopes;
  for (auto rows = Query<AllExtendedPropertyScopesJoinRow>(sql.str()); !rows->IsEnd(); rows->MoveNext()) {
    const AllExtendedPropertyScopesJoinRow& row = rows->Current();
    // NULL is tested first, as Value() refuses it.
    const bool ticked = !row.epds_scope_id.IsNull() && row.epds_scope_id.Value() != 0;
    scopes.push_back(
        ReadExtendedPropertyScope(row.eps_id, row.eps_con_type, row.eps_obj_type, row.eps_db_type, ticked));
  }
  return scopes;
}

}  // namespace Kelvarin::Dao
