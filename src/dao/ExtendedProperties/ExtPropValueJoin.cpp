/*
 * Builds one query that lists the properties enabled for a scope together with the values stored
 * by a holder. The four public lookups differ only in which type they fill in and whether indexes
 * count as holders. GetExtPropValues turns that into two conditions, one that picks the scope and
 * one that picks the holders, and places them in the two subqueries of a shared statement.
 */
#include "dao/ExtendedProperties/ExtPropValueJoin.h"

#include <sstream>

#include "dao/ExtendedProperties/ExtendedPropertyScope.h"

namespace Kelvarin::Dao {

// Lists the same columns in the same order as the select list written by hand in GetExtPropValues;
// keep the two in step when a column is added.
ColumnBindings ExtPropValueJoinRow::GetColumnBindings() {
  return {{L"epd_key", &epd_key, 1, 0},
          {L"epd_variable_name", &epd_variable_name, 64, 0},
          {L"epd_display_name", &epd_display_name, 64, 0},
          {L"epd_desc", &epd_desc, 4000, 0},
          {L"epv_value", &epv_value, 4000, 0},
          {L"epd_mask", &epd_mask, 1, 0},
          {L"oo_name", &oo_name, 64, 0}};
}

std::shared_ptr<IRowSet<ExtPropValueJoinRow>> ExtPropValueJoin::GetExtPropValuesForConnectionType(
    std::int32_t objectKey, wchar_t connectionType) {
  return GetExtPropValues(objectKey, connectionType, std::nullopt, std::nullopt, false);
}

std::shared_ptr<IRowSet<ExtPropValueJoinRow>> ExtPropValueJoin::GetExtPropValuesForDatabaseType(
    std::int32_t objectKey, std::int32_t databaseType) {
  return GetExtPropValues(objectKey, std::nullopt, databaseType, std::nullopt, false);
}

std::shared_ptr<IRowSet<ExtPropValueJoinRow>> ExtPropValueJoin::GetExtPropValuesForObjectType(std::int32_t objectKey,
                                                                                              std::int32_t objectType) {
  return GetExtPropValues(objectKey, std::nullopt, std::nullopt, objectType, false);
}

std::shared_ptr<IRowSet<ExtPropValueJoinRow>> ExtPropValueJoin::GetExtPropValuesForObjectTypeWithIndexes(
    std::int32_t objectKey, std::int32_t objectType) {
  return GetExtPropValues(objectKey, std::nullopt, std::nullopt, objectType, true);
}

std::shared_ptr<IRowSet<ExtPropValueJoinRow>> ExtPropValueJoin::GetExtPropValues(
    std::int32_t objectKey, const std::optional<wchar_t>& connectionType,
    const std::optional<std::int32_t>& databaseType, const std::optional<std::int32_t>& objectType, bool withIndexes) {
  const std::wstring& q = TableQualifier();
  std::wostringstream objectTypeTest;
  // For an index, objectKey is an index key: ih_index_key leads to its table's ih_obj_key, and
  // that to the oo_type_key the scope is compared with. An empty objectType compares unequal here
  // and takes the other branch.
  if (objectType == kIndexObjectType) {
    objectTypeTest << L"= (SELECT oo_type_key FROM " << q << L"kv_obj_object "
                   << L"WHERE oo_obj_key = (SELECT ih_obj_key FROM " << q << L"kv_index_header "
                   << L"WHERE ih_index_key = " << objectKey << L"))";
  } else {
    objectTypeTest << TypeTest(objectType);
  }
  std::wostringstream holderTest;
  // With key 42 the holders are object 42 and the indexes whose ih_obj_key is 42.
  if (withIndexes) {
    holderTest << L"IN (SELECT oo_obj_key FROM " << q << L"kv_obj_object WHERE oo_obj_key = " << objectKey
               << L" UNION ALL\n"
               << L"                                  SELECT ih_index_key FROM " << q << L"kv_index_header\n"
               << L"                                  WHERE ih_obj_key = " << objectKey << L")";
  } else {
    holderTest << L"= " << objectKey << L"\n";
  }
  std::wostringstream sql;
  // The holder test stands inside the stored_prop subquery, so the LEFT JOIN keeps a definition
  // for which no holder has a value; tested after the join, it would drop those rows. With indexes
  // a definition comes once per holder that stores it, so two holders with a value give two rows.
  sql << L"   SELECT epd_key, epd_variable_name, epd_display_name, epd_desc, epv_value, epd_mask, stored_prop.oo_name\n"
      << L"     FROM (SELECT *\n"
      << L"             FROM " << q << L"kv_ext_prop_scope\n"
      << L"             JOIN " << q << L"kv_ext_prop_def_scope\n"
      << L"               ON eps_id = epds_scope_id\n"
      << L"            WHERE eps_con_type " << ConnectionTypeTest(connectionType) << L"\n"
      << L"              AND eps_db_type " << TypeTest(databaseType) << L"\n"
      << L"              AND eps_obj_type " << objectTypeTest.str() << L"\n"
      << L"          ) enabled_prop\n"
      << L"LEFT JOIN (SELECT *\n"
      << L"             FROM " << q << L"kv_ext_prop_value\n"
      << L"             JOIN " << q << L"kv_obj_object\n"
      << L"               ON epv_obj_key = oo_obj_key\n"
      << L"            WHERE epv_obj_key " << holderTest.str() << L"          ) stored_prop\n"
      << L"       ON epds_def_key = epv_def_key\n"
      << L"     JOIN " << q << L"kv_ext_prop_def\n"
      << L"       ON epds_def_key = epd_key\n"
      << (withIndexes ? L" ORDER BY oo_name, epd_order" : L" ORDER BY epd_order") << StatementTerminator();
  return Query<ExtPropValueJoinRow>(sql.str());
}

}  // namespace Kelvarin::Dao
