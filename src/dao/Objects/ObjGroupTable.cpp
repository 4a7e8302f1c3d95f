/*
 * Builds the SQL for object groups and turns the result rows into plain values, with the text
 * shared by the four databases in the base class. The flavour classes at the end only hand their
 * current-time expression to the shared insert and update. Reads of whole group rows start from
 * one common SELECT, to which each adds its own condition or order. The two member listings write
 * their own joins through the project maps and copy what they find into vectors. Saving flags and
 * deleting work on key lists, and no statement is sent for an empty list.
 */
#include "dao/Objects/ObjGroupTable.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "dao/Objects/ObjObjectTable.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

namespace {

// A member row: an object, else a job, else a parameter (whichever columns are not NULL).
struct ProjectMemberRow {
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType typeKey;
  Rdbms::WideTextDataType objName;
  Rdbms::IntegerDataType jobKey;
  Rdbms::WideTextDataType jobName;
  Rdbms::WideTextDataType parameterName;

  // The same six columns in the same order as the select list in ListProjectMembers, so a change
  // to one needs the same change in the other. The bindings hold addresses of this row's own
  // fields and serve only this row.
  ColumnBindings GetColumnBindings() {
    return {{L"oo_obj_key", &objKey, 1, 0}, {L"oo_type_key", &typeKey, 1, 0},
            {L"oo_name", &objName, 64, 0},  {L"opm_job_key", &jobKey, 1, 0},
            {L"wjc_name", &jobName, 64, 0}, {L"opm_parameter_name", &parameterName, 256, 0}};
  }
};

// Jobs and parameters have no oo_type_key of their own, so ListProjectMembers puts these types in
// by hand.
constexpr std::int32_t kJobMemberType = 50;
constexpr std::int32_t kParameterMemberType = 53;

bool IsActiveFlag(const ObjGroupTableRow& group) {
  const std::wstring flag = Rdbms::ToWString(group.active);
  return flag == L"Y" || flag == L"y";
}

}  // namespace

// A text is kept only if the search of the rest of the list finds no equal one, which is why the
// last occurrence survives. The search runs once per text, so the cost grows with the square of
// the length.
std::vector<std::wstring> RemoveDuplicates(const std::vector<std::wstring>& texts) {
  std::vector<std::wstring> kept;
  for (auto text = texts.begin(); text != texts.end(); ++text) {
    if (std::find(std::next(text), texts.end(), *text) == texts.end()) kept.push_back(*text);
  }
  return kept;
}

// Keys 7, 7, 9 give "7, 9" with removal and "7, 7, 9" without. Both select the same rows in an IN
// list.
std::wstring KeyList(const std::vector<std::int32_t>& keys, bool removeDuplicates) {
  std::vector<std::wstring> texts = IntegersToStrings(keys);
  if (removeDuplicates) texts = RemoveDuplicates(texts);
  return JoinTexts(texts, L", ");
}

// og_type is bound for reading, but neither InsertGroup nor UpdateGroup writes it.
ColumnBindings ObjGroupTableRow::GetColumnBindings() {
  return {{L"og_group_key", &groupKey, 1, 0},
          {L"og_description", &description, 64, 0},
          {L"og_active", &active, 1, 0},
          {L"og_purpose", &purpose, 4000, 0},
          {L"og_create_user_key", &createUserKey, 1, 0},
          {L"og_modify_user_key", &modifyUserKey, 1, 0},
          {L"og_create_date", &createDate, 1, 0},
          {L"og_modify_date", &modifyDate, 1, 0},
          {L"og_type", &type, 64, 0},
          {L"og_user_doc_ind", &userDocInd, 1, 0},
          {L"og_tech_doc_ind", &techDocInd, 1, 0}};
}

// `now` goes into the statement unquoted, because it is an expression for the database to
// evaluate; in quotes it would be mere text. The purpose, type and modification columns are not
// named, so they get the table's defaults.
void ObjGroupTable::InsertGroup(std::wstring_view now, std::int32_t groupKey, const std::wstring& description,
                                bool active, std::int32_t createUserKey) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier()
      << L"kv_obj_group (og_group_key, og_description, og_active, og_create_user_key, og_create_date, "
         L"og_user_doc_ind, og_tech_doc_ind) VALUES ("
      << groupKey << L", " << QuoteSqlString(description) << L", '" << (active ? L'Y' : L'N') << L"', " << createUserKey
      << L", " << now << L", 'Y', 'Y')" << StatementTerminator();
  Execute(sql.str());
}

