/*
 * Builds and runs the SQL that reads, adds, changes and removes extended property definitions in
 * kv_ext_prop_def. Both public inserts reduce the display order to a piece of SQL text and pass it
 * to the virtual InsertRow, where the repository type picks the column list, the start of the
 * value list and the query that finds the new key. InsertText and KeyByVariableNameText only build
 * text; InsertAndReadKey runs the two statements, insert first. Texts are placed between single
 * quotes after EscapeQuotes, while keys and orders go in as bare numbers.
 */
#include "dao/ExtendedProperties/ExtPropDefTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

const wchar_t* MaskText(bool mask) { return mask ? L"Y" : L"N"; }

// The column order has to match InsertText, which writes variable name, display name, description,
// mask and order in that sequence.
const wchar_t kColumnsWithoutKey[] = L"(epd_variable_name, epd_display_name, epd_desc, epd_mask, epd_order) ";
const wchar_t kColumnsWithKey[] = L"(epd_key, epd_variable_name, epd_display_name, epd_desc, epd_mask, epd_order) ";

}  // namespace

ColumnBindings ExtPropDefTableRow::GetColumnBindings() {
  return {{L"epd_key", &epd_key, 1, 0},
          {L"epd_variable_name", &epd_variable_name, 64, 0},
          {L"epd_display_name", &epd_display_name, 64, 0},
          {L"epd_desc", &epd_desc, 4000, 0},
          {L"epd_mask", &epd_mask, 1, 0},
          {L"epd_order", &epd_order, 1, 0}};
}

std::int32_t ExtPropDefTable::InsertWithOrder(const std::wstring& variableName, const std::wstring& displayName,
                                              const std::wstring& description, bool mask, std::int32_t order) {
  return InsertRow(variableName, displayName, description, mask, std::to_wstring(order));
}

std::int32_t ExtPropDefTable::InsertAtEnd(const std::wstring& variableName, const std::wstring& displayName,
                                          const std::wstring& description, bool mask) {
  // The order is a subselect inside the insert itself. MAX over an empty table is NULL, NULL+1
  // stays NULL and COALESCE turns it into 0; with orders 0, 1 and 5 the new row gets 6, so gaps
  // are not filled.
  return InsertRow(variableName, displayName, description, mask,
                   L"(SELECT COALESCE(MAX(epd_order)+1, 0) FROM " + TableQualifier() + L"kv_ext_prop_def)");
}

std::shared_ptr<IRowSet<ExtPropDefTableRow>> ExtPropDefTable::GetAll() {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropDefTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_def\n"
      << L"ORDER BY epd_order" << StatementTerminator();
  return Query<ExtPropDefTableRow>(sql.str());
}

std::optional<ExtPropDefTableRow> ExtPropDefTable::GetByVariableName(const std::wstring& variableName) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<ExtPropDefTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_ext_prop_def\n"
      << L"WHERE UPPER(epd_variable_name) = UPPER('" << EscapeQuotes(variableName) << L"')\n"
      << StatementTerminator();
  // The first matching row counts; further ones are not looked at.
  auto rows = Query<ExtPropDefTableRow>(sql.str());
  if (rows->IsEmpty()) return std::nullopt;
  return rows->Current();
}

// Overwrites every column but the key, so a caller that changes one field must pass the present
// values of the others too.
bool ExtPropDefTable::Update(std::int32_t key, const std::wstring& variableName, const std::wstring& displayName,
                             const std::wstring& description, bool mask, std::int32_t order) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_ext_prop_def SET " << L"    epd_variable_name = '"
      << EscapeQuotes(variableName) << L"', " << L"    epd_display_name = '" << EscapeQuotes(displayName) << L"', "
      << L"    epd_desc = '" << EscapeQuotes(description) << L"', " << L"    epd_mask = '" << MaskText(mask) << L"', "
      << L"    epd_order = " << order << L" " << L"WHERE epd_key = " << key << StatementTerminator();
  return ExecuteChange(sql.str());
}

bool ExtPropDefTable::Delete(std::int32_t key) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_ext_prop_def " << L"WHERE epd_key = " << key
      << StatementTerminator();
  return ExecuteChange(sql.str());
}

// `opening` must end with the quote that starts the variable name, since the text after it begins
// with the name and then closes that quote. With opening "('", name Region, display name Area,
// description Sales area, mask false and order 7 the value list is ('Region', 'Area', 'Sales
// area', 'N', 7).
std::wstring ExtPropDefTable::InsertText(const std::wstring& columns, const std::wstring& opening,
                                         const std::wstring& variableName, const std::wstring& displayName,
                                         const std::wstring& description, bool mask,
                                         const std::wstring& orderExpression) const {
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_ext_prop_def " << columns << L"VALUES " << opening
      << EscapeQuotes(variableName) << L"', '" << EscapeQuotes(displayName) << L"', '" << EscapeQuotes(description)
      << L"', '" << MaskText(mask) << L"', " << orderExpression << L")" << StatementTerminator();
  return sql.str();
}

// UPPER makes the search wider than the exact name: after Region is inserted beside an existing
// REGION, the query yields two rows.
std::wstring ExtPropDefTable::KeyByVariableNameText(const std::wstring& variableName) const {
  std::wostringstream sql;
  sql << L"SELECT epd_key " << L"FROM " << TableQualifier() << L"kv_ext_prop_def "
      << L"WHERE UPPER(epd_variable_name) = UPPER('" << EscapeQuotes(variableName) << L"')" << StatementTerminator();
  return sql.str();
}

std::int32_t ExtPropDefTable::InsertAndReadKey(const std::wstring& insertSql, const std::wstring& keySql) {
  Execute(insertSql);
  return ReadBackKey(keySql);
}

std::int32_t ExtPropDefTableDb2::InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                                           const std::wstring& description, bool mask,
                                           const std::wstring& orderExpression) {
  return InsertAndReadKey(
      InsertText(kColumnsWithoutKey, L"('", variableName, displayName, description, mask, orderExpression),
      KeyByVariableNameText(variableName));
}

std::int32_t ExtPropDefTableSqlServer::InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                                                 const std::wstring& description, bool mask,
                                                 const std::wstring& orderExpression) {
  // @@IDENTITY is tied to the session and not to a table, so no other identity insert may come
  // between the two statements on this connection. The variable name plays no part in the
  // read-back.
  return InsertAndReadKey(
      InsertText(kColumnsWithoutKey, L"('", variableName, displayName, description, mask, orderExpression),
      L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t ExtPropDefTableOracle::InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                                              const std::wstring& description, bool mask,
                                              const std::wstring& orderExpression) {
  // The sequence value is drawn inside the insert and is not known here, hence the second query by
  // name.
  return InsertAndReadKey(InsertText(kColumnsWithKey, L"(kv_ext_prop_def_seq.nextval, '", variableName, displayName,
                                     description, mask, orderExpression),
                          KeyByVariableNameText(variableName));
}

std::int32_t ExtPropDefTableTeradata::InsertRow(const std::wstring& variableName, const std::wstring& displayName,
                                                const std::wstring& description, bool mask,
                                                const std::wstring& orderExpression) {
  // The NULL takes the place of epd_key, so the six columns of kColumnsWithKey still meet six
  // values.
  return InsertAndReadKey(
      InsertText(kColumnsWithKey, L"(NULL, '", variableName, displayName, description, mask, orderExpression),
      KeyByVariableNameText(variableName));
}

}  // namespace Kelvarin::Dao
