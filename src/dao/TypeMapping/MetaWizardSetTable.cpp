/*
 * Builds the SQL text for the kv_meta_wizard_set table and hands it to the inherited query, change
 * and execute helpers. The reads share one SELECT head and add their own condition and terminator.
 * Values are written into the text itself, strings through QuoteSqlString and keys as plain
 * digits. An insert takes two steps that must stay in order: InsertSet writes the row with the
 * flavour's way of making the key, and a second statement then finds that key.
 */
#include "dao/TypeMapping/MetaWizardSetTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// The pointers go to this row's own members, so the bindings are good only while the row stays
// where it is.
ColumnBindings MetaWizardSetTableRow::GetColumnBindings() {
  return {{L"mws_wizard_set_key", &wizardSetKey, 1, 0},
          {L"mws_name", &name, 64, 0},
          {L"mws_description", &description, 4000, 0}};
}

// Ends in a line break and without a terminator, so that a WHERE clause can follow directly.
std::wstring MetaWizardSetTable::SelectFromTable() const {
  return L"SELECT " + SelectList<MetaWizardSetTableRow>() + L"\nFROM " + TableQualifier() + L"kv_meta_wizard_set\n";
}

std::shared_ptr<IRowSet<MetaWizardSetTableRow>> MetaWizardSetTable::GetAll() {
  return Query<MetaWizardSetTableRow>(SelectFromTable() + StatementTerminator());
}

std::shared_ptr<IRowSet<MetaWizardSetTableRow>> MetaWizardSetTable::GetByWizardSetKey(std::int32_t key) {
  return Query<MetaWizardSetTableRow>(SelectFromTable() + L"WHERE mws_wizard_set_key = " + std::to_wstring(key) +
                                      StatementTerminator());
}

// With excludeKey 7 the condition gains " AND mws_wizard_set_key <> 7", so a caller renaming set 7
// can ask whether another set has the name; -1 adds nothing.
std::shared_ptr<IRowSet<MetaWizardSetTableRow>> MetaWizardSetTable::GetByName(const std::wstring& name,
                                                                              std::int32_t excludeKey) {
  return Query<MetaWizardSetTableRow>(
      SelectFromTable() + L"WHERE UPPER(mws_name) = UPPER(" + QuoteSqlString(name) + L")" +
      (excludeKey == -1 ? L"" : L" AND mws_wizard_set_key <> " + std::to_wstring(excludeKey)) + StatementTerminator());
}

// Both columns are overwritten, so a caller changing one must pass the current value of the other.
bool MetaWizardSetTable::Update(std::int32_t key, const std::wstring& name, const std::wstring& description) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_wizard_set SET     mws_name = " +
                       QuoteSqlString(name) + L",     mws_description = " + QuoteSqlString(description) +
                       L" WHERE mws_wizard_set_key = " + std::to_wstring(key) + StatementTerminator());
}

bool MetaWizardSetTable::DeleteByWizardSetKey(std::int32_t key) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_wizard_set WHERE mws_wizard_set_key = " +
                       std::to_wstring(key) + StatementTerminator());
}

// Not limited to one row: sets whose names differ only in case all go together.
bool MetaWizardSetTable::DeleteByName(const std::wstring& name) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_wizard_set WHERE UPPER(mws_name) = UPPER(" +
                       QuoteSqlString(name) + L")" + StatementTerminator());
}

// The key goes in unquoted because it is an SQL expression for the database to evaluate; quoted,
// it would be plain text. The same test governs the column name and its value, so both lists have
// three entries with a key and two without.
void MetaWizardSetTable::InsertSet(std::wstring_view key, const std::wstring& name, const std::wstring& description) {
  const bool named = !key.empty();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_meta_wizard_set (" + (named ? L"mws_wizard_set_key, " : L"") +
          L"mws_name, mws_description) VALUES (" + (named ? std::wstring(key) + L", " : L"") + QuoteSqlString(name) +
          L", " + QuoteSqlString(description) + L")" + StatementTerminator());
}

std::int32_t MetaWizardSetTable::ReadBackByValues(const std::wstring& name, const std::wstring& description) {
  return ReadBackKey(L"SELECT mws_wizard_set_key FROM " + TableQualifier() +
                     L"kv_meta_wizard_set WHERE UPPER(mws_name) = UPPER(" + QuoteSqlString(name) +
                     L") AND UPPER(mws_description) = UPPER(" + QuoteSqlString(description) + L")" +
                     StatementTerminator());
}

// @@IDENTITY gives the last identity value made in the session, so the read must follow the insert
// on the same connection with no other identity insert between.
std::int32_t MetaWizardSetTableSqlServer::Insert(const std::wstring& name, const std::wstring& description) {
  InsertSet({}, name, description);
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t MetaWizardSetTableDb2::Insert(const std::wstring& name, const std::wstring& description) {
  InsertSet({}, name, description);
  return ReadBackByValues(name, description);
}

// The key column is named here, with NULL standing for a key the database is to generate.
std::int32_t MetaWizardSetTableTeradata::Insert(const std::wstring& name, const std::wstring& description) {
  InsertSet(L"NULL", name, description);
  return ReadBackByValues(name, description);
}

// The sequence advances inside the INSERT itself, so the number it gave is known here only after
// the read.
std::int32_t MetaWizardSetTableOracle::Insert(const std::wstring& name, const std::wstring& description) {
  InsertSet(L"kv_meta_wizard_set_seq.nextval", name, description);
  return ReadBackByValues(name, description);
}

}  // namespace Kelvarin::Dao
