/*
 * Reads and changes the object catalogue by building SQL text and handing it to the inherited
 * query and execute calls. Lookups pass a WHERE text to Select, deletions pass one to Delete, and
 * the whole-row updates by a single column go through UpdateRows. Inserts take two steps: a
 * flavour calls InsertObject with its way of making the key, then runs a second statement to learn
 * that key. Table names carry the qualifier and each statement ends with the flavour's terminator.
 */
#include "dao/Objects/ObjObjectTable.h"

#include <iterator>
#include <sstream>
#include <utility>

#include "dao/ColumnLiterals.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The first text seeds the result and the rest are appended to it, so no separator leads or
// trails: "5" and "6" with "," give "5,6". The empty check must come first, because front() and
// the step past begin() are undefined on an empty vector.
std::wstring JoinTexts(const std::vector<std::wstring>& texts, std::wstring_view separator) {
  if (texts.empty()) return {};
  return JoinWithSeparator(std::next(texts.begin()), texts.end(), texts.front(), separator);
}

// The bindings hold the addresses of this row's own fields, so they are valid only while the row
// stays alive and in place.
ColumnBindings ObjObjectTableRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0},         {L"oo_name", &name, 64, 0},
          {L"oo_type_key", &typeKey, 1, 0},       {L"oo_group_key", &groupKey, 1, 0},
          {L"oo_project_key", &projectKey, 1, 0}, {L"oo_schema", &schema, 64, 0},
          {L"oo_active", &active, 1, 0},          {L"oo_target_key", &targetKey, 1, 0}};
}

// The column names are those of the full row, so a statement that fills this row must have
// kv_obj_object among its tables.
ColumnBindings ObjectKeyTypeNameRow::GetColumnBindings() {
  return {{L"oo_obj_key", &objKey, 1, 0}, {L"oo_type_key", &typeKey, 1, 0}, {L"oo_name", &name, 64, 0}};
}

