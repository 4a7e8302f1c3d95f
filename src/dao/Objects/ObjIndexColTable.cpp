/*
 * Builds the SELECT that lists one object's primary-index columns. Each flavour's Conditions
 * writes the filter on the indicator, and PrimaryIndexColumnsStatement sets it between the
 * object-key test and the ORDER BY. One prefix runs through the select list, the filter and the
 * ordering, so they all name the same record's columns.
 */
#include "dao/Objects/ObjIndexColTable.h"

namespace Kelvarin::Dao {

namespace {

// Not "N", not "0", not blank; `trimmed` is the flavour's trimming of the indicator.
std::wstring ThreeConditions(const std::wstring& p, const std::wstring& trimmed) {
  // COALESCE turns a NULL indicator into 'N', which the first test rejects. The third test
  // compares the trimmed text, so "  " becomes '' and is dropped, while "1" passes all three.
  const std::wstring indicator = p + L"_primary_index_ind";
  return L"AND COALESCE(" + indicator + L", 'N') <> 'N'\nAND COALESCE(" + indicator + L", 'N') <> '0'\nAND COALESCE(" +
         trimmed + L", 'N') <> ''\n";
}

}  // namespace

ColumnBindings ObjIndexColTableRow::GetColumnBindings(const std::wstring& prefix) {
  return {{prefix + L"_obj_key", &objKey, 1, 0},
          {prefix + L"_col_key", &colKey, 1, 0},
          {prefix + L"_col_name", &colName, 64, 0}};
}

std::wstring PrimaryIndexColumnsStatement(const std::wstring& qualifier, const std::wstring& terminator,
                                          std::int32_t objKey, const std::wstring& table, const std::wstring& p,
                                          const std::wstring& conditions) {
  return L"SELECT " + SelectList<ObjIndexColTableRow>(p) + L"\nFROM " + qualifier + table + L"\nWHERE " + p +
         L"_obj_key = " + std::to_wstring(objKey) + L"\n" + conditions + L"ORDER BY " + p + L"_primary_index_ind" +
         terminator;
}

std::wstring ObjIndexColTableSqlServer::Conditions(const std::wstring& prefix) {
  return ThreeConditions(prefix, L"LTRIM(RTRIM(" + prefix + L"_primary_index_ind))");
}

std::wstring ObjIndexColTableDb2::Conditions(const std::wstring& prefix) {
  return ThreeConditions(prefix, L"LTRIM(RTRIM(" + prefix + L"_primary_index_ind))");
}

std::wstring ObjIndexColTableTeradata::Conditions(const std::wstring& prefix) {
  return ThreeConditions(prefix, L"TRIM(BOTH FROM " + prefix + L"_primary_index_ind)");
}

// Oracle treats an empty string as NULL, so a blank indicator trims to NULL and NVL makes it 'N'.
// One test therefore covers blank, NULL and "N".
std::wstring ObjIndexColTableOracle::Conditions(const std::wstring& prefix) {
  // Only "N" and blank (and NULL) are left out: an indicator "0" counts.
  return L"AND NVL(LTRIM(RTRIM(" + prefix + L"_primary_index_ind)), 'N') <> 'N'\n";
}

}  // namespace Kelvarin::Dao