// Description, purpose and both documentation flags are all overwritten, so a caller that changes
// one must pass the current values of the others. The active flag is left alone; SaveActiveFlags
// writes that.
bool ObjGroupTable::UpdateGroup(std::wstring_view now, std::int32_t groupKey, const std::wstring& description,
                                const std::wstring& purpose, std::int32_t modifyUserKey, bool userDoc, bool techDoc) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_obj_group SET\n    og_description = " << QuoteSqlString(description)
      << L",\n    og_purpose = " << QuoteSqlString(purpose) << L",\n    og_modify_user_key = " << modifyUserKey
      << L",\n    og_modify_date = " << now << L",\n    og_user_doc_ind = '" << (userDoc ? L'Y' : L'N')
      << L"',\n    og_tech_doc_ind = '" << (techDoc ? L'Y' : L'N') << L"'\nWHERE og_group_key = " << groupKey
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

std::vector<IObjGroupTable::ObjectInfo> ObjGroupTable::ListTableObjectsByGroupDescription(
    const std::wstring& groupDescription) {
  const std::wstring& q = TableQualifier();
  std::wostringstream sql;
  // The joins run from the group through its projects to their objects, and an object without a
  // project in the group is not found. og_active is not tested, so inactive groups count too.
  sql << L"SELECT oo_obj_key, oo_type_key, oo_name\nFROM " << q << L"kv_obj_object, " << q << L"kv_obj_pro_map, " << q
      << L"kv_pro_gro_map, " << q << L"kv_obj_group\nWHERE UPPER(og_description) = UPPER("
      << QuoteSqlString(groupDescription)
      << L")\nAND oo_obj_key = opm_obj_key\nAND pgm_project_key = opm_project_key\nAND pgm_group_key = og_group_key\n"
         L"AND oo_type_key IN ("
      << kTableObjectTypeList << L")\nORDER BY oo_name" << StatementTerminator();
  std::vector<ObjectInfo> objects;
  for (auto rows = Query<ObjectKeyTypeNameRow>(sql.str()); !rows->IsEnd(); rows->MoveNext()) {
    const ObjectKeyTypeNameRow& row = rows->Current();
    objects.push_back({row.objKey.Value(), row.typeKey.Value(), Rdbms::ToWString(row.name)});
  }
  return objects;
}

std::vector<IObjGroupTable::ObjectInfo> ObjGroupTable::ListProjectMembers(std::int32_t groupKey,
                                                                          std::int32_t projectKey,
                                                                          MemberFilter filter) {
  const std::wstring& q = TableQualifier();
  const bool activeOnly = (filter & ActiveProjectsOnly) != 0;
  std::wostringstream sql;
  // The query starts from the project map and joins outward with LEFT JOIN, since a job or
  // parameter row has no matching object and an inner join would lose it. The project key is not
  // selected, so DISTINCT folds a member of several projects into one row.
  sql << L"SELECT DISTINCT oo_obj_key, oo_type_key, oo_name, opm_job_key, wjc_name, opm_parameter_name\nFROM " << q
      << L"kv_obj_pro_map\nLEFT JOIN " << q << L"kv_obj_object\n  ON oo_obj_key = opm_obj_key\nLEFT JOIN " << q
      << L"kv_wrk_job_ctrl\n  ON wjc_job_key = opm_job_key\n";
  // These two tables are joined only when a condition below uses them. That condition also drops
  // the rows for which the LEFT JOIN found no match, as their columns are NULL.
  if (groupKey > 0) sql << L"LEFT JOIN " << q << L"kv_pro_gro_map\n  ON pgm_project_key = opm_project_key\n";
  if (activeOnly) sql << L"LEFT JOIN " << q << L"kv_obj_project\n  ON op_project_key = opm_project_key\n";

  std::vector<std::int32_t> excluded;
  if ((filter & ExcludeIndexes) != 0) excluded.push_back(10);
  if ((filter & ExcludeProceduresAndScripts) != 0) excluded.insert(excluded.end(), {3, 1});
  if ((filter & ExcludeDimensionViews) != 0) excluded.push_back(12);
  // The first condition gets WHERE and later ones AND, so any subset makes a valid statement.
  // Project 7, group 0 and active only give "WHERE opm_project_key = 7 AND op_active = 'Y'"; with
  // no condition there is no WHERE at all.
  const wchar_t* connector = L" WHERE ";
  auto condition = [&](const std::wstring& text) {
    sql << connector << text << L"\n";
    connector = L" AND ";
  };
  if (projectKey > 0) condition(L"opm_project_key = " + std::to_wstring(projectKey));
  if (groupKey > 0) condition(L"pgm_group_key = " + std::to_wstring(groupKey));
  if (activeOnly) condition(L"op_active = 'Y'");
  // The test for empty avoids "NOT IN ()", which is not valid SQL. Filter bits 2 and 8 together
  // give "NOT IN (10,3,1)". Jobs and parameters have a NULL type here, which is why any exclusion
  // drops them.
  if (!excluded.empty()) {
    condition(L"(oo_type_key NOT IN (" + JoinTexts(IntegersToStrings(excluded), L",") + L") AND oo_type_key IS NOT NULL)");
  }
  sql << StatementTerminator();

  std::vector<ObjectInfo> members;
  for (auto rows = Query<ProjectMemberRow>(sql.str()); !rows->IsEnd(); rows->MoveNext()) {
    const ProjectMemberRow& row = rows->Current();
    // The order of the tests decides what a row counts as. The name is tested with the key because
    // a key in the map may have no match in the joined table; such a row falls through to the next
    // test, and one that passes none is skipped.
    if (!row.objKey.IsNull() && !row.objName.IsNull()) {
      members.push_back({row.objKey.Value(), row.typeKey.Value(), Rdbms::ToWString(row.objName)});
    } else if (!row.jobKey.IsNull() && !row.jobName.IsNull()) {
      members.push_back({row.jobKey.Value(), kJobMemberType, Rdbms::ToWString(row.jobName)});
    } else if (!row.parameterName.IsNull()) {
      members.push_back({0, kParameterMemberType, Rdbms::ToWString(row.parameterName)});
    }
  }
  return members;
}

