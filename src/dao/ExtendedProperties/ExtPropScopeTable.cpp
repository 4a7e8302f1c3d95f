/*
 * Reads the scopes in kv_ext_prop_scope into ExtPropScope records and adds the ones that are not
 * there yet. InsertMissing calls GetAll once for the ids present, then runs one insert per scope
 * it does not find among them. A type of 0 in a record is written as NULL.
 */
#include "dao/ExtendedProperties/ExtPropScopeTable.h"

#include <algorithm>
#include <sstream>

namespace Kelvarin::Dao {
namespace {

// 0 stands for no value.
std::wstring ValueOrNull(std::int32_t value) { return value == 0 ? L"NULL" : std::to_wstring(value); }

}  // namespace

ColumnBindings ExtPropScopeTableRow::GetColumnBindings() {
  return {{L"eps_id", &eps_id, 1, 0},
          {L"eps_con_type", &eps_con_type, 1, 0},
          {L"eps_obj_type", &eps_obj_type, 1, 0},
          {L"eps_db_type", &eps_db_type, 1, 0}};
}

void ExtPropScopeTable::InsertMissing(const std::vector<ExtPropScope>& scopes) {
  const std::vector<ExtPropScope> existing = GetAll();
  for (const ExtPropScope& scope : scopes) {
    // Only the id decides: a scope with a known id is skipped even if its types differ from the
    // stored ones.
    const bool known =
        std::any_of(existing.begin(), existing.end(), [&](const ExtPropScope& other) { return other.id == scope.id; });
    if (known) continue;
    std::wostringstream sql;
    // A scope with id 12, object type 3 and no other type ends in VALUES (12, NULL, 3, NULL).
    sql << L"INSERT INTO " << TableQualifier() << L"kv_ext_prop_scope "
        << L"(eps_id, eps_con_type, eps_obj_type, eps_db_type) " << L"VALUES (" << scope.id << L", "
        << (scope.connectionType == 0 ? L"NULL" : ConnectionTypeLiteral(scope.connectionType)) << L", "
        << ValueOrNull(scope.objectType) << L", " << ValueOrNull(scope.databaseType) << L")" << StatementTerminator();
    Execute(sql.str());
  }
}

std::vector<ExtPropScope> ExtPropScopeTable::GetAll() {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropScopeTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_scope\n"
      << StatementTerminator();
  std::vector<ExtPropScope> scopes;
  for (auto rows = Query<ExtPropScopeTableRow>(sql.str()); !rows->IsEnd(); rows->MoveNext()) {
    const ExtPropScopeTableRow& row = rows->Current();
    scopes.push_back(ReadExtendedPropertyScope(row.eps_id, row.eps_con_type, row.eps_obj_type, row.eps_db_type, false));
  }
  return scopes;
}

}  // namespace Kelvarin::Dao
