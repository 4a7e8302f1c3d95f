/*
 * Stores, reads and clears the list of disabled load-type mappings in kv_table_attributes. Insert
 * lets the flavour's InsertText build the complete text and then runs it once; the four flavours
 * share the column list and the value text and differ only in how they put several rows into one
 * request. Reading and deleting use the same condition, type 'Y' with a negative owner key, so the
 * rows of real owners in this table stay untouched.
 */
#include "dao/StageTables/DisabledLoadTypeMappingsTable.h"

#include <sstream>
#include <stdexcept>

namespace Kelvarin::Dao {

ColumnBindings DisabledLoadTypeMappingsTableRow::GetColumnBindings() {
  return {{L"ta_val_1", &ta_val_1, 1, 0},
          {L"ta_val_2", &ta_val_2, 1, 0},
          {L"ta_val_3", &ta_val_3, 1, 0},
          {L"ta_val_4", &ta_val_4, 1, 0}};
}

// Without an ORDER BY the rows may come in any order; the owner key that records the list position
// is not selected.
std::shared_ptr<IRowSet<DisabledLoadTypeMappingsTableRow>> DisabledLoadTypeMappingsTable::GetAll() {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<DisabledLoadTypeMappingsTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_table_attributes \n"
      << L"WHERE ta_type = 'Y' AND ta_obj_key < 0" << StatementTerminator();
  return Query<DisabledLoadTypeMappingsTableRow>(sql.str());
}

void DisabledLoadTypeMappingsTable::Insert(const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) {
  // The flavours rely on this check: without a mapping, their texts would be incomplete
  // statements.
  if (mappings.empty()) return;
  // Every value is read while the text is built, so a NULL one stops the call before it runs.
  const std::wstring sql = InsertText(mappings);
  if (!ExecuteChange(sql)) throw std::runtime_error("Can't add disabled load type mappings");
}

void DisabledLoadTypeMappingsTable::DeleteAll() {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_attributes\n"
      << L"WHERE ta_type = 'Y' AND ta_obj_key < 0" << StatementTerminator();
  Execute(sql.str());
}

std::wstring DisabledLoadTypeMappingsTable::KeyAndValues(std::size_t i,
                                                         const DisabledLoadTypeMappingsTableRow& mapping) {
  std::wostringstream text;
  // The cast comes before the minus sign because size_t is unsigned and would wrap around to a
  // huge positive number. Counting starts at 1, since a key of 0 would fall outside the
  // "ta_obj_key < 0" condition of GetAll and DeleteAll.
  text << -static_cast<std::int64_t>(i) << L", " << mapping.ta_val_1.Value() << L", " << mapping.ta_val_2.Value()
       << L", " << mapping.ta_val_3.Value() << L", " << mapping.ta_val_4.Value();
  return text.str();
}

std::wstring DisabledLoadTypeMappingsTable::TableAndColumns() const {
  return TableQualifier() + L"kv_table_attributes " + L"(ta_type, ta_obj_key, " +
         SelectList<DisabledLoadTypeMappingsTableRow>() + L")\n";
}

std::wstring DisabledLoadTypeMappingsTableSqlServer::InsertText(
    const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const {
  std::wostringstream sql;
  // One VALUES list with a parenthesised row for each mapping; two mappings give ('Y', -1, ...)
  // and ('Y', -2, ...), parted by a comma.
  sql << L"INSERT INTO " << TableAndColumns() << L"VALUES ";
  for (std::size_t i = 1; i <= mappings.size(); ++i) {
    if (i > 1) sql << L",\n\t";
    sql << L"('Y', " << KeyAndValues(i, mappings[i - 1]) << L")";
  }
  sql << StatementTerminator();
  return sql.str();
}

std::wstring DisabledLoadTypeMappingsTableDb2::InsertText(
    const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableAndColumns();
  for (std::size_t i = 1; i <= mappings.size(); ++i) {
    if (i > 1) sql << L" UNION ALL\n";
    // Each mapping becomes a SELECT of constants from Db2's one-row table, and UNION ALL joins
    // them into the source of a single INSERT.
    sql << L"SELECT 'Y', " << KeyAndValues(i, mappings[i - 1]) << L" FROM SYSIBM.SYSDUMMY1";
  }
  sql << StatementTerminator();
  return sql.str();
}

std::wstring DisabledLoadTypeMappingsTableTeradata::InsertText(
    const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const {
  std::wostringstream sql;
  for (std::size_t i = 1; i <= mappings.size(); ++i) {
    // The terminator belongs inside the loop here, as each mapping is a complete INSERT of its
    // own.
    sql << L"INSERT INTO " << TableAndColumns() << L"VALUES ('Y', " << KeyAndValues(i, mappings[i - 1]) << L")\n"
        << StatementTerminator();
  }
  return sql.str();
}

std::wstring DisabledLoadTypeMappingsTableOracle::InsertText(
    const std::vector<DisabledLoadTypeMappingsTableRow>& mappings) const {
  std::wostringstream sql;
  sql << L"INSERT ALL\n";
  for (std::size_t i = 1; i <= mappings.size(); ++i) {
    sql << L"INTO " << TableAndColumns() << L"VALUES ('Y', " << KeyAndValues(i, mappings[i - 1]) << L")\n";
  }
  // Oracle's INSERT ALL needs a query at its end and runs the INTO clauses once for each row of
  // it; DUAL has one row, so each mapping is stored once.
  sql << L"SELECT 1 FROM DUAL" << StatementTerminator();
  return sql.str();
}

}  // namespace Kelvarin::Dao
