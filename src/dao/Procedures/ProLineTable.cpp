/*
 * Builds the SQL that stores, versions, reads, changes and deletes the numbered lines of a
 * procedure. Each statement takes its table name from the virtual LineTable(), so a subclass
 * redirects all of them by overriding that one method. Line text passes through QuoteSqlString,
 * while keys and line numbers are written as plain numbers.
 */
#include "dao/Procedures/ProLineTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ProLineTableRow::GetColumnBindings() {
  return {{L"pl_obj_key", &objKey, 1, 0}, {L"pl_line_no", &lineNo, 1, 0}, {L"pl_line", &line, 4000, 0}};
}

void ProLineTable::Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << LineTable() << L" (pl_obj_key, pl_line_no, pl_line) VALUES (" << objKey
      << L", " << lineNo << L", " << QuoteSqlString(line) << L")" << StatementTerminator();
  Execute(sql.str());
}

void ProLineTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  Execute(VersionCopyStatement<ProLineTableRow>(TableQualifier(), LineTable(), L"pl_version_no", L"pl_obj_key", version,
                                                objKey) +
          StatementTerminator());
}

// Without the ORDER BY the database could return the lines in any order, and text rebuilt from
// them would be scrambled.
std::shared_ptr<IRowSet<ProLineTableRow>> ProLineTable::GetByObjectKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ProLineTableRow>() << L"\nFROM " << TableQualifier() << LineTable()
      << L"\nWHERE pl_obj_key = " << objKey << L"\nORDER BY pl_line_no" << StatementTerminator();
  return Query<ProLineTableRow>(sql.str());
}

bool ProLineTable::UpdateLine(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << LineTable() << L"\nSET pl_line = " << QuoteSqlString(line)
      << L"\nWHERE pl_obj_key = " << objKey << L" AND pl_line_no = " << lineNo << StatementTerminator();
  return ExecuteChange(sql.str());
}

// One call removes every line of the key, so replacing a text means deleting once and then
// inserting each line. The condition names no line number.
bool ProLineTable::DeleteByObjectKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << LineTable() << L" WHERE pl_obj_key = " << objKey
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

}  // namespace Kelvarin::Dao
