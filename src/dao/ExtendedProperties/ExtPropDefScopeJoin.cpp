/*
 * Looks up the one definition that is enabled for a variable name in a scope given by connection,
 * database or object type. The three public lookups each fill in one type and leave the other two
 * empty, and a shared query does the work. It picks the matching scopes with their links first,
 * then joins the definitions to them by key.
 */
#include "dao/ExtendedProperties/ExtPropDefScopeJoin.h"

#include <sstream>
#include <stdexcept>

#include "dao/ExtendedProperties/ExtendedPropertyScope.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

std::optional<std::int32_t> ExtPropDefScopeJoin::GetEnabledExtPropDefKeyForConnectionType(
    const std::wstring& variableName, wchar_t connectionType) {
  // An empty type does not mean "any": it asks for scopes where that column is NULL.
  return GetEnabledExtPropDefKeyByVariableName(variableName, connectionType, std::nullopt, std::nullopt);
}

std::optional<std::int32_t> ExtPropDefScopeJoin::GetEnabledExtPropDefKeyForDatabaseType(
    const std::wstring& variableName, std::int32_t databaseType) {
  return GetEnabledExtPropDefKeyByVariableName(variableName, std::nullopt, databaseType, std::nullopt);
}

std::optional<std::int32_t> ExtPropDefScopeJoin::GetEnabledExtPropDefKeyForObjectType(const std::wstring& variableName,
                                                                                      std::int32_t objectType) {
  return GetEnabledExtPropDefKeyByVariableName(variableName, std::nullopt, std::nullopt, objectType);
}

std::optional<std::int32_t> ExtPropDefScopeJoin::GetEnabledExtPropDefKeyByVariableName(
    const std::wstring& variableName, const std::optional<wchar_t>& connectionType,
    const std::optional<std::int32_t>& databaseType, const std::optional<std::int32_t>& objectType) {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  // The helpers write the operator along with the value, since a NULL column cannot be matched
  // with "=". UPPER on both sides makes the name match whatever its case, and EscapeQuotes is
  // needed because the name stands inside a quoted literal.
  sql << L"   SELECT epd_key\n"
      << L"     FROM " << q << L"kv_ext_prop_def\n"
      << L"     JOIN (SELECT *\n"
      << L"             FROM " << q << L"kv_ext_prop_scope\n"
      << L"             JOIN " << q << L"kv_ext_prop_def_scope\n"
      << L"               ON eps_id = epds_scope_id\n"
      << L"            WHERE eps_con_type " << ConnectionTypeTest(connectionType) << L"\n"
      << L"              AND eps_db_type " << TypeTest(databaseType) << L"\n"
      << L"              AND eps_obj_type " << TypeTest(objectType) << L"\n"
      << L"          ) enabled_prop\n"
      << L"       ON epd_key = epds_def_key\n"
      << L"    WHERE UPPER(epd_variable_name) = UPPER('" << EscapeQuotes(variableName) << L"')\n"
      << StatementTerminator();
  // Rows are counted, not distinct keys: one definition linked to two matching scope rows throws
  // just as two definitions would.
  return QueryInteger<std::logic_error>(sql.str(), kMultipleEnabledDefinitionsText);
}

}  // namespace Kelvarin::Dao
