/*
 * Turns the runner's settings row into SELECT, DELETE and INSERT statements and back. The column
 * map from GetColumnBindings supplies both the select list and the insert's column list, while
 * ToSqlValueList writes the matching literals by hand, so the two must keep the same order.
 * Replace decides between clearing and storing, and hands Insert a statement that is already
 * finished.
 */
#include "dao/StageTables/ScriptProcRunnerTable.h"

#include <sstream>
#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Values and texts need separate loops because all values come first: entries[2] is bound as
// ta_val_3 in third place and as ta_text_3 in fifteenth. The bindings point into this row, so it
// must outlive them and stay where it is.
ColumnBindings ScriptProcRunnerTableRow::GetColumnBindings() {
  ColumnBindings bindings;
  for (std::size_t n = 1; n <= entries.size(); ++n) {
    bindings.push_back({L"ta_val_" + std::to_wstring(n), &entries[n - 1].value, 1, 0});
  }
  for (std::size_t n = 1; n <= entries.size(); ++n) {
    bindings.push_back({L"ta_text_" + std::to_wstring(n), &entries[n - 1].text, 64, 0});
  }
  return bindings;
}

bool ScriptProcRunnerTableRow::HasNoCompleteEntry() const {
  for (const Entry& entry : entries) {
    if (entry.text.IsNull()) continue;
    // Value() refuses an indicator that is neither NULL nor that of an integer.
    if (!entry.value.IsNull()) {
      // The result is dropped; the call is made for its check, so an invalid holder throws here.
      entry.value.Value();
      return false;
    }
  }
  return true;
}

std::wstring ScriptProcRunnerTableRow::ToSqlValueList() const {
  std::wostringstream list;
  const wchar_t* separator = L"";
  for (const Entry& entry : entries) {
    list << separator;
    if (entry.value.IsNull()) {
      list << L"NULL";
    } else {
      list << entry.value.Value();
    }
    // Keeps its ", " after this loop, so the first text is also separated from the last value.
    separator = L", ";
  }
  for (const Entry& entry : entries) {
    list << separator << (entry.text.IsNull() ? std::wstring(L"NULL") : QuoteSqlString(Rdbms::ToWString(entry.text)));
  }
  return list.str();
}

ScriptProcRunnerTableRow ScriptProcRunnerTable::Get() {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ScriptProcRunnerTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_table_attributes \n"
      << L"WHERE ta_type = 'R' AND ta_obj_key = 0" << StatementTerminator();
  auto rows = Query<ScriptProcRunnerTableRow>(sql.str());
  if (rows->IsEmpty()) return {};
  // Further rows are dropped without complaint: the first one counts.
  return rows->Current();
}

void ScriptProcRunnerTable::Replace(const ScriptProcRunnerTableRow& settings) {
  // One complete entry is enough to store the whole row, incomplete entries included. A row with
  // twelve values and no text has none, so it only deletes.
  const bool clears = settings.HasNoCompleteEntry();
  const std::wstring insert = clears ? std::wstring() : InsertText(settings);
  Delete();
  if (!clears) Insert(insert);
}

void ScriptProcRunnerTable::Delete() {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_attributes \n"
      << L"WHERE ta_type = 'R' AND ta_obj_key = 0" << StatementTerminator();
  Execute(sql.str());
}

void ScriptProcRunnerTable::Insert(const std::wstring& sql) {
  if (!ExecuteChange(sql)) throw std::runtime_error("Can't add script or procedure runner row");
}

std::wstring ScriptProcRunnerTable::InsertText(const ScriptProcRunnerTableRow& settings) const {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_table_attributes " << L"(ta_obj_key, ta_type, "
      << SelectList<ScriptProcRunnerTableRow>() << L")\n"
      << L"VALUES (0, 'R', " << settings.ToSqlValueList() << L")" << StatementTerminator();
  return sql.str();
}

}  // namespace Kelvarin::Dao
