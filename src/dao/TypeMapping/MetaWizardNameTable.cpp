/*
 * Reads, changes and adds the naming rules in kv_meta_wizard_name. The lookups and deletions each
 * build a condition and hand it to one shared select or delete. Inserting is split: InsertRule
 * writes the row for all database flavours, and each flavour states how the key is produced and
 * how it is read back afterwards.
 */
#include "dao/TypeMapping/MetaWizardNameTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Each entry ties a column to the address of a field in this row, so the row must stay in place
// while the bindings are used.
ColumnBindings MetaWizardNameTableRow::GetColumnBindings() {
  return {{L"mwn_wizard_set_key", &wizardSetKey, 1, 0},
          {L"mwn_wizard_key", &wizardKey, 1, 0},
          {L"mwn_name_in", &nameIn, 64, 0},
          {L"mwn_order", &order, 1, 0},
          {L"mwn_active_flag", &activeFlag, 1, 0},
          {L"mwn_name_out", &nameOut, 64, 0},
          {L"mwn_display_name_out", &displayNameOut, 256, 0},
          {L"mwn_attributes", &attributes, 4000, 0}};
}

// The condition is placed in the statement as it stands, so callers must quote their text values
// first. There is no ORDER BY: rows come in no promised order, and a caller that needs them by
// mwn_order has to sort them.
std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::Select(const std::wstring& where) {
  return Query<MetaWizardNameTableRow>(L"SELECT " + SelectList<MetaWizardNameTableRow>() + L"\nFROM " +
                                       TableQualifier() + L"kv_meta_wizard_name\nWHERE " + where +
                                       StatementTerminator());
}

// An empty condition would leave a dangling WHERE, so this cannot be used to clear the whole
// table.
bool MetaWizardNameTable::Delete(const std::wstring& where) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_wizard_name WHERE " + where +
                       StatementTerminator());
}

std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::GetByWizardSetKey(std::int32_t setKey) {
  return Select(L"mwn_wizard_set_key = " + std::to_wstring(setKey));
}

std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::GetByWizardKey(std::int32_t wizardKey) {
  return Select(L"mwn_wizard_key = " + std::to_wstring(wizardKey));
}

// Both sides are put in upper case, so "cust_id" also finds "CUST_ID". The search is not limited
// to one wizard set and can return rules from several.
std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::GetByNameIn(const std::wstring& nameIn) {
  return Select(L"UPPER(mwn_name_in) = UPPER(" + QuoteSqlString(nameIn) + L")");
}

std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::GetByNameOut(const std::wstring& nameOut) {
  return Select(L"UPPER(mwn_name_out) = UPPER(" + QuoteSqlString(nameOut) + L")");
}

std::shared_ptr<IRowSet<MetaWizardNameTableRow>> MetaWizardNameTable::GetByDisplayNameOut(
    const std::wstring& displayNameOut) {
  return Select(L"UPPER(mwn_display_name_out) = UPPER(" + QuoteSqlString(displayNameOut) + L")");
}

// Overwrites each column but the key, so the caller must pass the current value for whatever
// should stay. The key only selects the row; a different setKey moves the rule to that set.
bool MetaWizardNameTable::Update(std::int32_t wizardKey, std::int32_t setKey, const std::wstring& nameIn,
                                 std::int32_t order, const std::wstring& activeFlag, const std::wstring& nameOut,
                                 const std::wstring& displayNameOut, const std::wstring& attributes) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_meta_wizard_name SET     mwn_wizard_set_key = " << setKey
      << L",     mwn_name_in = " << QuoteSqlString(nameIn) << L",     mwn_order = " << order
      << L",     mwn_active_flag = " << QuoteSqlString(activeFlag) << L",     mwn_name_out = "
      << QuoteSqlString(nameOut) << L",     mwn_display_name_out = " << QuoteSqlString(displayNameOut)
      << L",     mwn_attributes = " << QuoteSqlString(attributes) << L" WHERE mwn_wizard_key = " << wizardKey
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Removes all the rules of a set with one statement.
bool MetaWizardNameTable::DeleteByWizardSetKey(std::int32_t setKey) {
  return Delete(L"mwn_wizard_set_key = " + std::to_wstring(setKey));
}

bool MetaWizardNameTable::DeleteByWizardKey(std::int32_t wizardKey) {
  return Delete(L"mwn_wizard_key = " + std::to_wstring(wizardKey));
}