// Ends in a line break, so callers can append WHERE or ORDER BY directly.
std::wstring ObjGroupTable::SelectFromTable() const {
  return L"SELECT " + SelectList<ObjGroupTableRow>() + L"\nFROM " + TableQualifier() + L"kv_obj_group\n";
}

std::shared_ptr<IRowSet<ObjGroupTableRow>> ObjGroupTable::GetAll(std::optional<SortDirection> direction) {
  const std::wstring order = direction.has_value() ? std::wstring(L"ORDER BY og_group_key ") +
                                                         (*direction == SortDirection::Ascending ? L"ASC" : L"DESC")
                                                   : std::wstring(L"ORDER BY og_description");
  return Query<ObjGroupTableRow>(SelectFromTable() + order + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjGroupTableRow>> ObjGroupTable::GetByKey(std::int32_t groupKey) {
  return Query<ObjGroupTableRow>(SelectFromTable() + L"WHERE og_group_key = " + std::to_wstring(groupKey) +
                                 StatementTerminator());
}

// ListTableObjectsByGroupDescription puts both sides in upper case and this does not, so a text
// that finds a group there may find none here.
std::shared_ptr<IRowSet<ObjGroupTableRow>> ObjGroupTable::GetByDescription(const std::wstring& description) {
  return Query<ObjGroupTableRow>(SelectFromTable() + L"WHERE og_description = " + QuoteSqlString(description) +
                                 StatementTerminator());
}

// Groups 4 (Y), 9 (N) and 4 (y) give one update to 'Y' for "4" and one to 'N' for "9". If a key
// occurs with both flags, the 'N' update runs last and stays.
void ObjGroupTable::SaveActiveFlags(const std::vector<ObjGroupTableRow>& groups) {
  WriteActiveFlags<ObjGroupTableRow>(
      groups, IsActiveFlag, &ObjGroupTableRow::groupKey, true, [this](wchar_t flag, const std::wstring& keys) {
        Execute(L"UPDATE " + TableQualifier() + L"kv_obj_group\nSET og_active = '" + flag +
                L"'\nWHERE og_group_key IN(" + keys + L")" + StatementTerminator());
      });
}

void ObjGroupTable::Delete(const std::vector<ObjGroupTableRow>& groups) {
  std::vector<std::int32_t> keys;
  for (const ObjGroupTableRow& group : groups) keys.push_back(group.groupKey.Value());
  const std::wstring list = KeyList(keys, false);
  // An empty IN list would not be valid SQL, so no groups means no statement.
  if (list.empty()) return;
  Execute(L"DELETE FROM " + TableQualifier() + L"kv_obj_group\nWHERE og_group_key IN(" + list + L")" +
          StatementTerminator());
}

// Defines the two members that each flavour class declares for itself. A new flavour needs a line
// here as well as its class and its place in the creation list in the header.
#define KV_OBJ_GROUP_FLAVOUR_OPERATIONS(Name, Now)                                                        \
  void ObjGroupTable##Name::Insert(std::int32_t groupKey, const std::wstring& description, bool active,   \
                                   std::int32_t createUserKey) {                                          \
    InsertGroup(Now, groupKey, description, active, createUserKey);                                       \
  }                                                                                                       \
  bool ObjGroupTable##Name::Update(std::int32_t groupKey, const std::wstring& description,                \
                                   const std::wstring& purpose, std::int32_t modifyUserKey, bool userDoc, \
                                   bool techDoc) {                                                        \
    return UpdateGroup(Now, groupKey, description, purpose, modifyUserKey, userDoc, techDoc);             \
  }

KV_OBJ_GROUP_FLAVOUR_OPERATIONS(SqlServer, L"getdate()")
KV_OBJ_GROUP_FLAVOUR_OPERATIONS(Db2, L"current timestamp")
KV_OBJ_GROUP_FLAVOUR_OPERATIONS(Teradata, L"current_timestamp")
KV_OBJ_GROUP_FLAVOUR_OPERATIONS(Oracle, L"sysdate")
#undef KV_OBJ_GROUP_FLAVOUR_OPERATIONS

}  // namespace Kelvarin::Dao
