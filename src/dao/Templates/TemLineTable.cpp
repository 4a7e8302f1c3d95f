/*
 * Builds and runs one SQL statement per call for the numbered text lines of templates. Inserting
 * and updating touch a single line number, while reading, deleting and copying to the version
 * table take all lines of one template.
 */
#include "dao/Templates/TemLineTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The bindings hold the addresses of this row's own fields, so they are of use only while the row
// stays in place.
ColumnBindings TemLineTableRow::GetColumnBindings() {
  return {{L"tl_obj_key", &objKey, 1, 0}, {L"tl_line_no", &lineNo, 1, 0}, {L"tl_line", &line, 4000, 0}};
}

// The text goes in as a quoted literal, so its quotes are escaped first.
void TemLineTable::InsertLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) {
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_tem_line " + L"(tl_obj_key, tl_line_no, tl_line) " + L"VALUES " +
          L"(" + std::to_wstring(key) + L", " + std::to_wstring(lineNo) + L", '" + EscapeQuotes(line) + L"')" +
          StatementTerminator());
}

void TemLineTable::CopyToVersion(std::int32_t versionNo, std::int32_t key) {
  // One column list serves both the insert and the select, so the values line up, with the version
  // number leading in both. For version 3 and key 7 the select yields 3 plus the columns of each
  // line whose tl_obj_key is 7.
  const std::wstring columns = SelectList<TemLineTableRow>();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_tem_line_v " + L"(tl_version_no, " + columns + L") " +
          L"SELECT " + std::to_wstring(versionNo) + L", " + columns + L" " + L"FROM " + TableQualifier() +
          L"kv_tem_line " + L"WHERE tl_obj_key = " + std::to_wstring(key) + StatementTerminator());
}

std::shared_ptr<IRowSet<TemLineTableRow>> TemLineTable::GetByKey(std::int32_t key) {
  return Query<TemLineTableRow>(L"SELECT " + SelectList<TemLineTableRow>() + L"\n" + L"FROM " + TableQualifier() +
                                L"kv_tem_line\n" + L"WHERE tl_obj_key = " + std::to_wstring(key) + L" " +
                                L"ORDER BY tl_line_no" + StatementTerminator());
}

bool TemLineTable::UpdateLine(std::int32_t key, std::int32_t lineNo, const std::wstring& line) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_tem_line\n" + L"SET tl_line = '" + EscapeQuotes(line) +
                       L"'\n" + L"WHERE tl_obj_key = " + std::to_wstring(key) + L" AND tl_line_no = " +
                       std::to_wstring(lineNo) + StatementTerminator());
}

bool TemLineTable::DeleteByKey(std::int32_t key) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_tem_line " + L"WHERE tl_obj_key = " +
                       std::to_wstring(key) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
