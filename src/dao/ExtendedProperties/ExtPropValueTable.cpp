/*
 * Runs the SQL that reads, writes, copies and removes the values in kv_ext_prop_value. The reads
 * pass a WHERE clause to Select, which adds the column list and the table. A property is addressed
 * either by its definition key or by variable name; for the name, DefinitionOfVariableName adds a
 * subselect that finds the key within the same statement. The writing methods return nothing, so a
 * caller does not learn whether an update or delete matched a row.
 */
#include "dao/ExtendedProperties/ExtPropValueTable.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {

ColumnBindings ExtPropValueTableRow::GetColumnBindings() {
  return {
      {L"epv_def_key", &epv_def_key, 1, 0}, {L"epv_obj_key", &epv_obj_key, 1, 0}, {L"epv_value", &epv_value, 4000, 0}};
}

// `condition` is placed between the table name and the terminator, so it has to be a complete
// clause with its own WHERE.
std::shared_ptr<IRowSet<ExtPropValueTableRow>> ExtPropValueTable::Select(const std::wstring& condition) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropValueTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_value\n"
      << condition << StatementTerminator();
  return Query<ExtPropValueTableRow>(sql.str());
}

// The text opens with AND, so it can only follow another condition, with a space before it. The
// subselect is compared with =, so it may yield one key at most; when no definition has the name
// it yields NULL, and the statement then matches no value.
std::wstring ExtPropValueTable::DefinitionOfVariableName(const std::wstring& variableName) const {
  std::wostringstream sql;
  sql << L"AND epv_def_key = (" << L"    SELECT epd_key " << L"    FROM " << TableQualifier() << L"kv_ext_prop_def "
      << L"    WHERE UPPER(epd_variable_name) = UPPER('" << EscapeQuotes(variableName) << L"')" << L")";
  return sql.str();
}

std::shared_ptr<IRowSet<ExtPropValueTableRow>> ExtPropValueTable::GetWithoutDefinition() {
  return Select(L"WHERE epv_def_key NOT IN (    SELECT epd_key FROM " + TableQualifier() + L"kv_ext_prop_def)");
}

std::shared_ptr<IRowSet<ExtPropValueTableRow>> ExtPropValueTable::GetWithoutObject() {
  return Select(L"WHERE epv_obj_key NOT IN (    SELECT oo_obj_key FROM " + TableQualifier() + L"kv_obj_object)");
}

std::shared_ptr<IRowSet<ExtPropValueTableRow>> ExtPropValueTable::GetByObjKeyAndVariableName(
    std::int32_t objectKey, const std::wstring& variableName) {
  return Select(L"WHERE epv_obj_key = " + std::to_wstring(objectKey) + L" " + DefinitionOfVariableName(variableName));
}

// Does not look for a value already stored for this pair; choosing between this and Update is up
// to the caller.
void ExtPropValueTable::Insert(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_ext_prop_value " << L"(epv_obj_key, epv_def_key, epv_value) "
      << L"VALUES " << L"(" << objectKey << L", " << definitionKey << L", '" << EscapeQuotes(value) << L"')"
      << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::CopyValues(std::int32_t sourceObjectKey, std::int32_t targetObjectKey) {
  std::wostringstream sql;
  // The target key is a constant in the select list, so each source row is added again with a new
  // holder and the same definition and value. The texts stay inside the database and need no
  // escaping here. A source without values adds nothing.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_ext_prop_value "
      << L"(epv_obj_key, epv_def_key, epv_value) SELECT  " << targetObjectKey << L", epv_def_key, epv_value FROM "
      << TableQualifier() << L"kv_ext_prop_value source " << L"WHERE source.epv_obj_key = " << sourceObjectKey
      << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::UpdateByVariableName(std::int32_t objectKey, const std::wstring& variableName,
                                             const std::wstring& value) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_ext_prop_value " << L"SET epv_value = '" << EscapeQuotes(value) << L"' "
      << L"WHERE epv_obj_key = " << objectKey << L" " << DefinitionOfVariableName(variableName)
      << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::Update(std::int32_t objectKey, std::int32_t definitionKey, const std::wstring& value) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_ext_prop_value SET " << L"    epv_value = '" << EscapeQuotes(value)
      << L"' " << L"WHERE epv_obj_key = " << objectKey << L" AND epv_def_key = " << definitionKey
      << StatementTerminator();
  Execute(sql.str());
}

// Needs the definition to be present still, since the name is resolved through kv_ext_prop_def.
// Once that row is deleted, only the methods that take keys alone reach the value.
void ExtPropValueTable::DeleteByVariableName(std::int32_t objectKey, const std::wstring& variableName) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_value\n"
      << L"WHERE epv_obj_key = " << objectKey << L" " << DefinitionOfVariableName(variableName)
      << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::Delete(std::int32_t objectKey, std::int32_t definitionKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_value\n"
      << L"WHERE epv_obj_key = " << objectKey << L" AND epv_def_key = " << definitionKey << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::DeleteByObjKey(std::int32_t objectKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_value\n"
      << L"WHERE epv_obj_key = " << objectKey << StatementTerminator();
  Execute(sql.str());
}

void ExtPropValueTable::DeleteByDefKeys(const std::set<std::wstring>& definitionKeys) {
  // The keys are written unquoted into the statement: only numbers may get there.
  for (const std::wstring& key : definitionKeys) {
    if (!IsDecimalInteger(key)) {
      throw std::invalid_argument("An extended property definition key must be a decimal integer: '" +
                                  Platform::ToUtf8(key) + "'");
    }
  }
  // The first key is the starting value and the rest are joined on after it, so no comma stands at
  // either end. The set sorts by text: 9 and 10 become 10,9.
  const std::wstring keys =
      definitionKeys.empty()
          ? std::wstring()
          : JoinWithSeparator(std::next(definitionKeys.begin()), definitionKeys.end(), *definitionKeys.begin(), L",");
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_value\n"
      << L"WHERE epv_def_key IN (" << keys << L")" << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