// Like the lookup by the same name, this ignores case and spans all wizard sets, so one call can
// delete several rules. The two deletions by output names below work the same way.
bool MetaWizardNameTable::DeleteByNameIn(const std::wstring& nameIn) {
  return Delete(L"UPPER(mwn_name_in) = UPPER(" + QuoteSqlString(nameIn) + L")");
}

bool MetaWizardNameTable::DeleteByNameOut(const std::wstring& nameOut) {
  return Delete(L"UPPER(mwn_name_out) = UPPER(" + QuoteSqlString(nameOut) + L")");
}

bool MetaWizardNameTable::DeleteByDisplayNameOut(const std::wstring& displayNameOut) {
  return Delete(L"UPPER(mwn_display_name_out) = UPPER(" + QuoteSqlString(displayNameOut) + L")");
}

// The key is a piece of SQL, not a value: it may be empty, NULL or a sequence call. When it is
// empty the key column is left out and the database has to fill it.
void MetaWizardNameTable::InsertRule(std::wstring_view key, std::int32_t setKey, const std::wstring& nameIn,
                                     std::int32_t order, const std::wstring& activeFlag, const std::wstring& nameOut,
                                     const std::wstring& displayNameOut, const std::wstring& attributes) {
  // Decides on both the column name and its value, which must come and go together. Without a key
  // there are seven columns and seven values, with one there are eight of each.
  const bool named = !key.empty();
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_meta_wizard_name (mwn_wizard_set_key, "
      << (named ? L"mwn_wizard_key, " : L"")
      << L"mwn_name_in, mwn_order, mwn_active_flag, mwn_name_out, mwn_display_name_out, mwn_attributes) VALUES ("
      << setKey << L", ";
  // Written without quotes, since a quoted NULL or sequence call would be stored as plain text.
  if (named) sql << key << L", ";
  sql << QuoteSqlString(nameIn) << L", " << order << L", " << QuoteSqlString(activeFlag) << L", "
      << QuoteSqlString(nameOut) << L", " << QuoteSqlString(displayNameOut) << L", " << QuoteSqlString(attributes)
      << L")" << StatementTerminator();
  Execute(sql.str());
}

// Finds the new row again by its wizard set and its incoming name, ignoring case. It therefore
// relies on that pair being unique within the table.
std::int32_t MetaWizardNameTable::ReadBackByValues(std::int32_t setKey, const std::wstring& nameIn) {
  return ReadBackKey(L"SELECT mwn_wizard_key FROM " + TableQualifier() +
                     L"kv_meta_wizard_name WHERE mwn_wizard_set_key = " + std::to_wstring(setKey) +
                     L" AND UPPER(mwn_name_in) = UPPER(" + QuoteSqlString(nameIn) + L")" + StatementTerminator());
}

// The first parameter of Insert is left unnamed because the caller's key is not used. The
// read-back is pasted in as an expression, so it runs after InsertRule and can use the parameters
// of Insert.
#define KV_META_WIZARD_NAME_INSERT(Name, Key, ReadBack)                                                           \
  std::int32_t MetaWizardNameTable##Name::Insert(std::int32_t, std::int32_t setKey, const std::wstring& nameIn,   \
                                                 std::int32_t order, const std::wstring& activeFlag,              \
                                                 const std::wstring& nameOut, const std::wstring& displayNameOut, \
                                                 const std::wstring& attributes) {                                \
    InsertRule(Key, setKey, nameIn, order, activeFlag, nameOut, displayNameOut, attributes);                      \
    return ReadBack;                                                                                              \
  }
// SQL Server and Db2 leave the key column out, Teradata passes NULL and Oracle draws from a
// sequence. @@IDENTITY gives the last identity value of the current session, so the read-back must
// use the same connection with no other insert in between. The other three look the row up by its
// values.
KV_META_WIZARD_NAME_INSERT(SqlServer, {}, ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator()))
KV_META_WIZARD_NAME_INSERT(Db2, {}, ReadBackByValues(setKey, nameIn))
KV_META_WIZARD_NAME_INSERT(Teradata, L"NULL", ReadBackByValues(setKey, nameIn))
KV_META_WIZARD_NAME_INSERT(Oracle, L"kv_meta_wizard_name_seq.nextval", ReadBackByValues(setKey, nameIn))
#undef KV_META_WIZARD_NAME_INSERT

}  // namespace Kelvarin::Dao
