/*
 * Turns each operation on kv_obj_pro_map into one SQL statement and runs it. The getters that
 * return row sets hand Select a whole WHERE clause, while the deletions hand Delete a bare
 * condition, because Delete writes the keyword itself. Text from callers passes through
 * QuoteSqlString before it joins a statement. ListProjectObjects goes further: it joins the map to
 * the object and project tables and copies the rows into a vector.
 */
#include "dao/Objects/ObjProMapTable.h"

#include <sstream>
#include <stdexcept>

#include "dao/Objects/ObjObjectTable.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The bindings hold the addresses of this row's own members, so they can be used only while the
// row is alive and has not been moved.
ColumnBindings ObjProMapTableRow::GetColumnBindings() {
  return {{L"opm_project_key", &projectKey, 1, 0},
          {L"opm_obj_key", &objKey, 1, 0},
          {L"opm_job_key", &jobKey, 1, 0},
          {L"opm_parameter_name", &parameterName, 256, 0}};
}

void ObjProMapTable::Insert(std::int32_t projectKey, std::optional<std::int32_t> objKey,
                            std::optional<std::int32_t> jobKey, const std::optional<std::wstring>& parameterName) {
  // Only presence is tested here, so an empty but given parameter name passes. The check comes
  // before any SQL is built, so a refused call leaves the table as it was.
  if (!objKey.has_value() && !jobKey.has_value() && !parameterName.has_value()) {
    throw std::runtime_error(kNoProjectMemberText);
  }
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_obj_pro_map (opm_project_key";
  // The column list and the VALUES list test the same three members in the same order, and they
  // must stay in step or a value lands in the wrong column. For project 7 with only job 3 the text
  // is (opm_project_key, opm_job_key) and VALUES (7, 3). A member left out is not named at all, so
  // the database fills in that column's default.
  if (objKey.has_value()) sql << L", opm_obj_key";
  if (jobKey.has_value()) sql << L", opm_job_key";
  if (parameterName.has_value()) sql << L", opm_parameter_name";
  sql << L")\nVALUES (" << projectKey;
  if (objKey.has_value()) sql << L", " << *objKey;
  if (jobKey.has_value()) sql << L", " << *jobKey;
  if (parameterName.has_value()) sql << L", " << QuoteSqlString(*parameterName);
  sql << L")" << StatementTerminator();
  Execute(sql.str());
}

// The clause follows the table name on a line of its own and is used as it stands, so it has to
// bring its own WHERE.
std::shared_ptr<IRowSet<ObjProMapTableRow>> ObjProMapTable::Select(const std::wstring& where) {
  return Query<ObjProMapTableRow>(L"SELECT " + SelectList<ObjProMapTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_obj_pro_map\n" + where + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjProMapTableRow>> ObjProMapTable::GetByObjectKey(std::int32_t objKey) {
  return Select(L"WHERE opm_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<ObjProMapTableRow>> ObjProMapTable::GetByProjectKeyAndObjectKey(std::int32_t projectKey,
                                                                                        std::int32_t objKey) {
  return Select(L"WHERE opm_project_key = " + std::to_wstring(projectKey) + L"\nAND opm_obj_key = " +
                std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<ObjProMapTableRow>> ObjProMapTable::GetByProjectKeyAndJobKey(std::int32_t projectKey,
                                                                                     std::int32_t jobKey) {
  return Select(L"WHERE opm_project_key = " + std::to_wstring(projectKey) + L"\nAND opm_job_key = " +
                std::to_wstring(jobKey));
}

std::shared_ptr<IRowSet<ObjProMapTableRow>> ObjProMapTable::GetByProjectKeyAndParameterName(
    std::int32_t projectKey, const std::wstring& parameterName) {
  // The database folds both sides to upper case, so a stored Region is found by REGION or region.
  return Select(L"WHERE opm_project_key = " + std::to_wstring(projectKey) +
                L"\nAND UPPER(opm_parameter_name) = UPPER(" + QuoteSqlString(parameterName) + L")");
}

std::int32_t ObjProMapTable::CountByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) {
  // Rows are counted, not distinct objects: an object mapped twice to the same project gives 2. An
  // absent result is reported as 0.
  return QueryInteger(L"SELECT COUNT(1) FROM " + TableQualifier() + L"kv_obj_pro_map WHERE opm_project_key = " +
                      std::to_wstring(projectKey) + L" AND opm_obj_key = " + std::to_wstring(objKey) +
                      StatementTerminator())
      .value_or(0);
}

std::vector<ObjectListEntry> ObjProMapTable::ListProjectObjects(const std::wstring& projectDescription) {
  std::wostringstream sql;
  // The project is found by description, its key leads to the map rows, and their object keys lead
  // to the objects. Map rows that hold just a job or a parameter have a NULL object key, which
  // equals nothing, so they drop out of the join.
  sql << L"SELECT oo_obj_key, oo_type_key, oo_name\nFROM " << TableQualifier() << L"kv_obj_object, " << TableQualifier()
      << L"kv_obj_project, " << TableQualifier() << L"kv_obj_pro_map\nWHERE UPPER(op_description) = UPPER("
      << QuoteSqlString(projectDescription)
      << L")\nAND opm_project_key = op_project_key\nAND oo_obj_key = opm_obj_key\nAND oo_type_key IN ("
      << kTableObjectTypeList << L")\nORDER BY oo_name" << StatementTerminator();
  std::vector<ObjectListEntry> entries;
  // Each row's values are copied into an entry before the cursor moves on, so the returned vector
  // does not depend on the row set.
  for (auto rows = Query<ObjectKeyTypeNameRow>(sql.str()); !rows->IsEnd(); rows->MoveNext()) {
    const ObjectKeyTypeNameRow& row = rows->Current();
    entries.push_back({row.objKey.Value(), row.typeKey.Value(), Rdbms::ToWString(row.name)});
  }
  return entries;
}

// The condition comes without WHERE and must not be empty, since the keyword is written in any
// case.
void ObjProMapTable::Delete(const std::wstring& where) {
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_obj_pro_map WHERE " + where + StatementTerminator());
}

// Whole rows go, in every project. Insert can put an object, a job and a parameter in one row, and
// deleting by the object then removes the other two memberships as well.
void ObjProMapTable::DeleteByObjectKey(std::int32_t objKey) { Delete(L"opm_obj_key = " + std::to_wstring(objKey)); }

void ObjProMapTable::DeleteByJobKey(std::int32_t jobKey) { Delete(L"opm_job_key = " + std::to_wstring(jobKey)); }

void ObjProMapTable::DeleteByParameterName(const std::wstring& parameterName) {
  Delete(L"UPPER(opm_parameter_name) = UPPER(" + QuoteSqlString(parameterName) + L")");
}

void ObjProMapTable::DeleteByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) {
  Delete(L"opm_project_key = " + std::to_wstring(projectKey) + L" AND opm_obj_key = " + std::to_wstring(objKey));
}

}  // namespace Kelvarin::Dao
