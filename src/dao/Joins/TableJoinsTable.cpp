/*
 * Reads, repairs and deletes the records in kv_table_joins, each of which links a parent object
 * and column to a child object and column. The getters differ only in their WHERE clause and share
 * Select for the rest of the statement. UpdateByJoinKey can replace any of the four parent and
 * child keys, for instance in rows that GetWithZeroObjKey has found. Nothing is cached, so rows
 * read before an update or delete don't reflect it.
 */
#include "dao/Joins/TableJoinsTable.h"

#include <sstream>
#include <utility>

namespace Kelvarin::Dao {

// The entries point at the fields of this row object and are valid only as long as it is.
ColumnBindings TableJoinsTableRow::GetColumnBindings() {
  return {{L"tj_join_key", &tj_join_key, 1, 0},
          {L"tj_parent_obj_key", &tj_parent_obj_key, 1, 0},
          {L"tj_parent_obj_type", &tj_parent_obj_type, 1, 0},
          {L"tj_parent_col_key", &tj_parent_col_key, 1, 0},
          {L"tj_child_obj_key", &tj_child_obj_key, 1, 0},
          {L"tj_child_obj_type", &tj_child_obj_type, 1, 0},
          {L"tj_child_col_key", &tj_child_col_key, 1, 0},
          {L"tj_join_type", &tj_join_type, 1, 0},
          {L"tj_part", &tj_part, 1, 0},
          {L"tj_max_part", &tj_max_part, 1, 0},
          {L"tj_priority", &tj_priority, 1, 0},
          {L"tj_parent_table", &tj_parent_table, 64, 0},
          {L"tj_parent_column", &tj_parent_column, 64, 0},
          {L"tj_child_table", &tj_child_table, 64, 0},
          {L"tj_child_column", &tj_child_column, 64, 0},
          {L"tj_options", &tj_options, 64, 0}};
}

// Expects the condition with its WHERE keyword and adds nothing but the terminator after it. No
// getter here passes an ORDER BY, so the order of the rows is up to the database.
std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::Select(const std::wstring& condition) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<TableJoinsTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_table_joins\n"
      << condition << StatementTerminator();
  return Query<TableJoinsTableRow>(sql.str());
}

std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetByJoinKey(std::int32_t joinKey) {
  return Select(L"WHERE tj_join_key = " + std::to_wstring(joinKey));
}

// Compares the key alone, without tj_parent_obj_type, whereas DeleteByObjKeyAndType checks both.
// Rows whose parent has the same key but another type are therefore returned too.
std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetByParentObjKey(std::int32_t objKey) {
  return Select(L"WHERE tj_parent_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetByParentColKey(std::int32_t colKey) {
  return Select(L"WHERE tj_parent_col_key = " + std::to_wstring(colKey));
}

std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetByChildObjKey(std::int32_t objKey) {
  return Select(L"WHERE tj_child_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetByChildColKey(std::int32_t colKey) {
  return Select(L"WHERE tj_child_col_key = " + std::to_wstring(colKey));
}

// One zero side is enough, and a row with zero on both sides is returned once. A NULL key isn't
// equal to 0, so it doesn't match by itself.
std::shared_ptr<IRowSet<TableJoinsTableRow>> TableJoinsTable::GetWithZeroObjKey() {
  return Select(L"WHERE tj_parent_obj_key = 0 OR tj_child_obj_key = 0");
}

// True only for a count that was read and is 0. If no count comes back the answer is false, so
// false alone doesn't prove that the table has rows.
bool TableJoinsTable::IsTableEmpty() {
  const std::optional<std::int32_t> count =
      QueryInteger(L"SELECT COUNT(1)\nFROM " + TableQualifier() + L"kv_table_joins" + StatementTerminator());
  return count.has_value() && *count == 0;
}

// Changes only the keys that are given: an empty optional leaves its column as it is, while 0 is a
// value and gets written. The update applies to every row with this join key.
void TableJoinsTable::UpdateByJoinKey(std::int32_t joinKey, const std::optional<std::int32_t>& parentObjKey,
                                      const std::optional<std::int32_t>& childObjKey,
                                      const std::optional<std::int32_t>& parentColKey,
                                      const std::optional<std::int32_t>& childColKey) {
  // Holds pointers to the parameters, so that the loop can treat the four alike without copying
  // them. Each text must stay paired with its own parameter.
  const std::pair<const wchar_t*, const std::optional<std::int32_t>*> assignments[] = {
      {L"tj_parent_obj_key = ", &parentObjKey},
      {L"tj_child_obj_key = ", &childObjKey},
      {L"tj_parent_col_key = ", &parentColKey},
      {L"tj_child_col_key = ", &childColKey}};
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_table_joins\n";
  // The first key written gets "SET " in front and each later one ", ", whichever keys are
  // skipped. With parentObjKey 5 and childColKey 9 the result is "SET tj_parent_obj_key = 5"
  // followed by ", tj_child_col_key = 9".
  const wchar_t* separator = L"SET ";
  for (const auto& [assignment, value] : assignments) {
    if (!value->has_value()) continue;
    // The first star follows the pointer, the second reads the optional, which the check above has
    // shown to hold a value.
    sql << separator << assignment << **value << L"\n";
    separator = L", ";
  }
  sql << L"WHERE tj_join_key = " << joinKey << StatementTerminator();
  Execute(sql.str());
}

// Key and type have to match on the same side. For key 7 and type 2, a row with parent 7 of type 2
// goes, whatever its child is, but one with parent 7 of type 3 stays unless its child is 7 of type
// 2.
void TableJoinsTable::DeleteByObjKeyAndType(std::int32_t objKey, std::int32_t objType) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_joins " << L"WHERE (tj_parent_obj_key = " << objKey
      << L" AND tj_parent_obj_type = " << objType << L") " << L"OR (tj_child_obj_key = " << objKey
      << L" AND tj_child_obj_type = " << objType << L")" << StatementTerminator();
  Execute(sql.str());
}

}  // namespace Kelvarin::Dao
