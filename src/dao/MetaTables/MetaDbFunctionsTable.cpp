/*
 * Builds and runs the SQL that reads, adds, changes and deletes rows of kv_meta_db_functions. Text
 * passes through QuoteSqlString before it joins a statement, while keys and other numbers go in as
 * digits. The reads name their columns through SelectList of the row type they return, and
 * GetColumnBindings ties those columns to fields. An insert takes two steps: a flavour's Insert
 * hands InsertFunction the key and time literals that suit its database, then fetches the new key
 * with a second statement. The remaining statements are shared by the flavours, which differ there
 * only in the fraction digits of an update's time.
 */
#include "dao/MetaTables/MetaDbFunctionsTable.h"

#include <sstream>

#include "dao/ColumnLiterals.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {

// Each entry pairs a column with the field that receives it and a width: a length for text, such
// as 4000 for mdf_model, and 1 for the numbers and the timestamp. The entries hold addresses of
// this object's own fields, so they are valid only while this row exists at the same place.
ColumnBindings MetaDbFunctionsTableRow::GetColumnBindings() {
  return {{L"mdf_func_key", &mdf_func_key, 1, 0},
          {L"mdf_name", &mdf_name, 128, 0},
          {L"mdf_set_name", &mdf_set_name, 128, 0},
          {L"mdf_db_name", &mdf_db_name, 64, 0},
          {L"mdf_group", &mdf_group, 128, 0},
          {L"mdf_group_order", &mdf_group_order, 1, 0},
          {L"mdf_func_order", &mdf_func_order, 1, 0},
          {L"mdf_description", &mdf_description, 1024, 0},
          {L"mdf_syntax", &mdf_syntax, 256, 0},
          {L"mdf_model", &mdf_model, 4000, 0},
          {L"mdf_def_col_start", &mdf_def_col_start, 1, 0},
          {L"mdf_def_col_end", &mdf_def_col_end, 1, 0},
          {L"mdf_updated", &mdf_updated, 1, 0}};
}

ColumnBindings MetaDbFunctionsSetName::GetColumnBindings() { return {{L"mdf_set_name", &mdf_set_name, 128, 0}}; }

ColumnBindings MetaDbFunctionsDatabaseName::GetColumnBindings() { return {{L"mdf_db_name", &mdf_db_name, 128, 0}}; }

// `key` and `updated` join the statement as SQL expressions, without quoting, which lets a flavour
// pass a sequence call or NULL; the caller must hand over finished literals. Columns and values
// are matched by position, so a new column has to be added at the same place in both lists.
void MetaDbFunctionsTable::InsertFunction(const std::wstring& key, const MetaDbFunctionValues& v,
                                          const std::wstring& updated) {
  std::wostringstream sql;
  // With an empty key the column list starts at mdf_name; with L"NULL" it starts at mdf_func_key
  // and the values start with NULL.
  sql << L"INSERT INTO " << TableQualifier() << L"kv_meta_db_functions (" << (key.empty() ? L"" : L"mdf_func_key, ")
      << L"mdf_name, mdf_set_name, mdf_db_name, mdf_group, mdf_group_order, mdf_func_order, mdf_description, "
         L"mdf_syntax, mdf_model, mdf_def_col_start, mdf_def_col_end, mdf_updated) VALUES (";
  // Must follow the same condition as the column list, or the two lists would differ in length.
  if (!key.empty()) sql << key << L", ";
  sql << QuoteSqlString(v.mdf_name) << L", " << QuoteSqlString(v.mdf_set_name) << L", " << QuoteSqlString(v.mdf_db_name)
      << L", " << QuoteSqlString(v.mdf_group) << L", " << v.mdf_group_order << L", " << v.mdf_func_order << L", "
      << QuoteSqlString(v.mdf_description) << L", " << QuoteSqlString(v.mdf_syntax) << L", "
      << QuoteSqlString(v.mdf_model) << L", " << v.mdf_def_col_start << L", " << v.mdf_def_col_end << L", " << updated
      << L")" << StatementTerminator();
  Execute(sql.str());
}

