/*
 * Keeps the dependencies between jobs, matched by name, and returns the key of each newly inserted
 * row. Reads, updates and deletes are the same for every database. An insert runs in two steps:
 * the shared InsertRow writes the row with a key expression suited to the database, then the
 * database's own class reads the key back. That read must come straight after the insert, because
 * three of the four forms ask the session for the last key it made.
 */
#include "dao/WorkTables/WrkJobDependencyTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings WrkJobDependencyTableRow::GetColumnBindings() {
  return {{L"wjd_sequence", &sequence, 1, 0},
          {L"wjd_parent_job_name", &parentJobName, 64, 0},
          {L"wjd_child_job_name", &childJobName, 64, 0},
          {L"wjd_first_check_lag", &firstCheckLag, 1, 0},
          {L"wjd_wait_interval", &waitInterval, 1, 0},
          {L"wjd_require_parent", &requireParent, 1, 0}};
}

// The closing line break separates the table name from the WHERE that both reads append.
std::wstring WrkJobDependencyTable::SelectFromTable() const {
  return L"SELECT " + SelectList<WrkJobDependencyTableRow>() + L"\nFROM " + TableQualifier() +
         L"kv_wrk_job_dependency\n";
}

std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> WrkJobDependencyTable::GetByParentJobName(const std::wstring& name) {
  return Query<WrkJobDependencyTableRow>(SelectFromTable() + L"WHERE UPPER(wjd_parent_job_name) = UPPER(" +
                                         QuoteSqlString(name) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<WrkJobDependencyTableRow>> WrkJobDependencyTable::GetByChildJobName(const std::wstring& name) {
  return Query<WrkJobDependencyTableRow>(SelectFromTable() + L"WHERE UPPER(wjd_child_job_name) = UPPER(" +
                                         QuoteSqlString(name) + L")" + StatementTerminator());
}

// Changes the child column only; rows in which the renamed job is the parent keep the old name.
void WrkJobDependencyTable::UpdateChildJobName(const std::wstring& currentName, const std::wstring& newName) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_wrk_job_dependency SET     wjd_child_job_name = " +
          QuoteSqlString(newName) + L" WHERE UPPER(wjd_child_job_name) = UPPER(" + QuoteSqlString(currentName) + L")" +
          StatementTerminator());
}

// Serves both full updates, with the two name columns swapped. The column names enter the SQL
// unquoted and must be fixed identifiers, while the names themselves are quoted. All matching rows
// receive the same sequence and other name: if parent A has children B and C, an update by parent
// A with child D sets both rows to D and to one sequence value, so it suits a name that matches a
// single row.
bool WrkJobDependencyTable::UpdateByJobName(const wchar_t* nameColumn, const std::wstring& name, std::int32_t sequence,
                                            const wchar_t* otherNameColumn, const std::wstring& otherName,
                                            std::int32_t firstCheckLag, std::int32_t waitInterval,
                                            const std::wstring& requireParent) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_wrk_job_dependency SET     wjd_sequence = " << sequence << L",     "
      << otherNameColumn << L" = " << QuoteSqlString(otherName) << L",     wjd_first_check_lag = " << firstCheckLag
      << L",     wjd_wait_interval = " << waitInterval << L",     wjd_require_parent = "
      << QuoteSqlString(requireParent) << L" WHERE UPPER(" << nameColumn << L") = UPPER(" << QuoteSqlString(name)
      << L")" << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool WrkJobDependencyTable::UpdateByParentJobName(const std::wstring& parentJobName, std::int32_t sequence,
                                                  const std::wstring& childJobName, std::int32_t firstCheckLag,
                                                  std::int32_t waitInterval, const std::wstring& requireParent) {
  // Each column name must stand directly before its own value. The compiler can't catch a swap, as
  // both columns are plain wide strings and both names are of one type.
  return UpdateByJobName(L"wjd_parent_job_name", parentJobName, sequence, L"wjd_child_job_name", childJobName,
                         firstCheckLag, waitInterval, requireParent);
}

bool WrkJobDependencyTable::UpdateByChildJobName(const std::wstring& childJobName, std::int32_t sequence,
                                                 const std::wstring& parentJobName, std::int32_t firstCheckLag,
                                                 std::int32_t waitInterval, const std::wstring& requireParent) {
  // Here the child selects the rows and the parent is overwritten, the reverse of
  // UpdateByParentJobName.
  return UpdateByJobName(L"wjd_child_job_name", childJobName, sequence, L"wjd_parent_job_name", parentJobName,
                         firstCheckLag, waitInterval, requireParent);
}

// Removes the parent's rows whether or not its job still exists, unlike the delete by child name,
// which checks kv_wrk_job_ctrl first.
bool WrkJobDependencyTable::DeleteByParentJobName(const std::wstring& name) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() +
                       L"kv_wrk_job_dependency WHERE UPPER(wjd_parent_job_name) = UPPER(" + QuoteSqlString(name) +
                       L")" + StatementTerminator());
}