// The terminator is added after `where`, so that text may carry more than a condition;
// GetByTypesOrderedByName appends its ORDER BY this way.
std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::Select(const std::wstring& where) {
  return Query<ObjObjectTableRow>(L"SELECT " + SelectList<ObjObjectTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_obj_object\n" + where + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetAll() {
  return Query<ObjObjectTableRow>(L"SELECT " + SelectList<ObjObjectTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_obj_object" + StatementTerminator());
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByKey(std::int32_t objKey) {
  return Select(L"WHERE oo_obj_key = " + std::to_wstring(objKey));
}

// The database folds both sides with UPPER, so "Sales" finds "SALES". Objects of different types
// may share a name, so the set can hold several rows.
std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(name) + L")");
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByType(std::int32_t typeKey) {
  return Select(L"WHERE oo_type_key = " + std::to_wstring(typeKey));
}

// An empty list must return early because "IN ()" is not valid SQL. Types 5 and 6 give "IN (5,6)".
std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByTypes(const std::vector<std::int32_t>& typeKeys) {
  if (typeKeys.empty()) return std::make_shared<EmptyRowSet<ObjObjectTableRow>>();
  return Select(L"WHERE oo_type_key IN (" + JoinTexts(IntegersToStrings(typeKeys), L",") + L")");
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByGroup(std::int32_t groupKey) {
  return Select(L"WHERE oo_group_key = " + std::to_wstring(groupKey));
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByProject(std::int32_t projectKey) {
  return Select(L"WHERE oo_project_key = " + std::to_wstring(projectKey));
}

// Target 0 stands for no target, so passing 0 lists the objects that have none.
std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByTarget(std::int32_t targetKey) {
  return Select(L"WHERE oo_target_key = " + std::to_wstring(targetKey));
}

// The quotes are written here around the "%" signs, so the text is only escaped, not quoted as a
// whole. No UPPER is applied, so case matters as the database's collation decides. The type list
// differs from kTableObjectTypeList by having 1 and 3 and lacking 12; a new object type has to be
// considered for both.
std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::FindByNameContaining(const std::wstring& text) {
  return Select(L"WHERE oo_name LIKE '%" + EscapeQuotes(text) +
                L"%' AND oo_type_key IN (1, 3, 2, 5, 6, 7, 8, 9, 13, 18, 26, 27, 28, 29, 30, 31, 32, 21, 22, 20)");
}

std::shared_ptr<IRowSet<ObjObjectTableRow>> ObjObjectTable::GetByTypesOrderedByName(
    const std::vector<std::int32_t>& typeKeys) {
  if (typeKeys.empty()) return std::make_shared<EmptyRowSet<ObjObjectTableRow>>();
  // The ordering is by the stored name, so where upper and lower case fall is up to the database's
  // collation.
  return Select(L"WHERE oo_type_key IN (" + JoinTexts(IntegersToStrings(typeKeys), L", ") + L") ORDER BY oo_name");
}

// The query starts from the targets, not the objects, so a target without objects still yields a
// row. COUNT(oo_target_key) skips the NULL that the left join puts there, giving 0 rather than 1.
// With three objects on the target it gives 3, and with no matching target there is no row and the
// fallback gives 0.
std::int32_t ObjObjectTable::CountObjectsUsingTarget(const std::wstring& connectionName,
                                                     const std::wstring& targetName) {
  std::wostringstream sql;
  // The test on dc_name also drops targets whose connection row is absent, since a NULL name
  // equals nothing.
  sql << L"SELECT COUNT(oo_target_key)\nFROM " << TableQualifier() << L"kv_dbc_target\nLEFT JOIN " << TableQualifier()
      << L"kv_obj_object ON dt_target_key = oo_target_key\nLEFT JOIN " << TableQualifier()
      << L"kv_dbc_connect ON dc_obj_key = dt_connect_key\nWHERE UPPER(dt_name) = UPPER(" << QuoteSqlString(targetName)
      << L")\nAND UPPER(dc_name) = UPPER(" << QuoteSqlString(connectionName) << L")\nGROUP BY dt_target_key"
      << StatementTerminator();
  // One count per matching target; the first counts.
  return QueryFirstInteger(sql.str()).value_or(0);
}

// Connections are themselves catalogue objects, of type 11. COUNT(*) without GROUP BY yields a row
// even when nothing matches, so an ordinary zero comes from the database and not from the
// fallback.
std::int32_t ObjObjectTable::CountConnections() {
  return QueryInteger(L"SELECT COUNT(*) FROM " + TableQualifier() + L"kv_obj_object WHERE oo_type_key = 11" +
                      StatementTerminator())
      .value_or(0);
}

// The column that finds the rows is left out of the SET list, so its stored value stays as it is.
// Updating by name "abc" can match a row stored as "ABC", and that row keeps its spelling.
bool ObjObjectTable::UpdateRows(const Values& values, std::wstring_view whereColumn, const std::wstring& where) {
  // Texts are quoted as literals and numbers are written bare. The object key is not in this list,
  // so no whole-row update through here can change it.
  const ColumnLiterals columns = {
      {L"oo_name", QuoteSqlString(values.name)},
      {L"oo_type_key", std::to_wstring(values.typeKey)},
      {L"oo_group_key", std::to_wstring(values.groupKey)},
      {L"oo_project_key", std::to_wstring(values.projectKey)},
      {L"oo_schema", QuoteSqlString(values.schema)},
      {L"oo_active", QuoteSqlString(values.active)},
      {L"oo_target_key", std::to_wstring(values.targetKey)},
  };
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_obj_object SET " +
                       AssignmentList(WithoutColumns(columns, {whereColumn})) + L" " + where + StatementTerminator());
}

// The empty column name matches none of the listed columns, so all seven are written, the name
// included. The values are given by position and must follow the field order of Values.
bool ObjObjectTable::UpdateByKey(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                                 std::int32_t groupKey, std::int32_t projectKey, const std::wstring& schema,
                                 const std::wstring& active, std::int32_t targetKey) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"",
                    L"WHERE oo_obj_key = " + std::to_wstring(objKey));
}

// The unnamed parameter is the object key, which plays no part here. Each row with this name is
// updated, whatever its type.
bool ObjObjectTable::UpdateByName(const std::wstring& name, std::int32_t, std::int32_t typeKey, std::int32_t groupKey,
                                  std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                                  std::int32_t targetKey) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"oo_name",
                    L"WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(name) + L")");
}

// All objects of the type receive the same name, group, project, schema, active flag and target,
// since one statement covers every matching row.
bool ObjObjectTable::UpdateByType(std::int32_t typeKey, std::int32_t, const std::wstring& name, std::int32_t groupKey,
                                  std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                                  std::int32_t targetKey) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"oo_type_key",
                    L"WHERE oo_type_key = " + std::to_wstring(typeKey));
}

