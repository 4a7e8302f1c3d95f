/*
 * Writes and runs the statements on kv_table_attributes, whose rows are addressed by ta_obj_key
 * and ta_type. The general insert and update take a set of optional columns and turn it into SQL
 * lists through one shared table of column names and members. Two other methods keep the single
 * row with key 0 and type M: they ask HasMRow first, then update the row or insert it. Texts are
 * escaped here, so callers pass them plain, unlike the texts for StageTabTable.
 */
#include "dao/StageTables/TableAttributesTable.h"

#include <sstream>
#include <stdexcept>

#include "dao/SqlText.h"
#include "platform/Text.h"

namespace Kelvarin::Dao {
namespace {

using Columns = ITableAttributesTable::OptionalColumns;

// Each optional column starts a line of its own.
constexpr std::wstring_view kOptionalColumnPrefix = L"\n    ";

}  // namespace

// Adds to a list that the caller has begun, so a row type can put its own key columns in front.
// The order is texts, indicators, numbers.
void TableAttributeGeneralColumns::AppendColumnBindings(ColumnBindings& bindings) {
  AppendNumberedColumns(bindings, L"ta_text_", ta_text, 4000);
  AppendNumberedColumns(bindings, L"ta_ind_", ta_ind, 1);
  AppendNumberedColumns(bindings, L"ta_val_", ta_val, 1);
}

// The two keys come first and the numbered columns follow. The bindings point into this row, which
// must stay in place while they are used.
ColumnBindings TableAttributesTableRow::GetColumnBindings() {
  ColumnBindings bindings{{L"ta_obj_key", &ta_obj_key, 1, 0}, {L"ta_type", &ta_type, 1, 0}};
  AppendColumnBindings(bindings);
  return bindings;
}

// Insert and UpdateByObjKeyAndType can write only the columns listed here, so a new optional
// column needs an entry. The text and indicator entries name QuoteSqlString as their formatter;
// the ta_val entries name none, as numbers need no quotes. The table is built on the first call
// and lives until the program ends, so the returned reference stays valid.
const OptionalColumnTable<Columns>& TableAttributesOptionalColumnTable() {
  static const OptionalColumnTable<Columns> table = {
      {L"ta_text_1", OptionalColumn(&Columns::ta_text_1, QuoteSqlString)},
      {L"ta_text_2", OptionalColumn(&Columns::ta_text_2, QuoteSqlString)},
      {L"ta_text_3", OptionalColumn(&Columns::ta_text_3, QuoteSqlString)},
      {L"ta_text_4", OptionalColumn(&Columns::ta_text_4, QuoteSqlString)},
      {L"ta_text_5", OptionalColumn(&Columns::ta_text_5, QuoteSqlString)},
      {L"ta_text_6", OptionalColumn(&Columns::ta_text_6, QuoteSqlString)},
      {L"ta_text_7", OptionalColumn(&Columns::ta_text_7, QuoteSqlString)},
      {L"ta_text_8", OptionalColumn(&Columns::ta_text_8, QuoteSqlString)},
      {L"ta_text_9", OptionalColumn(&Columns::ta_text_9, QuoteSqlString)},
      {L"ta_text_10", OptionalColumn(&Columns::ta_text_10, QuoteSqlString)},
      {L"ta_text_11", OptionalColumn(&Columns::ta_text_11, QuoteSqlString)},
      {L"ta_text_12", OptionalColumn(&Columns::ta_text_12, QuoteSqlString)},
      {L"ta_ind_1", OptionalColumn(&Columns::ta_ind_1, QuoteSqlString)},
      {L"ta_ind_2", OptionalColumn(&Columns::ta_ind_2, QuoteSqlString)},
      {L"ta_ind_3", OptionalColumn(&Columns::ta_ind_3, QuoteSqlString)},
      {L"ta_ind_4", OptionalColumn(&Columns::ta_ind_4, QuoteSqlString)},
      {L"ta_ind_5", OptionalColumn(&Columns::ta_ind_5, QuoteSqlString)},
      {L"ta_ind_6", OptionalColumn(&Columns::ta_ind_6, QuoteSqlString)},
      {L"ta_ind_7", OptionalColumn(&Columns::ta_ind_7, QuoteSqlString)},
      {L"ta_ind_8", OptionalColumn(&Columns::ta_ind_8, QuoteSqlString)},
      {L"ta_ind_9", OptionalColumn(&Columns::ta_ind_9, QuoteSqlString)},
      {L"ta_ind_10", OptionalColumn(&Columns::ta_ind_10, QuoteSqlString)},
      {L"ta_ind_11", OptionalColumn(&Columns::ta_ind_11, QuoteSqlString)},
      {L"ta_ind_12", OptionalColumn(&Columns::ta_ind_12, QuoteSqlString)},
      {L"ta_val_1", OptionalColumn(&Columns::ta_val_1)},
      {L"ta_val_2", OptionalColumn(&Columns::ta_val_2)},
      {L"ta_val_3", OptionalColumn(&Columns::ta_val_3)},
      {L"ta_val_4", OptionalColumn(&Columns::ta_val_4)},
      {L"ta_val_5", OptionalColumn(&Columns::ta_val_5)},
      {L"ta_val_6", OptionalColumn(&Columns::ta_val_6)},
      {L"ta_val_7", OptionalColumn(&Columns::ta_val_7)},
      {L"ta_val_8", OptionalColumn(&Columns::ta_val_8)},
      {L"ta_val_9", OptionalColumn(&Columns::ta_val_9)},
      {L"ta_val_10", OptionalColumn(&Columns::ta_val_10)},
      {L"ta_val_11", OptionalColumn(&Columns::ta_val_11)},
      {L"ta_val_12", OptionalColumn(&Columns::ta_val_12)},
  };
  return table;
}

void TableAttributesTable::Insert(std::int32_t objKey, const std::wstring& kind, const OptionalColumns& columns) {
  const InsertLists lists =
      BuildOptionalColumnInsertLists(kOptionalColumnPrefix, TableAttributesOptionalColumnTable(), columns);
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << L"kv_table_attributes " << L"(ta_obj_key, ta_type";
  // The comma belongs to the optional part and is left out with it. With no optional column, key 5
  // and type N give (ta_obj_key, ta_type) VALUES (5, 'N'). The same test guards the values below,
  // so both lists grow together.
  if (!lists.columns.empty()) sql << L", " << lists.columns;
  sql << L") VALUES (" << objKey << L", '" << EscapeQuotes(kind) << L"'";
  if (!lists.values.empty()) sql << L", " << lists.values;
  sql << L")" << StatementTerminator();
  Execute(sql.str());
}

// Only whether the row exists counts; a second one is an error of the metadata.
bool TableAttributesTable::HasMRow() { return GetOptionalSingleRow(GetByObjKeyAndType(0, L"M")).has_value(); }

// Writes a fixed set of columns of the row with key 0 and type M. All of them are required except
// indicator6, whose absence means something different for an existing row than for a new one.
void TableAttributesTable::InsertOrUpdateMRow(const std::wstring& text1, const std::wstring& text2,
                                              const std::wstring& text3, const std::wstring& text4, std::int32_t value1,
                                              std::int32_t value2, std::int32_t value3, const std::wstring& indicator1,
                                              const std::wstring& indicator2, const std::wstring& indicator3,
                                              const std::wstring& indicator4,
                                              const std::optional<std::wstring>& indicator6,
                                              const std::wstring& indicator7) {
  std::wostringstream sql;
  // The look-up runs as a query of its own before the write and decides which of the two
  // statements is built.
  if (HasMRow()) {
    sql << L"UPDATE " << TableQualifier() << L"kv_table_attributes SET\n"
        << L"    ta_text_1 = '" << EscapeQuotes(text1) << L"',\n"
        << L"    ta_text_2 = '" << EscapeQuotes(text2) << L"',\n"
        << L"    ta_text_3 = '" << EscapeQuotes(text3) << L"',\n"
        << L"    ta_text_4 = '" << EscapeQuotes(text4) << L"',\n"
        << L"    ta_val_1 = " << value1 << L",\n"
        << L"    ta_val_2 = " << value2 << L",\n"
        << L"    ta_val_3 = " << value3 << L",\n"
        << L"    ta_ind_1 = '" << EscapeQuotes(indicator1) << L"',\n"
        << L"    ta_ind_2 = '" << EscapeQuotes(indicator2) << L"',\n"
        << L"    ta_ind_3 = '" << EscapeQuotes(indicator3) << L"',\n"
        << L"    ta_ind_4 = '" << EscapeQuotes(indicator4) << L"',\n"
        << L"    ta_ind_7 = '" << EscapeQuotes(indicator7) << L"'";
    // Without indicator6 the stored ta_ind_6 keeps its value. The part brings its own comma
    // because the ta_ind_7 line before it ends without one.
    if (indicator6) sql << L",\n    ta_ind_6 = '" << EscapeQuotes(*indicator6) << L"'";
    sql << L"\nWHERE ta_obj_key = 0 AND ta_type = 'M'" << StatementTerminator();
  } else {
    sql << L"INSERT INTO " << TableQualifier() << L"kv_table_attributes"
        << L"(ta_obj_key, ta_type, ta_text_1, ta_text_2, ta_text_3, ta_text_4, ta_val_1, ta_val_2, ta_val_3,"
        << L" ta_ind_1, ta_ind_2, ta_ind_3, ta_ind_4, ta_ind_6, ta_ind_7)" << L" VALUES (0, 'M'" << L", '"
        << EscapeQuotes(text1) << L"'" << L", '" << EscapeQuotes(text2) << L"'" << L", '" << EscapeQuotes(text3) << L"'"
        << L", '" << EscapeQuotes(text4) << L"'" << L", " << value1 << L", " << value2 << L", " << value3 << L", '"
        << EscapeQuotes(indicator1) << L"'" << L", '" << EscapeQuotes(indicator2) << L"'" << L", '"
        << EscapeQuotes(indicator3) << L"'" << L", '" << EscapeQuotes(indicator4) << L"'";
    // The column list above names ta_ind_6 in either case, so a value must stand in its place;
    // NULL keeps 15 values for 15 columns. An indicator6 that is present but empty is written as
    // an empty text instead.
    if (indicator6) {
      sql << L", '" << EscapeQuotes(*indicator6) << L"'";
    } else {
      sql << L", NULL";
    }
    // ta_ind_7 comes last to match the column list, although the UPDATE sets it before ta_ind_6.
    sql << L", '" << EscapeQuotes(indicator7) << L"')" << StatementTerminator();
  }
  Execute(sql.str());
}

// Only the object key is handed on, no ta_type, so nothing here narrows the copy to one type of
// row.
void TableAttributesTable::CopyToVersion(std::int32_t versionNo, std::int32_t objKey) {
  Execute(VersionCopyStatement<TableAttributesTableRow>(TableQualifier(), L"kv_table_attributes", L"ta_version_no",
                                                        L"ta_obj_key", versionNo, objKey) +
          StatementTerminator());
}

// The type is compared as given, without UPPER. HasMRow relies on this method with key 0 and type
// M.
std::shared_ptr<IRowSet<TableAttributesTableRow>> TableAttributesTable::GetByObjKeyAndType(std::int32_t objKey,
                                                                                           const std::wstring& kind) {
  std::wostringstream sql;
  sql << L"SELECT " << SelectList<TableAttributesTableRow>() << L"\n"
      << L"FROM " << TableQualifier() << L"kv_table_attributes\n"
      << L"WHERE ta_obj_key = " << objKey << L" AND ta_type = '" << EscapeQuotes(kind) << L"'" << StatementTerminator();
  return Query<TableAttributesTableRow>(sql.str());
}

void TableAttributesTable::UpdateByObjKeyAndType(std::int32_t objKey, const std::wstring& kind,
                                                 const OptionalColumns& columns) {
  const std::wstring set =
      BuildOptionalColumnUpdateList(kOptionalColumnPrefix, TableAttributesOptionalColumnTable(), columns);
  // With no column to set, the statement would read SET followed directly by WHERE, which is not
  // valid SQL, so nothing is sent.
  if (set.empty()) return;
  std::wostringstream sql;
  // SET needs no blank after it, since each optional column begins with a line break.
  sql << L"UPDATE " << TableQualifier() << L"kv_table_attributes SET" << set << L"\n"
      << L"WHERE ta_obj_key = " << objKey << L" AND ta_type = '" << EscapeQuotes(kind) << L"'" << StatementTerminator();
  Execute(sql.str());
}

// Changes this one column and never inserts: if no row has the key and type, nothing is stored.
void TableAttributesTable::UpdateText1ByObjKeyAndType(std::int32_t objKey, const std::wstring& kind,
                                                      const std::wstring& text) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_table_attributes SET " << L"    ta_text_1 = '" << EscapeQuotes(text)
      << L"' " << L"WHERE ta_obj_key = " << objKey << L" AND ta_type = '" << EscapeQuotes(kind) << L"'"
      << StatementTerminator();
  Execute(sql.str());
}

