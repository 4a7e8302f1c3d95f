/*
 * Reads hierarchy headers. The lookups only build a WHERE condition and hand it to Select, which
 * adds the column list, the table and the terminator; the highest key is fetched by a separate
 * scalar query.
 */
#include "dao/Hierarchies/HieHeaderTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings HieHeaderTableRow::GetColumnBindings() {
  return {{L"hh_hie_key", &hh_hie_key, 1, 0},
          {L"hh_obj_key", &hh_obj_key, 1, 0},
          {L"hh_name", &hh_name, 64, 0},
          {L"hh_description", &hh_description, 4000, 0},
          {L"hh_maintained_ind", &hh_maintained_ind, 1, 0},
          {L"hh_table_schema", &hh_table_schema, 64, 0},
          {L"hh_table_name", &hh_table_name, 64, 0}};
}

// The condition must begin with WHERE and must not carry a terminator, since that is appended
// here. No order is requested, so callers can't rely on the order of the rows.
std::shared_ptr<IRowSet<HieHeaderTableRow>> HieHeaderTable::Select(const std::wstring& condition) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<HieHeaderTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_hie_header\n"
      << condition << StatementTerminator();
  return Query<HieHeaderTableRow>(sql.str());
}

std::shared_ptr<IRowSet<HieHeaderTableRow>> HieHeaderTable::GetByHieKey(std::int32_t hieKey) {
  return Select(L"WHERE hh_hie_key = " + std::to_wstring(hieKey));
}

std::shared_ptr<IRowSet<HieHeaderTableRow>> HieHeaderTable::GetByObjKey(std::int32_t objKey) {
  return Select(L"WHERE hh_obj_key = " + std::to_wstring(objKey));
}

std::shared_ptr<IRowSet<HieHeaderTableRow>> HieHeaderTable::GetByName(const std::wstring& name) {
  // Both sides go through UPPER, so the database does the case folding. The surrounding quotes are
  // written here, so the name has to pass through EscapeQuotes or a quote in it would end the
  // literal early.
  return Select(L"WHERE UPPER(hh_name) = UPPER('" + EscapeQuotes(name) + L"')");
}

std::shared_ptr<IRowSet<HieHeaderTableRow>> HieHeaderTable::GetByObjNameAndName(const std::wstring& objName,
                                                                                const std::wstring& name) {
  std::wostringstream condition;
  // The subquery is compared with "=" and so may give one key at most. If no object has the name
  // it yields NULL, which equals nothing, and the row set is empty.
  condition << L"WHERE UPPER(hh_name) = UPPER('" << EscapeQuotes(name) << L"')\n"
            << L"AND hh_obj_key = (\n"
            << L"    SELECT oo_obj_key\n"
            << L"    FROM " << TableQualifier() << L"kv_obj_object\n"
            << L"    WHERE UPPER(oo_name) = UPPER('" << EscapeQuotes(objName) << L"')\n"
            << L")";
  return Select(condition.str());
}

std::int32_t HieHeaderTable::GetMaxHieKey() {
  return QueryInteger(L"Select MAX(hh_hie_key) FROM " + TableQualifier() + L"kv_hie_header" + StatementTerminator())
      .value_or(0);
}

}  // namespace Kelvarin::Dao
