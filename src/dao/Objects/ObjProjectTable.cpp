/*
 * Reads and writes the projects in kv_obj_project. SelectFromTable gives the queries their common
 * beginning, and each adds its own condition or order. The database flavours share nearly
 * everything: each supplies an Insert that passes its current-time expression to InsertProject,
 * and Teradata also gives FindUngroupedActive a different comparison. Saving flags and deleting
 * take a batch of rows and address them through a list of keys.
 */
#include "dao/Objects/ObjProjectTable.h"

#include <locale>
#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ObjProjectTableRow::GetColumnBindings() {
  return {
      {L"op_project_key", &projectKey, 1, 0}, {L"op_description", &description, 64, 0}, {L"op_active", &active, 1, 0}};
}

// The time is an SQL expression and is written without quotes, so the database evaluates it when
// the insert runs. With SYSDATE, key 12 and active true, the values end in 'Y', SYSDATE.
void ObjProjectTable::InsertProject(std::wstring_view now, std::int32_t projectKey, const std::wstring& description,
                                    bool active) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier()
      << L"kv_obj_project (op_project_key, op_description, op_active, op_create_date) VALUES (" << projectKey << L", "
      << QuoteSqlString(description) << L", '" << (active ? L'Y' : L'N') << L"', " << now << L")"
      << StatementTerminator();
  Execute(sql.str());
}

// The text ends in a line break, so callers append their clause directly.
std::wstring ObjProjectTable::SelectFromTable() const {
  return L"SELECT " + SelectList<ObjProjectTableRow>() + L"\nFROM " + TableQualifier() + L"kv_obj_project\n";
}

std::shared_ptr<IRowSet<ObjProjectTableRow>> ObjProjectTable::GetAll(std::optional<SortDirection> direction) {
  // Descending gives ORDER BY op_project_key DESC; with no direction the order is by description
  // instead.
  const std::wstring order = direction.has_value() ? std::wstring(L"ORDER BY op_project_key ") +
                                                         (*direction == SortDirection::Ascending ? L"ASC" : L"DESC")
                                                   : std::wstring(L"ORDER BY op_description");
  return Query<ObjProjectTableRow>(SelectFromTable() + order + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjProjectTableRow>> ObjProjectTable::GetByDescription(const std::wstring& description) {
  return Query<ObjProjectTableRow>(SelectFromTable() + L"WHERE op_description = " + QuoteSqlString(description) +
                                   StatementTerminator());
}

// The comparison is joined on with AND, so one containing OR needs its own parentheses. NOT IN
// relies on pgm_project_key holding no NULL: with one in the subquery the test is never true, and
// no project is returned.
std::shared_ptr<IRowSet<ObjProjectTableRow>> ObjProjectTable::FindUngroupedActive(const std::wstring& comparison) {
  return Query<ObjProjectTableRow>(SelectFromTable() + L"WHERE op_project_key NOT IN ( SELECT pgm_project_key FROM " +
                                   TableQualifier() + L"kv_pro_gro_map ) AND op_active = 'Y' AND " + comparison +
                                   StatementTerminator());
}

std::shared_ptr<IRowSet<ObjProjectTableRow>> ObjProjectTable::FindUngroupedActiveByDescription(
    const std::wstring& description) {
  // Both sides are trimmed and folded, so a given "  sales " finds a stored "Sales".
  return FindUngroupedActive(L"LTRIM(RTRIM(UPPER(op_description))) = LTRIM(RTRIM(UPPER(" + QuoteSqlString(description) +
                             L")))");
}

std::shared_ptr<IRowSet<ObjProjectTableRow>> ObjProjectTableTeradata::FindUngroupedActiveByDescription(
    const std::wstring& description) {
  // The given text is folded but not trimmed, so " Sales" with a leading blank does not match a
  // stored "Sales".
  return FindUngroupedActive(L"UPPER(TRIM(BOTH FROM op_description)) = UPPER(" + QuoteSqlString(description) + L")");
}

void ObjProjectTable::SaveActiveFlags(const std::vector<ObjProjectTableRow>& projects) {
  // Only a lone y in either case counts as active; "Yes" or an empty text does not.
  const auto isActive = [](const ObjProjectTableRow& project) {
    return ToUpperCopy(Rdbms::ToWString(project.active), std::locale()) == L"Y";
  };
  // The callback receives a flag and the text of a key list, so one UPDATE covers all the projects
  // in that list rather than one statement being run per project.
  WriteActiveFlags<ObjProjectTableRow>(
      projects, isActive, &ObjProjectTableRow::projectKey, false, [this](wchar_t flag, const std::wstring& keys) {
        Execute(L"UPDATE " + TableQualifier() + L"kv_obj_project\nSET op_active = '" + flag +
                L"'\nWHERE op_project_key IN(" + keys + L")" + StatementTerminator());
      });
}

void ObjProjectTable::Delete(const std::vector<ObjProjectTableRow>& projects) {
  std::vector<std::int32_t> keys;
  for (const ObjProjectTableRow& project : projects) keys.push_back(project.projectKey.Value());
  const std::wstring list = KeyList(keys, true);
  // Without keys the statement would read IN(), which is not valid SQL, so nothing is run.
  if (list.empty()) return;
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_obj_project\nWHERE op_project_key IN(" + list + L")" +
          StatementTerminator());
}

// The name is pasted onto ObjProjectTable, so SqlServer defines ObjProjectTableSqlServer::Insert.
// The class must already be declared in the header under that name, so a new flavour needs an
// entry in both places.
#define KV_OBJ_PROJECT_INSERT(Name, Now)                                                                      \
  void ObjProjectTable##Name::Insert(std::int32_t projectKey, const std::wstring& description, bool active) { \
    InsertProject(Now, projectKey, description, active);                                                      \
  }
KV_OBJ_PROJECT_INSERT(SqlServer, L"GETDATE()")
KV_OBJ_PROJECT_INSERT(Db2, L"CURRENT TIMESTAMP")
KV_OBJ_PROJECT_INSERT(Teradata, L"CURRENT_TIMESTAMP")
KV_OBJ_PROJECT_INSERT(Oracle, L"SYSDATE")
#undef KV_OBJ_PROJECT_INSERT

}  // namespace Kelvarin::Dao