// Shares the M row with InsertOrUpdateMRow but writes only ta_text_10, which that method does not
// touch. The two can therefore run in either order: the first creates the row, the second updates
// it.
void TableAttributesTable::InsertOrUpdateMRowText10(const std::wstring& text) {
  std::wostringstream sql;
  if (HasMRow()) {
    sql << L"UPDATE " << TableQualifier() << L"kv_table_attributes SET\n"
        << L"    ta_text_10 = '" << EscapeQuotes(text) << L"'\n"
        << L"WHERE ta_obj_key = 0 AND ta_type = 'M'" << StatementTerminator();
  } else {
    // The columns not named here are left to the database's defaults until another write fills
    // them.
    sql << L"INSERT INTO " << TableQualifier() << L"kv_table_attributes" << L"(ta_obj_key, ta_type, ta_text_10)"
        << L" VALUES (0, 'M', '" << EscapeQuotes(text) << L"')" << StatementTerminator();
  }
  Execute(sql.str());
}

// There is no condition on ta_type, so the rows of every type under this key go. Key 0 takes the M
// row with it.
void TableAttributesTable::DeleteByObjKey(std::int32_t objKey) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_attributes " << L"WHERE ta_obj_key = " << objKey
      << StatementTerminator();
  Execute(sql.str());
}

