/*
 * Finds the tables of one object kind by short name: the kind's table and prefix are checked
 * first, then written into a join with kv_obj_object.
 */
#include "dao/ObjectUsage/ShortNameJoin.h"

#include <stdexcept>

#include "metacom/ObjectTypeTables.h"
#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {

ColumnBindings ShortNameJoinRow::GetColumnBindings() {
  // The query writes its own select list, with the kind's prefix where these names have kv_ZA.
  // Keep both lists in the same order.
  return {{L"oo_obj_key", &objKey, 1, 0},
          {L"oo_type_key", &objType, 1, 0},
          {L"kv_ZA_table_name", &tableName, 64, 0},
          {L"kv_ZA_short_name", &shortName, 22, 0}};
}

std::shared_ptr<IRowSet<ShortNameJoinRow>> ShortNameJoin::GetTablesWithShortName(
    const std::wstring& shortName, const std::optional<std::wstring>& excludedTableName,
    const std::wstring& kindTableName, const std::wstring& kindColumnPrefix) {
  if (!IsMetaTabTableNameAndColumnPrefix(kindTableName, kindColumnPrefix)) {
    throw std::invalid_argument(Platform::ToUtf8(L"GetTablesWithShortName: \"" + kindTableName + L"\" with prefix \"" +
                                                 kindColumnPrefix +
                                                 L"\" is not the object table of an object kind"));
  }
  const std::wstring& q = TableQualifier();
  const std::wstring& p = kindColumnPrefix;
  // With prefix "xx" this selects xx_table_name and xx_short_name and joins on xx_obj_key. The two
  // values compared are string literals, so their quotes are doubled.
  std::wstring sql = L"SELECT oo_obj_key, oo_type_key, " + p + L"_table_name, " + p + L"_short_name\n" L"FROM " + q +
                     kindTableName + L"\n" L"INNER JOIN " + q + L"kv_obj_object ON oo_obj_key = " + p + L"_obj_key\n"
                     L"WHERE UPPER(" + p + L"_short_name) = UPPER('" + EscapeQuotes(shortName) + L"')";
  // Once present, this condition also drops rows whose table name is NULL, since <> is not true
  // for them.
  if (excludedTableName) {
    sql += L" AND UPPER(" + p + L"_table_name) <> UPPER('" + EscapeQuotes(*excludedTableName) + L"')";
  }
  return Query<ShortNameJoinRow>(sql + StatementTerminator());
}

}  // namespace Kelvarin::Dao