// DISTINCT applies to the whole select list, here the single column of the row type: a set with 40
// functions under one spelling comes back as one row. A second column in the type would bring
// repeated names.
std::shared_ptr<IRowSet<MetaDbFunctionsSetName>> MetaDbFunctionsTable::GetSetNames() {
  return Query<MetaDbFunctionsSetName>(L"SELECT DISTINCT " + SelectList<MetaDbFunctionsSetName>() + L"\nFROM " +
                                       TableQualifier() + L"kv_meta_db_functions" + StatementTerminator());
}

std::shared_ptr<IRowSet<MetaDbFunctionsDatabaseName>> MetaDbFunctionsTable::GetDatabaseNames() {
  return Query<MetaDbFunctionsDatabaseName>(L"SELECT DISTINCT " + SelectList<MetaDbFunctionsDatabaseName>() +
                                            L"\nFROM " + TableQualifier() + L"kv_meta_db_functions" +
                                            StatementTerminator());
}

std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> MetaDbFunctionsTable::GetByKey(std::int32_t key) {
  return Query<MetaDbFunctionsTableRow>(L"SELECT " + SelectList<MetaDbFunctionsTableRow>() + L"\nFROM " +
                                        TableQualifier() + L"kv_meta_db_functions\nWHERE mdf_func_key = " +
                                        std::to_wstring(key) + StatementTerminator());
}

// The database applies UPPER to both sides, so its own case rules decide what matches. Functions
// with equal group order and function order come in no fixed order.
std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> MetaDbFunctionsTable::GetBySetName(const std::wstring& setName) {
  return Query<MetaDbFunctionsTableRow>(L"SELECT " + SelectList<MetaDbFunctionsTableRow>() + L"\nFROM " +
                                        TableQualifier() + L"kv_meta_db_functions\nWHERE UPPER(mdf_set_name) = UPPER(" +
                                        QuoteSqlString(setName) + L") ORDER BY mdf_group_order, mdf_func_order" +
                                        StatementTerminator());
}

// All four conditions must hold, each without regard to case. Nothing in the query limits the
// result to one row or orders it.
std::shared_ptr<IRowSet<MetaDbFunctionsTableRow>> MetaDbFunctionsTable::GetByNameGroupSetNameAndDatabaseName(
    const std::wstring& name, const std::wstring& group, const std::wstring& setName,
    const std::wstring& databaseName) {
  return Query<MetaDbFunctionsTableRow>(L"SELECT " + SelectList<MetaDbFunctionsTableRow>() + L"\nFROM " +
                                        TableQualifier() + L"kv_meta_db_functions\nWHERE UPPER(mdf_name) = UPPER(" +
                                        QuoteSqlString(name) + L")\nAND UPPER(mdf_group) = UPPER(" +
                                        QuoteSqlString(group) + L")\nAND UPPER(mdf_set_name) = UPPER(" +
                                        QuoteSqlString(setName) + L")\nAND UPPER(mdf_db_name) = UPPER(" +
                                        QuoteSqlString(databaseName) + L")" + StatementTerminator());
}

