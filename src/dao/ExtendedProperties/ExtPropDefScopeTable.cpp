/*
 * Writes, tests, reads and deletes the links between definitions and scopes, each method building
 * its own SQL text. Inserts ignore the statement's result, while deletes go through ExecuteChange
 * to learn whether a row was touched. The reads take their column list from the row's bindings.
 */
#include "dao/ExtendedProperties/ExtPropDefScopeTable.h"

#include <sstream>

namespace Kelvarin::Dao {

ColumnBindings ExtPropDefScopeTableRow::GetColumnBindings() {
  return {{L"epds_def_key", &epds_def_key, 1, 0}, {L"epds_scope_id", &epds_scope_id, 1, 0}};
}

void ExtPropDefScopeTable::Insert(std::int32_t definitionKey, std::int32_t scopeId) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_ext_prop_def_scope " << L"(epds_def_key, epds_scope_id) "
      << L"VALUES " << L"(" << definitionKey << L", " << scopeId << L")" << StatementTerminator();
  // A link that cannot be inserted shows only as an exception from the driver.
  Execute(sql.str());
}

void ExtPropDefScopeTable::InsertScopes(std::int32_t definitionKey, const std::vector<std::int32_t>& scopeIds) {
  // Runs one statement per id: key 7 with {4, 9} inserts (7, 4), then (7, 9). An empty vector runs
  // none, and a repeated id is inserted again. A failure ends the loop, and nothing here undoes
  // the links already written.
  for (std::int32_t scopeId : scopeIds) Insert(definitionKey, scopeId);
}

bool ExtPropDefScopeTable::Exists(std::int32_t definitionKey, std::int32_t scopeId) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropDefScopeTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_def_scope\n"
      << L"WHERE epds_def_key = " << definitionKey << L" AND epds_scope_id = " << scopeId << StatementTerminator();
  // Looks only at whether there is a first row, so a duplicated link still counts as existing. The
  // row set is temporary and gives up its share of the statement on return.
  return !Query<ExtPropDefScopeTableRow>(sql.str())->IsEmpty();
}

std::shared_ptr<IRowSet<ExtPropDefScopeTableRow>> ExtPropDefScopeTable::GetByDefKey(std::int32_t definitionKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropDefScopeTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_def_scope\n"
      << L"WHERE epds_def_key = " << definitionKey << StatementTerminator();
  // The rows are still being read from the shared statement after this returns, so finish with
  // them before running other SQL on it.
  return Query<ExtPropDefScopeTableRow>(sql.str());
}

bool ExtPropDefScopeTable::DeleteByDefKey(std::int32_t definitionKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_def_scope " << L"WHERE epds_def_key = " << definitionKey
      << StatementTerminator();
  // A definition without links is no error; it gives false.
  return ExecuteChange(sql.str());
}

bool ExtPropDefScopeTable::Delete(std::int32_t definitionKey, std::int32_t scopeId) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_def_scope " << L"WHERE epds_def_key = " << definitionKey
      << L" AND epds_scope_id = " << scopeId << StatementTerminator();
  return ExecuteChange(sql.str());
}

}  // namespace Kelvarin::Dao
