/*
 * Builds each statement on dw_parameter as text and hands it to the inherited Execute or Query.
 * The reads take their column list from the row type, and the writes pass names, values and
 * comments through QuoteSqlString before joining them in. The calls that pick out a parameter by
 * name share one condition, so they match it in the same way.
 */
#include "dao/Settings/DwParameterTable.h"

#include "dao/SqlText.h"
#include "metacom/RepositoryParameters.h"

namespace Kelvarin::Dao {

ColumnBindings DwParameterTableRow::GetColumnBindings() {
  return {{L"dw_parameter_name", &name, kParameterNameLength, 0},
          {L"dw_parameter_value", &value, kParameterValueLength, 0},
          {L"dw_parameter_comments", &comments, 256, 0},
          {L"dw_parameter_type", &type, 1, 0}};
}

// Ends the statement as well as filtering it, so callers must append it last. With UPPER on both
// sides the database folds the case: a search for "Abc" finds a row stored as "ABC".
std::wstring DwParameterTable::NameCondition(const std::wstring& name) const {
  return L"WHERE UPPER(dw_parameter_name) = UPPER(" + QuoteSqlString(name) + L")" + StatementTerminator();
}

void DwParameterTable::Insert(const std::wstring& name, const std::optional<std::wstring>& value,
                              const std::optional<std::wstring>& comments) {
  std::wstring columns = L"dw_parameter_name";
  std::wstring values = QuoteSqlString(name);
  // One test adds both the column and its value, which keeps the two lists aligned; a column left
  // out takes the table's default.
  if (value.has_value()) {
    columns += L", dw_parameter_value";
    values += L", " + QuoteSqlString(*value);
  }
  if (comments.has_value()) {
    columns += L", dw_parameter_comments";
    values += L", " + QuoteSqlString(*comments);
  }
  Execute(L"INSERT INTO " + TableQualifier() + L"dw_parameter\n(" + columns + L")\nVALUES\n(" + values + L")" +
          StatementTerminator());
}

std::shared_ptr<IRowSet<DwParameterTableRow>> DwParameterTable::GetAll() {
  return Query<DwParameterTableRow>(L"SELECT " + SelectList<DwParameterTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"dw_parameter\nORDER BY dw_parameter_name" + StatementTerminator());
}

std::shared_ptr<IRowSet<DwParameterTableRow>> DwParameterTable::GetByName(const std::wstring& name) {
  return Query<DwParameterTableRow>(L"SELECT " + SelectList<DwParameterTableRow>() + L"\nFROM " + TableQualifier() +
                                    L"dw_parameter\n" + NameCondition(name));
}

void DwParameterTable::Update(const std::wstring& name, const std::optional<std::wstring>& value,
                              const std::optional<std::wstring>& comments) {
  if (!value.has_value() && !comments.has_value()) return;
  std::wstring set;
  if (value.has_value()) set = L"dw_parameter_value = " + QuoteSqlString(*value);
  if (comments.has_value()) {
    // Here set holds assignment text, so it is non-empty even when the given value is an empty
    // string; the comma appears only when both parts are present.
    if (!set.empty()) set += L", ";
    set += L"dw_parameter_comments = " + QuoteSqlString(*comments);
  }
  Execute(L"UPDATE " + TableQualifier() + L"dw_parameter SET\n" + set + L"\n" + NameCondition(name));
}

// The match ignores case but newName is stored as spelt, so a rename can change the case alone.
void DwParameterTable::Rename(const std::wstring& name, const std::wstring& newName) {
  Execute(L"UPDATE " + TableQualifier() + L"dw_parameter SET     dw_parameter_name = " + QuoteSqlString(newName) +
          L" " + NameCondition(name));
}

void DwParameterTable::Delete(const std::wstring& name) {
  Execute(L"DELETE FROM " + TableQualifier() + L"dw_parameter " + NameCondition(name));
}

}  // namespace Kelvarin::Dao
