/*
 * Reads and changes the rows of kv_meta_names. The reads share Select, which puts a condition
 * behind one fixed SELECT, while each change builds its own statement. Searches by item or name go
 * through UpperEquals, which keeps the case rule in one place; stored values keep the case they
 * were given. Rows are addressed by item or name rather than by a key of their own, so one call
 * can touch several rows.
 */
#include "dao/MetaTables/MetaNamesTable.h"

#include "dao/ColumnLiterals.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// The value is quoted but the column goes in as it is, so it must be a column name fixed in the
// code. For mn_name the result is UPPER(mn_name) = UPPER(...) with the quoted value inside.
std::wstring UpperEquals(const wchar_t* column, const std::wstring& value) {
  return std::wstring(L"UPPER(") + column + L") = UPPER(" + QuoteSqlString(value) + L")";
}

}  // namespace

// The default indicator is text too, bound at width 1. The entries point into this row, which must
// outlive their use.
ColumnBindings MetaNamesTableRow::GetColumnBindings() {
  return {{L"mn_object", &mn_object, 64, 0},
          {L"mn_default", &mn_default, 1, 0},
          {L"mn_prefix", &mn_prefix, 64, 0},
          {L"mn_postfix", &mn_postfix, 64, 0},
          {L"mn_name", &mn_name, 256, 0}};
}

// No search for an existing row comes first; whether a second row for the same item is accepted is
// up to the table.
void MetaNamesTable::Insert(const std::wstring& item, const std::wstring& defaultIndicator, const std::wstring& prefix,
                            const std::wstring& postfix, const std::wstring& name) {
  Execute(L"INSERT INTO " + TableQualifier() +
          L"kv_meta_names (mn_object, mn_default, mn_prefix, mn_postfix, mn_name) VALUES (" + QuoteSqlString(item) +
          L", " + QuoteSqlString(defaultIndicator) + L", " + QuoteSqlString(prefix) + L", " + QuoteSqlString(postfix) +
          L", " + QuoteSqlString(name) + L")" + StatementTerminator());
}

// `condition` is either empty or a full clause with its own WHERE. It must not end the statement,
// as the terminator is added after it.
std::shared_ptr<IRowSet<MetaNamesTableRow>> MetaNamesTable::Select(const std::wstring& condition) {
  return Query<MetaNamesTableRow>(L"SELECT " + SelectList<MetaNamesTableRow>() + L"\nFROM " + TableQualifier() +
                                  L"kv_meta_names\n" + condition + StatementTerminator());
}

std::shared_ptr<IRowSet<MetaNamesTableRow>> MetaNamesTable::GetAll() { return Select({}); }

std::shared_ptr<IRowSet<MetaNamesTableRow>> MetaNamesTable::GetByObject(const std::wstring& item) {
  return Select(L"WHERE " + UpperEquals(L"mn_object", item));
}

std::shared_ptr<IRowSet<MetaNamesTableRow>> MetaNamesTable::GetByName(const std::wstring& name) {
  return Select(L"WHERE " + UpperEquals(L"mn_name", name));
}

// `name` only selects the rows; every row that matches receives the same item, indicator, prefix
// and postfix.
bool MetaNamesTable::UpdateByName(const std::wstring& name, const std::wstring& item,
                                  const std::wstring& defaultIndicator, const std::wstring& prefix,
                                  const std::wstring& postfix) {
  const ColumnLiterals assignments = {
      {L"mn_object", QuoteSqlString(item)},
      {L"mn_default", QuoteSqlString(defaultIndicator)},
      {L"mn_prefix", QuoteSqlString(prefix)},
      {L"mn_postfix", QuoteSqlString(postfix)}};
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_names SET " + AssignmentList(assignments) +
                       L" WHERE " + UpperEquals(L"mn_name", name) + StatementTerminator());
}

// mn_object is not assigned, so the stored spelling of the item stays even where `item` differs
// from it in case.
bool MetaNamesTable::UpdateByObject(const std::wstring& item, const std::wstring& name, const std::wstring& prefix,
                                    const std::wstring& postfix) {
  const ColumnLiterals assignments = {{L"mn_name", QuoteSqlString(name)},
                                      {L"mn_prefix", QuoteSqlString(prefix)},
                                      {L"mn_postfix", QuoteSqlString(postfix)}};
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_names SET " + AssignmentList(assignments) +
                       L" WHERE " + UpperEquals(L"mn_object", item) + StatementTerminator());
}

// Unlike UpdateByObject, this leaves the prefix and postfix as they are.
bool MetaNamesTable::SetNameByObject(const std::wstring& item, const std::wstring& name) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_names SET mn_name = " + QuoteSqlString(name) +
                       L" WHERE " + UpperEquals(L"mn_object", item) + StatementTerminator());
}

bool MetaNamesTable::DeleteByName(const std::wstring& name) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_names WHERE " + UpperEquals(L"mn_name", name) +
                       StatementTerminator());
}

}  // namespace Kelvarin::Dao
