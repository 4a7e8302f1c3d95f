/*
 * Searches the stored lines of one script for a piece of text and returns the matching lines as a
 * row set.
 */
#include "dao/ObjectUsage/GetScriptLineContainingObjectJoin.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings GetScriptLineContainingObjectJoinRow::GetColumnBindings() { return {{L"sl_line", &line, 300, 0}}; }

std::shared_ptr<IRowSet<GetScriptLineContainingObjectJoinRow>>
GetScriptLineContainingObjectJoin::GetScriptLinesContainingObject(std::wstring objectName, std::int32_t scriptKey) {
  // Quotes are doubled before the name goes into the literal, so a'b is searched as '%a''b%' and
  // cannot end the string early.
  return Query<GetScriptLineContainingObjectJoinRow>(
      L"SELECT " + SelectList<GetScriptLineContainingObjectJoinRow>() + L" \n" L"FROM " + TableQualifier() +
      L"kv_scr_line \n" L"WHERE sl_obj_key = " + std::to_wstring(scriptKey) + L" AND LOWER(sl_line) LIKE LOWER('%" +
      EscapeQuotes(objectName) + L"%') ORDER BY sl_line_no" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