// Removes one type and leaves the key's other rows. It runs through ExecuteChange rather than
// Execute because this is the one write here that returns a result.
bool TableAttributesTable::DeleteByObjKeyAndType(std::int32_t objKey, const std::wstring& kind) {
  std::wostringstream sql;
  sql << L"DELETE FROM " << TableQualifier() << L"kv_table_attributes " << L"WHERE ta_obj_key = " << objKey
      << L" AND ta_type = '" << EscapeQuotes(kind) << L"'" << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Each configuration type has its own ta_val column in the rows of type N. LoadTableProperties
// with key 7 asks for ta_type = 'N' AND ta_val_2 = 7.
bool TableAttributesTable::IsUiConfigurationInUse(std::int32_t uiConfigKey, const std::wstring& configurationType) {
  // The view points only at string literals, so it stays valid after the branches.
  std::wstring_view column;
  if (configurationType == L"ConnectionProperties") {
    column = L" AND ta_val_1 = ";
  } else if (configurationType == L"LoadTableProperties") {
    column = L" AND ta_val_2 = ";
  } else if (configurationType == L"ColumnProperties") {
    column = L" AND ta_val_3 = ";
  } else {
    // Names must match exactly, case included. Without this throw the column would stay empty and
    // the key would follow 'N' directly, giving a broken statement.
    throw std::invalid_argument("Unknown UI configuration type \"" + Platform::ToUtf8(configurationType) +
                                "\": expected ConnectionProperties, LoadTableProperties or ColumnProperties");
  }
  std::wostringstream sql;
  sql << L"Select * FROM " << TableQualifier() << L"kv_table_attributes " << L"WHERE ta_type = 'N'" << column
      << uiConfigKey << StatementTerminator();
  // One hit is enough and several count the same, whereas HasMRow treats a second row as an error.
  return !Query<TableAttributesTableRow>(sql.str())->IsEmpty();
}

}  // namespace Kelvarin::Dao
