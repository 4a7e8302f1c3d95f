/*
 * Both lookups pass a WHERE clause to Select, which puts the column list, the table and the
 * terminator around it, so they differ only in the key column they test.
 */
#include "dao/StageTables/ViewReplTable.h"

namespace Kelvarin::Dao {

// The 17 bindings hold addresses of this row's members, so they are usable only while the row
// stays where it is. The third number is the width of a text in characters; integers and
// timestamps have 1.
ColumnBindings ViewReplTableRow::GetColumnBindings() {
  return {{L"vr_obj_key", &vr_obj_key, 1, 0},
          {L"vr_repl_key", &vr_repl_key, 1, 0},
          {L"vr_view_name", &vr_view_name, 256, 0},
          {L"vr_target_key", &vr_target_key, 1, 0},
          {L"vr_schema", &vr_schema, 64, 0},
          {L"vr_database", &vr_database, 64, 0},
          {L"vr_description", &vr_description, 4000, 0},
          {L"vr_active", &vr_active, 1, 0},
          {L"vr_order", &vr_order, 1, 0},
          {L"vr_created", &vr_created, 1, 0},
          {L"vr_updated", &vr_updated, 1, 0},
          {L"vr_dbcreated_dt", &vr_dbcreated_dt, 1, 0},
          {L"vr_dbmodified_dt", &vr_dbmodified_dt, 1, 0},
          {L"vr_view_where", &vr_view_where, 4000, 0},
          {L"vr_type_ind", &vr_type_ind, 1, 0},
          {L"vr_attributes", &vr_attributes, 4000, 0},
          {L"vr_lock_mode", &vr_lock_mode, 24, 0}};
}

std::shared_ptr<IRowSet<ViewReplTableRow>> ViewReplTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE vr_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<ViewReplTableRow>> ViewReplTable::GetByReplKey(std::int32_t replKey) {
  return Select(L"WHERE vr_repl_key = " + std::to_wstring(replKey));
}

// The condition is a whole WHERE clause without a terminator, such as WHERE vr_repl_key = 42.
// Without an ORDER BY the database decides the order of several rows.
std::shared_ptr<IRowSet<ViewReplTableRow>> ViewReplTable::Select(const std::wstring& condition) {
  return Query<ViewReplTableRow>(L"SELECT " + SelectList<ViewReplTableRow>() + L"\n" + L"FROM " + TableQualifier() +
                                 L"kv_view_repl\n" + condition + StatementTerminator());
}

}  // namespace Kelvarin::Dao
