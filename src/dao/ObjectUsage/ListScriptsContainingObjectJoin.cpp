/*
 * Runs one SELECT that joins each script object to its lines and its header, with the conditions
 * tested line by line and DISTINCT folding a script's matching lines into one row.
 */
#include "dao/ObjectUsage/ListScriptsContainingObjectJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ListScriptsContainingObjectJoinRow::GetColumnBindings() {
  return {{L"oo_name", &objName, 64, 0}, {L"oo_obj_key", &objKey, 1, 0}, {L"sh_updated", &updated, 64, 0}};
}

std::shared_ptr<IRowSet<ListScriptsContainingObjectJoinRow>> ListScriptsContainingObjectJoin::GetScriptsContainingObject(
    std::wstring objectName, const std::vector<std::wstring>& excludedTexts) {
  const std::wstring& q = TableQualifier();
  // The texts are patterns: their quotes are doubled, their wildcards kept.
  std::wstring sql = L"SELECT DISTINCT " + SelectList<ListScriptsContainingObjectJoinRow>() + L" \n" L"FROM " + q +
                     L"kv_obj_object oo \n" L"JOIN " + q + L"kv_scr_line sl  \n" L"ON sl.sl_obj_key = oo.oo_obj_key \n"
                     L"JOIN " + q + L"kv_scr_header sh  \n" L"ON sh.sh_obj_key = oo.oo_obj_key \n"
                     L"WHERE LOWER(sl_line) LIKE LOWER('%" + EscapeQuotes(objectName) + L"%')";
  // Each text tests the same line as the name does, so another line can still qualify the script:
  // for name "abc" and excluded text "abcd", a script with the lines "x abc" and "x abcd" is
  // returned for the first.
  for (const std::wstring& excluded : excludedTexts) {
    sql += L"\nAND LOWER(sl_line) NOT LIKE LOWER('%" + EscapeQuotes(excluded) + L"%')";
  }
  return Query<ListScriptsContainingObjectJoinRow>(sql + StatementTerminator());
}

}  // namespace Kelvarin::Dao