// The group key only selects rows. Moving objects to another group needs an update that finds them
// by a different column.
bool ObjObjectTable::UpdateByGroup(std::int32_t groupKey, std::int32_t, const std::wstring& name, std::int32_t typeKey,
                                   std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                                   std::int32_t targetKey) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"oo_group_key",
                    L"WHERE oo_group_key = " + std::to_wstring(groupKey));
}

// As with the group, every object of the project gets the same values and stays in the project.
bool ObjObjectTable::UpdateByProject(std::int32_t projectKey, std::int32_t, const std::wstring& name,
                                     std::int32_t typeKey, std::int32_t groupKey, const std::wstring& schema,
                                     const std::wstring& active, std::int32_t targetKey) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"oo_project_key",
                    L"WHERE oo_project_key = " + std::to_wstring(projectKey));
}

// Key 0 selects the objects without a target, and they stay without one because oo_target_key is
// not written.
bool ObjObjectTable::UpdateByTarget(std::int32_t targetKey, std::int32_t, const std::wstring& name,
                                    std::int32_t typeKey, std::int32_t groupKey, std::int32_t projectKey,
                                    const std::wstring& schema, const std::wstring& active) {
  return UpdateRows({name, typeKey, groupKey, projectKey, schema, active, targetKey}, L"oo_target_key",
                    L"WHERE oo_target_key = " + std::to_wstring(targetKey));
}

// Touches the name alone, unlike UpdateByKey, which needs a value for every other column too.
bool ObjObjectTable::RenameByKey(std::int32_t objKey, const std::wstring& name) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_obj_object SET oo_name = " + QuoteSqlString(name) +
                       L" WHERE oo_obj_key = " + std::to_wstring(objKey) + StatementTerminator());
}

// Writes the same seven columns as UpdateByKey but takes the flag as a bool. The flag can only
// become one of two letters, so its quotes are written by hand, while name and schema go through
// QuoteSqlString.
bool ObjObjectTable::UpdateByKeyWithActiveFlag(std::int32_t objKey, const std::wstring& name, std::int32_t typeKey,
                                               std::int32_t groupKey, std::int32_t projectKey,
                                               const std::wstring& schema, bool active, std::int32_t targetKey) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_obj_object SET oo_name = " << QuoteSqlString(name)
      << L", oo_type_key = " << typeKey << L", oo_group_key = " << groupKey << L", oo_project_key = " << projectKey
      << L", oo_schema = " << QuoteSqlString(schema) << L", oo_active = '" << (active ? L'Y' : L'N')
      << L"', oo_target_key = " << targetKey << L" WHERE oo_obj_key = " << objKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Passing target 0 detaches the object from its target. Nothing is returned, so a caller does not
// learn from here whether the key existed.
void ObjObjectTable::SetTarget(std::int32_t objKey, std::int32_t targetKey) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_obj_object SET oo_target_key = " + std::to_wstring(targetKey) +
          L" WHERE oo_obj_key = " + std::to_wstring(objKey) + StatementTerminator());
}

// The old name is matched without regard to case, so this can also change only the spelling, such
// as "abc" to "ABC". Objects of every type with the old name are renamed.
void ObjObjectTable::RenameByName(const std::wstring& oldName, const std::wstring& newName) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_obj_object SET oo_name = " + QuoteSqlString(newName) +
          L" WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(oldName) + L")" + StatementTerminator());
}

// An empty `where` would delete the whole table, so each caller passes a condition. The statement
// names only kv_obj_object; records of the object in other tables are not part of it.
bool ObjObjectTable::Delete(const std::wstring& where) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_obj_object " + where + StatementTerminator());
}

bool ObjObjectTable::DeleteByKey(std::int32_t objKey) {
  return Delete(L"WHERE oo_obj_key = " + std::to_wstring(objKey));
}

// Removes every object with the name, in any case and of any type; DeleteByKey is the way to
// remove just one.
bool ObjObjectTable::DeleteByName(const std::wstring& name) {
  return Delete(L"WHERE UPPER(oo_name) = UPPER(" + QuoteSqlString(name) + L")");
}

bool ObjObjectTable::DeleteByType(std::int32_t typeKey) {
  return Delete(L"WHERE oo_type_key = " + std::to_wstring(typeKey));
}

bool ObjObjectTable::DeleteByGroup(std::int32_t groupKey) {
  return Delete(L"WHERE oo_group_key = " + std::to_wstring(groupKey));
}

bool ObjObjectTable::DeleteByProject(std::int32_t projectKey) {
  return Delete(L"WHERE oo_project_key = " + std::to_wstring(projectKey));
}

