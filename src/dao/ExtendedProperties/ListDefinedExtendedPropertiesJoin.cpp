/*
 * Builds the SQL that connects objects, the scopes that fit them, the definitions linked to those
 * scopes and the stored values. The three listings share one FROM clause, and differ in the
 * columns they select and in an optional filter on the object. The count uses its own statement:
 * it takes its scopes from the caller's list and does not consult the link table. Both statements
 * replace a missing database type of a connection with the repository type.
 */
#include "dao/ExtendedProperties/ListDefinedExtendedPropertiesJoin.h"

#include <iterator>
#include <sstream>

#include "dao/OptionalColumns.h"

namespace Kelvarin::Dao {
namespace {

constexpr std::int32_t kTeradataRepository = 4;

// The items joined with ", "; an empty list matches no row: IN (NULL), on Teradata IN (SELECT NULL).
std::wstring ValueList(const std::vector<std::wstring>& items, std::int32_t repositoryType) {
  // The result goes between the parentheses of IN, which SQL does not allow to be empty. A
  // comparison with NULL is never true, so the test simply fails and the other tests of the
  // statement still work.
  if (items.empty()) return repositoryType == kTeradataRepository ? L"SELECT NULL" : L"NULL";
  // The first item is the starting value and the join runs from the second, so the list must not
  // be empty here: 3 and 10 give "3, 10".
  return JoinWithSeparator(std::next(items.begin()), items.end(), items.front(), L", ");
}

}  // namespace

ColumnBindings ListDefinedExtendedPropertiesJoinRow::GetColumnBindings() {
  // The obj prefix is needed because the FROM clause joins kv_obj_object twice, as obj and as
  // index_parent, and a bare oo_name would be ambiguous.
  return {{L"epd_variable_name", &epd_variable_name, 64, 0},
          {L"epd_display_name", &epd_display_name, 64, 0},
          {L"obj.oo_type_key", &oo_type_key, 1, 0},
          {L"obj.oo_name", &oo_name, 64, 0}};
}

std::wstring ListDefinedExtendedPropertiesJoin::BuildFromClause(std::int32_t repositoryType, std::wstring qualifier) {
  const std::wstring& q = qualifier;
  std::wostringstream from;
  // The left joins keep objects that are neither an index nor a connection; their joined columns
  // are NULL. The CASE gives each connection a database type: with repository type 4, a stored
  // NULL or 0 becomes 4 and a stored 10 stays 10.
  from << L"FROM " << q << L"kv_obj_object obj\n"
       << L"LEFT JOIN " << q << L"kv_index_header\n"
       << L"ON obj.oo_obj_key = ih_index_key\n"
       << L"LEFT JOIN " << q << L"kv_obj_object index_parent\n"
       << L"ON ih_obj_key = index_parent.oo_obj_key\n"
       << L"LEFT JOIN ( SELECT dc_obj_key, dc_type, CASE WHEN dc_db_type_ind IS NULL THEN " << repositoryType
       << L" WHEN dc_db_type_ind = 0 THEN " << repositoryType << L" ELSE dc_db_type_ind END db_type FROM " << q
       << L"kv_dbc_connect \n"
       << L") connection \n"
       << L"ON obj.oo_obj_key = dc_obj_key \n";
  struct EnabledScope {
    const wchar_t* conType;
    const wchar_t* dbType;
    const wchar_t* objType;
    const wchar_t* alias;
    const wchar_t* on;
  };
  // One entry for each kind of scope, with exactly one type column set. The aliases are repeated
  // in the ON texts and in the COALESCE of the definition join, so a renamed alias must change in
  // all three places. For an index the last entry compares the type of its parent object, and
  // falls back to the object's own type when there is no parent.
  const EnabledScope scopes[] = {
      {L"IS NOT NULL", L"IS NULL", L"IS NULL", L"enabled_fs_connection_prop",
       L"ON dc_type = enabled_fs_connection_prop.eps_con_type \n"},
      {L"IS NULL", L"IS NOT NULL", L"IS NULL", L"enabled_db_connection_prop",
       L"ON connection.db_type = enabled_db_connection_prop.eps_db_type \n"},
      {L"IS NULL", L"IS NULL", L"IS NOT NULL", L"enabled_table_object_prop",
       L"ON COALESCE(index_parent.oo_type_key, obj.oo_type_key) = enabled_table_object_prop.eps_obj_type\n"},
  };
  for (const EnabledScope& scope : scopes) {
    // The filters stand inside the subquery so that the left join still keeps an object without a
    // match. In an outer WHERE they would remove it before another kind of scope could count.
    from << L"LEFT JOIN ( SELECT * FROM " << q << L"kv_ext_prop_scope \n"
         << L"JOIN " << q << L"kv_ext_prop_def_scope \n"
         << L"ON eps_id = epds_scope_id \n"
         << L"WHERE eps_con_type " << scope.conType << L" \n"
         << L"AND eps_db_type " << scope.dbType << L" \n"
         << L"AND eps_obj_type " << scope.objType << L" \n"
         << L") " << scope.alias << L" \n"
         << scope.on;
  }
  // COALESCE sets the precedence: if a connection matches definition 5 by connection type and 7 by
  // database type, the row goes to 5. An object with no enabled definition has a NULL key and
  // drops out of this inner join, as does one that holds no value for the chosen definition.
  from << L"JOIN " << q << L"kv_ext_prop_def \n"
       << L"ON COALESCE(enabled_fs_connection_prop.epds_def_key, enabled_db_connection_prop.epds_def_key, "
          L"enabled_table_object_prop.epds_def_key) = epd_key \n"
       << L"JOIN " << q << L"kv_ext_prop_value \n"
       << L"ON obj.oo_obj_key = epv_obj_key \n"
       << L"AND epd_key = epv_def_key \n";
  return from.str();
}

std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> ListDefinedExtendedPropertiesJoin::GetAll() {
  // DISTINCT is needed because the scope joins multiply: two links by connection type and three by
  // database type make six rows, though COALESCE reads only the first kind, so each definition
  // comes three times.
  const std::wstring sql = L"SELECT DISTINCT " + SelectList<ListDefinedExtendedPropertiesJoinRow>() + L" \n" +
                           BuildFromClause(RepositoryType(), TableQualifier()) + StatementTerminator();
  return Query<ListDefinedExtendedPropertiesJoinRow>(sql);
}

std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> ListDefinedExtendedPropertiesJoin::GetByObjKey(
    std::int32_t objectKey) {
  // The FROM clause ends with a line break, so WHERE can follow it directly.
  const std::wstring sql = L"SELECT DISTINCT " + SelectList<ListDefinedExtendedPropertiesJoinRow>() + L" \n" +
                           BuildFromClause(RepositoryType(), TableQualifier()) + L"WHERE obj.oo_obj_key = " +
                           std::to_wstring(objectKey) + L" " + StatementTerminator();
  return Query<ListDefinedExtendedPropertiesJoinRow>(sql);
}

std::shared_ptr<IRowSet<ListDefinedExtendedPropertiesJoinRow>> ListDefinedExtendedPropertiesJoin::GetObjectNames() {
  // The three NULLs keep the name in fourth place, where the row's bindings list it.
  const std::wstring sql = L"SELECT DISTINCT NULL, NULL, NULL, obj.oo_name \n" +
                           BuildFromClause(RepositoryType(), TableQualifier()) + StatementTerminator();
  return Query<ListDefinedExtendedPropertiesJoinRow>(sql);
}

std::int32_t ListDefinedExtendedPropertiesJoin::CountByDefKeyAndScopes(
    std::int32_t definitionKey, const std::vector<ExtendedPropertyScope>& scopes) {
  std::vector<std::wstring> connectionTypes;
  std::vector<std::wstring> databaseTypes;
  std::vector<std::wstring> objectTypes;
  for (const ExtendedPropertyScope& scope : scopes) {
    // Scopes that are not ticked add nothing; with none ticked, all three lists are empty and the
    // count is 0.
    if (!scope.ticked) continue;
    // 0 and -1 are the marks that ReadExtendedPropertyScope sets for a NULL column, so only the
    // type that a scope really sets reaches a list.
    if (scope.connectionType != 0) connectionTypes.push_back(ConnectionTypeLiteral(scope.connectionType));
    if (scope.databaseType != -1) databaseTypes.push_back(std::to_wstring(scope.databaseType));
    if (scope.objectType != -1) objectTypes.push_back(std::to_wstring(scope.objectType));
  }
  const std::int32_t repositoryType = RepositoryType();
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  // The three tests are alternatives on the same joined row, so a connection that fits both by
  // connection type and by database type is not counted twice for it. Connections are left-joined
  // so that other objects stay available to the last test, which looks at the object type alone.
  sql << L"   SELECT COUNT(epv_obj_key)\n"
      << L"     FROM " << q << L"kv_obj_object\n"
      << L"LEFT JOIN (SELECT dc_obj_key,\n"
      << L"                  dc_type,\n"
      << L"                  CASE WHEN dc_db_type_ind IS NULL THEN " << repositoryType << L"\n"
      << L"                       WHEN dc_db_type_ind = 0 THEN " << repositoryType << L"\n"
      << L"                       ELSE dc_db_type_ind END db_type\n"
      << L"             FROM " << q << L"kv_dbc_connect\n"
      << L"          ) connection\n"
      << L"       ON oo_obj_key = dc_obj_key\n"
      << L"     JOIN " << q << L"kv_ext_prop_value\n"
      << L"       ON oo_obj_key = epv_obj_key\n"
      << L"    WHERE epv_def_key = " << definitionKey << L"\n"
      << L"      AND (   (    oo_type_key = " << kConnectionObjectType << L"\n"
      << L"               AND dc_type IN (" << ValueList(connectionTypes, repositoryType) << L")\n"
      << L"              )\n"
      << L"           OR (    oo_type_key = " << kConnectionObjectType << L"\n"
      << L"               AND dc_type IN ('D', 'O')\n"
      << L"               AND connection.db_type IN (" << ValueList(databaseTypes, repositoryType) << L")\n"
      << L"              )\n"
      << L"           OR oo_type_key IN (" << ValueList(objectTypes, repositoryType) << L")\n"
      << L"          )" << StatementTerminator();
  return QueryInteger(sql.str()).value_or(0);
}

}  // namespace Kelvarin::Dao
