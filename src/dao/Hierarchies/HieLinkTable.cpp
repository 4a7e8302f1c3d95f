/*
 * Reads the column links of hierarchies; each lookup supplies a condition on one key, and Select
 * completes and runs the statement.
 */
#include "dao/Hierarchies/HieLinkTable.h"

#include <sstream>

namespace Kelvarin::Dao {

ColumnBindings HieLinkTableRow::GetColumnBindings() {
  return {{L"hl_hie_key", &hl_hie_key, 1, 0},
          {L"hl_obj_key", &hl_obj_key, 1, 0},
          {L"hl_child_col_key", &hl_child_col_key, 1, 0},
          {L"hl_parent_col_key", &hl_parent_col_key, 1, 0}};
}

// The condition is placed right after the table name and so has to bring its own WHERE. Links come
// in no defined order, because the statement has no ORDER BY.
std::shared_ptr<IRowSet<HieLinkTableRow>> HieLinkTable::Select(const std::wstring& condition) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<HieLinkTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_hie_link\n"
      << condition << StatementTerminator();
  return Query<HieLinkTableRow>(sql.str());
}

std::shared_ptr<IRowSet<HieLinkTableRow>> HieLinkTable::GetByHieKey(std::int32_t hieKey) {
  return Select(L"WHERE hl_hie_key = " + std::to_wstring(hieKey));
}

std::shared_ptr<IRowSet<HieLinkTableRow>> HieLinkTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE hl_obj_key = " + std::to_wstring(objKey));
}

}  // namespace Kelvarin::Dao