// Deletes the objects themselves, and with key 0 those that have no target.
// ClearTargetsOfConnection instead keeps the objects and only resets their target.
bool ObjObjectTable::DeleteByTarget(std::int32_t targetKey) {
  return Delete(L"WHERE oo_target_key = " + std::to_wstring(targetKey));
}

// The targets are looked up in kv_dbc_target while the update runs, so call this before the
// connection's target rows are deleted. Afterwards the subquery would find none and the objects
// would keep their old target keys.
void ObjObjectTable::ClearTargetsOfConnection(std::int32_t connectionKey) {
  Execute(L"UPDATE " + TableQualifier() + L"kv_obj_object\nSET oo_target_key = 0\nWHERE oo_target_key IN (\n" +
          L"    SELECT dt_target_key\n    FROM " + TableQualifier() + L"kv_dbc_target\n    WHERE dt_connect_key = " +
          std::to_wstring(connectionKey) + L"\n)" + StatementTerminator());
}

// The key is SQL text placed in the statement unquoted, so a flavour can pass NULL or a sequence
// expression for the database to evaluate. It is not a place for a plain text value.
void ObjObjectTable::InsertObject(std::wstring_view key, const std::wstring& name, std::int32_t typeKey,
                                  std::int32_t groupKey, std::int32_t projectKey, const std::wstring& schema,
                                  const std::wstring& active, std::int32_t targetKey) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_obj_object (" << (key.empty() ? L"" : L"oo_obj_key, ")
      << L"oo_name, oo_type_key, oo_group_key, oo_project_key, oo_schema, oo_active, oo_target_key) VALUES (";
  // The key's value is written under the same test as its column name above. Both must appear or
  // neither, or the values would shift against the columns.
  if (!key.empty()) sql << key << L", ";
  sql << QuoteSqlString(name) << L", " << typeKey << L", " << groupKey << L", " << projectKey << L", "
      << QuoteSqlString(schema) << L", " << QuoteSqlString(active) << L", " << targetKey << L")"
      << StatementTerminator();
  Execute(sql.str());
}

// The type is part of the search because a name alone may belong to objects of several types. The
// name is compared without regard to case, so an existing "SALES" of the same type also matches a
// new "Sales".
std::int32_t ObjObjectTable::ReadBackKeyByNameAndType(const std::wstring& name, std::int32_t typeKey) {
  return ReadBackKey(L"SELECT oo_obj_key FROM " + TableQualifier() + L"kv_obj_object WHERE UPPER(oo_name) = UPPER(" +
                     QuoteSqlString(name) + L") AND oo_type_key = " + std::to_wstring(typeKey) + StatementTerminator());
}

// @@IDENTITY gives the last identity value made in the current session, so it must be read on the
// same connection straight after the insert, with no other insert between.
std::int32_t ObjObjectTableSqlServer::Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                                             std::int32_t projectKey, const std::wstring& schema,
                                             const std::wstring& active, std::int32_t targetKey) {
  InsertObject({}, name, typeKey, groupKey, projectKey, schema, active, targetKey);
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

// The key column is left out and the database fills it. The new row is then found by the name and
// type just written.
std::int32_t ObjObjectTableDb2::Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                                       std::int32_t projectKey, const std::wstring& schema, const std::wstring& active,
                                       std::int32_t targetKey) {
  InsertObject({}, name, typeKey, groupKey, projectKey, schema, active, targetKey);
  return ReadBackKeyByNameAndType(name, typeKey);
}

// Here the key column is named and given NULL, and the database puts a generated key in its place.
// The read-back must come second, since the key does not exist before the insert.
std::int32_t ObjObjectTableTeradata::Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                                            std::int32_t projectKey, const std::wstring& schema,
                                            const std::wstring& active, std::int32_t targetKey) {
  InsertObject(L"NULL", name, typeKey, groupKey, projectKey, schema, active, targetKey);
  return ReadBackKeyByNameAndType(name, typeKey);
}

std::int32_t ObjObjectTableOracle::Insert(const std::wstring& name, std::int32_t typeKey, std::int32_t groupKey,
                                          std::int32_t projectKey, const std::wstring& schema,
                                          const std::wstring& active, std::int32_t targetKey) {
  // The sequence is named without the qualifier.
  InsertObject(L"kv_obj_object_seq.nextval", name, typeKey, groupKey, projectKey, schema, active, targetKey);
  // The sequence value is drawn inside the INSERT and not handed back, so the key is looked up by
  // name and type.
  return ReadBackKeyByNameAndType(name, typeKey);
}

}  // namespace Kelvarin::Dao