// Writes all twelve columns besides the key, so a caller who wants to change one field must fill
// in the others too; a field left at its default replaces the stored value with 0 or empty text.
// The time gets the digits of UpdatedFractionDigits(): 6 for Teradata, 7 for the others.
bool MetaDbFunctionsTable::Update(std::int32_t key, const MetaDbFunctionValues& v) {
  const ColumnLiterals assignments = {
      {L"mdf_name", QuoteSqlString(v.mdf_name)},
      {L"mdf_set_name", QuoteSqlString(v.mdf_set_name)},
      {L"mdf_db_name", QuoteSqlString(v.mdf_db_name)},
      {L"mdf_group", QuoteSqlString(v.mdf_group)},
      {L"mdf_group_order", std::to_wstring(v.mdf_group_order)},
      {L"mdf_func_order", std::to_wstring(v.mdf_func_order)},
      {L"mdf_description", QuoteSqlString(v.mdf_description)},
      {L"mdf_syntax", QuoteSqlString(v.mdf_syntax)},
      {L"mdf_model", QuoteSqlString(v.mdf_model)},
      {L"mdf_def_col_start", std::to_wstring(v.mdf_def_col_start)},
      {L"mdf_def_col_end", std::to_wstring(v.mdf_def_col_end)},
      {L"mdf_updated", QuoteTimestamp(v.mdf_updated, UpdatedFractionDigits())}};
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_db_functions SET " + AssignmentList(assignments) +
                       L" WHERE mdf_func_key = " + std::to_wstring(key) + StatementTerminator());
}

// Only the search ignores case, so renaming "math" to "Math" works and brings rows stored as
// "MATH" to the same spelling. mdf_updated keeps its old value.
bool MetaDbFunctionsTable::UpdateSetName(const std::wstring& oldSetName, const std::wstring& newSetName) {
  return ExecuteChange(L"UPDATE " + TableQualifier() + L"kv_meta_db_functions SET mdf_set_name = " +
                       QuoteSqlString(newSetName) + L" WHERE UPPER(mdf_set_name) = UPPER(" +
                       QuoteSqlString(oldSetName) + L")" + StatementTerminator());
}

// Removes the set's functions in every database and group, since only the set name is compared.
bool MetaDbFunctionsTable::DeleteBySetName(const std::wstring& setName) {
  return ExecuteChange(L"DELETE FROM " + TableQualifier() + L"kv_meta_db_functions WHERE UPPER(mdf_set_name) = UPPER(" +
                       QuoteSqlString(setName) + L")" + StatementTerminator());
}

// The empty key leaves mdf_func_key to the database. @@IDENTITY gives the last identity value made
// in the session, so the read must come straight after the insert on the same connection.
std::int32_t MetaDbFunctionsTableSqlServer::Insert(const MetaDbFunctionValues& values) {
  InsertFunction({}, values, QuoteTimestamp(values.mdf_updated, 3));
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t MetaDbFunctionsTableDb2::Insert(const MetaDbFunctionValues& values) {
  InsertFunction({}, values, QuoteTimestamp(values.mdf_updated, 7));
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

// The insert draws the key from the sequence itself. currval is the value this session last drew,
// so it is defined only after nextval has run, and inserts of other sessions don't change it.
std::int32_t MetaDbFunctionsTableOracle::Insert(const MetaDbFunctionValues& values) {
  InsertFunction(L"kv_meta_db_functions_seq.nextval", values, OracleDateLiteral(values.mdf_updated));
  return ReadBackKey(L"SELECT kv_meta_db_functions_seq.currval FROM dual" + StatementTerminator());
}

std::int32_t MetaDbFunctionsTableTeradata::Insert(const MetaDbFunctionValues& values) {
  // NULL leaves the making of the key to the database. The new row is then searched for by its
  // values without regard to case, so an "ABS" already stored beside a new "abs" in the same set,
  // database and group counts as a second match.
  InsertFunction(L"NULL", values, QuoteTimestamp(values.mdf_updated, 3));
  // The group is compared too: functions that differ only in their group are different rows.
  return ReadBackKey(
      L"SELECT mdf_func_key FROM " + TableQualifier() + L"kv_meta_db_functions WHERE UPPER(mdf_name) = UPPER(" +
      QuoteSqlString(values.mdf_name) + L") AND UPPER(mdf_set_name) = UPPER(" + QuoteSqlString(values.mdf_set_name) +
      L") AND UPPER(mdf_db_name) = UPPER(" + QuoteSqlString(values.mdf_db_name) + L") AND UPPER(mdf_group) = UPPER(" +
      QuoteSqlString(values.mdf_group) + L")" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