// Suppose the stored child is LOAD and the job is listed as Load. Under a case-sensitive collation
// the row counts as orphaned and is deleted; under a case-insensitive one it stays.
bool WrkJobDependencyTable::DeleteOrphanedByChildJobName(const std::wstring& name) {
  // The sub-select compares the stored child name as it is, with the database's own equality.
  return ExecuteChange(L"DELETE FROM " + TableQualifier() +
                       L"kv_wrk_job_dependency WHERE UPPER(wjd_child_job_name) = UPPER(" + QuoteSqlString(name) +
                       L")\nAND wjd_child_job_name NOT IN (\n    SELECT wjc_name\n    FROM " + TableQualifier() +
                       L"kv_wrk_job_ctrl\n)" + StatementTerminator());
}

// The key is SQL text, not a value, and is written without quotes so that NULL or a sequence call
// is evaluated by the database. Don't pass caller data in it.
void WrkJobDependencyTable::InsertRow(std::wstring_view key, const std::wstring& parentJobName,
                                      const std::wstring& childJobName, std::int32_t firstCheckLag,
                                      std::int32_t waitInterval, const std::wstring& requireParent) {
  std::wostringstream sql;
  // Both tests of the empty key must agree: they drop the column name and its value together. With
  // a key the statement has six columns and six values, without one five and five; dropping only
  // one side would make the lists differ in length and the insert fail.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_wrk_job_dependency (" << (key.empty() ? L"" : L"wjd_sequence, ")
      << L"wjd_parent_job_name, wjd_child_job_name, wjd_first_check_lag, wjd_wait_interval, wjd_require_parent) VALUES "
         L"("
      << key << (key.empty() ? L"" : L", ") << QuoteSqlString(parentJobName) << L", " << QuoteSqlString(childJobName)
      << L", " << firstCheckLag << L", " << waitInterval << L", " << QuoteSqlString(requireParent) << L")"
      << StatementTerminator();
  Execute(sql.str());
}

std::int32_t WrkJobDependencyTableSqlServer::Insert(const std::wstring& parentJobName, const std::wstring& childJobName,
                                                    std::int32_t firstCheckLag, std::int32_t waitInterval,
                                                    const std::wstring& requireParent) {
  InsertRow({}, parentJobName, childJobName, firstCheckLag, waitInterval, requireParent);
  // @@IDENTITY gives the last identity value made in the current session, whatever the table, so
  // the read needs the insert's own connection with no other insert in between.
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t WrkJobDependencyTableDb2::Insert(const std::wstring& parentJobName, const std::wstring& childJobName,
                                              std::int32_t firstCheckLag, std::int32_t waitInterval,
                                              const std::wstring& requireParent) {
  InsertRow({}, parentJobName, childJobName, firstCheckLag, waitInterval, requireParent);
  // IDENTITY_VAL_LOCAL is likewise tied to the session that did the insert. SYSIBM.SYSDUMMY1 has
  // one row, so the SELECT returns the value once.
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t WrkJobDependencyTableTeradata::Insert(const std::wstring& parentJobName, const std::wstring& childJobName,
                                                   std::int32_t firstCheckLag, std::int32_t waitInterval,
                                                   const std::wstring& requireParent) {
  // The key column is named here and given NULL, where the SQL Server and DB2 forms leave it out.
  InsertRow(L"NULL", parentJobName, childJobName, firstCheckLag, waitInterval, requireParent);
  std::wostringstream sql;
  // The names are compared without UPPER, since the row sought holds exactly the values just
  // written. A column added to InsertRow belongs in this condition too, or rows that differ only
  // in that column can't be told apart.
  sql << L"SELECT wjd_sequence FROM " << TableQualifier() << L"kv_wrk_job_dependency WHERE wjd_parent_job_name = "
      << QuoteSqlString(parentJobName) << L" AND wjd_child_job_name = " << QuoteSqlString(childJobName)
      << L" AND wjd_first_check_lag = " << firstCheckLag << L" AND wjd_wait_interval = " << waitInterval
      << L" AND wjd_require_parent = " << QuoteSqlString(requireParent) << StatementTerminator();
  return ReadBackKey(sql.str());
}

std::int32_t WrkJobDependencyTableOracle::Insert(const std::wstring& parentJobName, const std::wstring& childJobName,
                                                 std::int32_t firstCheckLag, std::int32_t waitInterval,
                                                 const std::wstring& requireParent) {
  // The nextval in the insert has to run first: currval is defined in a session only after nextval
  // has been used there. It is also kept per session, so if this one drew 41 and another then drew
  // 42, currval here still gives 41.
  InsertRow(L"kv_wrk_job_dependency_seq.nextval", parentJobName, childJobName, firstCheckLag, waitInterval,
            requireParent);
  return ReadBackKey(L"SELECT kv_wrk_job_dependency_seq.currval FROM dual" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
