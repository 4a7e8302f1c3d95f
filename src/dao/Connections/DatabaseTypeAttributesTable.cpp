/*
 * Builds and runs the SQL that stores, reads, changes and removes attribute values in
 * kv_database_type_attributes. Statements that address existing rows take their WHERE text from
 * two shared helpers, so reads, updates and deletes agree on which rows a key matches. Reads
 * return row sets, while updates and deletes pass on whether the database touched a row.
 */
#include "dao/Connections/DatabaseTypeAttributesTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// Both sides go through UPPER, so a row stored under 'Size' is also found by 'SIZE' or 'size'.
std::wstring KeyCondition(const std::wstring& key) { return L"UPPER(dta_key) = UPPER(" + QuoteSqlString(key) + L")"; }

// Extends the key condition rather than repeating it, so the case rule is the same for one row and
// for a whole key. For part 2 and database type 5 the text ends in AND dta_part_number = 2 AND
// dta_db_type = 5.
std::wstring RowCondition(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType) {
  return KeyCondition(key) + L" AND dta_part_number = " + std::to_wstring(partNumber) + L" AND dta_db_type = " +
         std::to_wstring(dbType);
}

}  // namespace

ColumnBindings DatabaseTypeAttributesTableRow::GetColumnBindings() {
  return {{L"dta_key", &key, 512, 0},
          {L"dta_part_number", &partNumber, 1, 0},
          {L"dta_db_type", &dbType, 1, 0},
          {L"dta_value", &value, 4000, 0}};
}

// The key is stored in the case given, since only the lookups fold it. No lookup comes first, so
// handling a duplicate is left to the database.
void DatabaseTypeAttributesTable::Insert(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
                                         const std::wstring& value) {
  Execute(L"INSERT INTO " + TableQualifier() +
          L"kv_database_type_attributes (dta_key, dta_part_number, dta_db_type, dta_value) VALUES (" +
          QuoteSqlString(key) + L", " + std::to_wstring(partNumber) + L", " + std::to_wstring(dbType) + L", " +
          QuoteSqlString(value) + L")" + StatementTerminator());
}

std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> DatabaseTypeAttributesTable::GetByKey(
    const std::wstring& key) {
  return Query<DatabaseTypeAttributesTableRow>(L"SELECT " + SelectList<DatabaseTypeAttributesTableRow>() + L"\nFROM " +
                                               TableQualifier() + L"kv_database_type_attributes\nWHERE " +
                                               KeyCondition(key) + StatementTerminator());
}

std::shared_ptr<IRowSet<DatabaseTypeAttributesTableRow>> DatabaseTypeAttributesTable::GetByKeyPartAndDbType(
    const std::wstring& key, std::int32_t partNumber, std::int32_t dbType) {
  return Query<DatabaseTypeAttributesTableRow>(L"SELECT " + SelectList<DatabaseTypeAttributesTableRow>() + L"\nFROM " +
                                               TableQualifier() + L"kv_database_type_attributes\nWHERE " +
                                               RowCondition(key, partNumber, dbType) + StatementTerminator());
}

bool DatabaseTypeAttributesTable::Update(const std::wstring& key, std::int32_t partNumber, std::int32_t dbType,
                                         const std::wstring& value) {
  // Only dta_value changes; the key, part number and database type serve to find the row and keep
  // their stored form, including the key's case.
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_database_type_attributes SET     dta_value = " +
                       QuoteSqlString(value) + L" WHERE " + RowCondition(key, partNumber, dbType) +
                       StatementTerminator());
}

bool DatabaseTypeAttributesTable::DeleteByKey(const std::wstring& key) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_database_type_attributes WHERE " + KeyCondition(key) +
                       StatementTerminator());
}

bool DatabaseTypeAttributesTable::DeleteByKeyPartAndDbType(const std::wstring& key, std::int32_t partNumber,
                                                           std::int32_t dbType) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_database_type_attributes WHERE " +
                       RowCondition(key, partNumber, dbType) + StatementTerminator());
}

}  // namespace Kelvarin::Dao
