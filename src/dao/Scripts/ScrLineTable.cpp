/*
 * Turns each operation on script text into one SQL statement and hands it to the base class to
 * run. A script is stored as one row per line, so Insert is called once for each line, while
 * copying, reading and deleting take all lines of an object key together. The second class only
 * reads, from a separate table keyed by job, task and sequence.
 */
#include "dao/Scripts/ScrLineTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ScrLineTableRow::GetColumnBindings() {
  return {{L"sl_obj_key", &objKey, 1, 0}, {L"sl_line_no", &lineNo, 1, 0}, {L"sl_line", &line, 4000, 0}};
}

ColumnBindings WrkTaskScrLineTableRow::GetColumnBindings() {
  return {{L"wtsl_line_no", &lineNo, 1, 0}, {L"wtsl_line", &line, 4000, 0}};
}

// The line number is stored as the caller gives it: nothing here counts, renumbers or checks for
// gaps, and GetByObjectKey later sorts by it.
void ScrLineTable::Insert(std::int32_t objKey, std::int32_t lineNo, const std::wstring& line) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_scr_line (sl_obj_key, sl_line_no, sl_line) VALUES (" << objKey
      << L", " << lineNo << L", " << QuoteSqlString(line) << L")" << StatementTerminator();
  Execute(sql.str());
}

void ScrLineTable::CopyToVersion(std::int32_t version, std::int32_t objKey) {
  Execute(VersionCopyStatement<ScrLineTableRow>(TableQualifier(), L"kv_scr_line", L"sl_version_no", L"sl_obj_key",
                                                version, objKey) +
          StatementTerminator());
}

// Without the ORDER BY the database may return the lines in any order, which would scramble the
// script.
std::shared_ptr<IRowSet<ScrLineTableRow>> ScrLineTable::GetByObjectKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ScrLineTableRow>() << L"\nFROM " << TableQualifier()
      << L"kv_scr_line\nWHERE sl_obj_key = " << objKey << L"\nORDER BY sl_line_no" << StatementTerminator();
  return Query<ScrLineTableRow>(sql.str());
}

bool ScrLineTable::DeleteByObjectKey(std::int32_t objKey) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_scr_line WHERE sl_obj_key = " +
                       std::to_wstring(objKey) + StatementTerminator());
}

// All three keys must match, so the same task in another job sequence yields its own lines.
std::shared_ptr<IRowSet<WrkTaskScrLineTableRow>> WrkTaskScrLineTable::GetByTask(std::int32_t jobKey,
                                                                                std::int32_t taskKey,
                                                                                std::int32_t jobSequence) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<WrkTaskScrLineTableRow>() << L"\nFROM " << TableQualifier()
      << L"kv_wrk_task_scr_line\nWHERE wtsl_job_key = " << jobKey << L"\n  AND wtsl_task_key = " << taskKey
      << L"\n  AND wtsl_sequence = " << jobSequence << L"\nORDER BY wtsl_line_no" << StatementTerminator();
  return Query<WrkTaskScrLineTableRow>(sql.str());
}

}  // namespace Kelvarin::Dao
