/*
 * Builds pieces of SQL text that tie rows to their owner; nothing is executed here, and the caller
 * places each piece in its own statement.
 */
#include "dao/Olap/OwnerSubselects.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

std::wstring ObjectKeyOfName(const std::wstring& qualifier, const std::wstring& objectName, const wchar_t* indent,
                             const wchar_t* closingIndent) {
  const std::wstring i = indent;
  // Only the lines inside take the indent; the closing parenthesis has its own, so the subselect
  // can be nested at different depths.
  return L"(\n" + i + L"SELECT oo_obj_key\n" + i + L"FROM " + qualifier + L"kv_obj_object\n" + i +
         L"WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(objectName) + L")\n" + closingIndent + L")";
}

std::wstring DimensionKeyOfNameAndSourceTable(const std::wstring& qualifier, const std::wstring& dimensionName,
                                              const std::wstring& sourceTable) {
  return L"(\n    SELECT od_obj_key\n    FROM " + qualifier + L"kv_olap_dim\n    WHERE UPPER(od_dim_name) = UPPER(" +
         QuoteSqlString(dimensionName) + L")\n    AND UPPER(CAST(od_source_table as varchar(4000))) = UPPER(" +
         QuoteSqlString(sourceTable) + L")\n)";
}

std::wstring FromTableWithItsObject(const std::wstring& qualifier, const wchar_t* table, const wchar_t* keyColumn,
                                    std::int32_t objectKey) {
  const std::wstring key = keyColumn;
  // The key column stands unqualified in a two-table FROM, so its name must not also occur in
  // kv_obj_object.
  return L"FROM " + qualifier + table + L", " + qualifier + L"kv_obj_object\nWHERE " + key + L" = " +
         std::to_wstring(objectKey) + L"\nAND " + key + L" = oo_obj_key";
}

}  // namespace Kelvarin::Dao
