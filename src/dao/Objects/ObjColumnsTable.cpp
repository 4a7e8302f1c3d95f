/*
 * Reads and adds object columns in several tables of like layout, told apart by the table name and
 * column prefix that the caller passes. Each read composes a condition and hands it to Select,
 * which takes the column list from the row's bindings for that prefix and adds kv_obj_object for
 * the object's name and type. Each insert goes through InsertColumn, where the database class
 * decides what is written for the column key, and then reads the new key back. Table and prefix
 * enter the SQL as bare names, so they must belong together.
 */
#include "dao/Objects/ObjColumnsTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ObjColumnsTableRow::GetColumnBindings(const std::wstring& prefix) {
  const std::wstring p = prefix + L"_";
  // Load columns have no join flag, key type or pre-join source; export columns no join flag or
  // key type.
  const bool load = prefix == L"lc";
  // For lc, the join flag, key type and pre-join source are all replaced by a null; for ec only
  // the first two are, and ec_pre_join_source is still read. Other prefixes read all three.
  const bool withoutJoin = load || prefix == L"ec";
  // Stands in for the name of a column that a table lacks, so the list keeps the same length and
  // order for each prefix and the fields keep their places.
  const std::wstring null(kNullTextColumn);
  // The two oo_ names come from kv_obj_object and take no prefix.
  ColumnBindings columns = {{p + L"obj_key", &objKey, 1, 0},
                            {L"oo_type_key", &objTypeKey, 1, 0},
                            {p + L"col_key", &colKey, 1, 0},
                            {L"oo_name", &objName, 64, 0},
                            {p + L"col_name", &colName, 64, 0},
                            {p + L"display_name", &displayName, 256, 0},
                            {p + L"data_type", &dataType, 256, 0},
                            {p + L"nulls_flag", &nullsFlag, 1, 0},
                            {p + L"numeric_flag", &numericFlag, 1, 0},
                            {p + L"additive_flag", &additiveFlag, 1, 0},
                            {p + L"attribute_flag", &attributeFlag, 1, 0},
                            {p + L"format", &format, 64, 0},
                            {p + L"src_table", &srcTable, 4000, 0},
                            {p + L"src_column", &srcColumn, 4000, 0},
                            {p + L"src_strategy", &srcStrategy, 4000, 0},
                            {p + L"order", &order, 1, 0},
                            {p + L"attributes", &attributes, 4000, 0},
                            {p + L"transform_type", &transformType, 1, 0},
                            {p + L"transform_model", &transformModel, 4000, 0},
                            {p + L"transform_code", &transformCode, 4000, 0}};
  // The numbered doc columns sit between two fixed groups, which is why the list is built in
  // steps. Moving this call would change the column order of the SELECT.
  AppendNumberedColumns(columns, p + L"doc_", docs, 4000);
  columns.insert(columns.end(), {{p + L"primary_index_ind", &primaryIndexInd, 1, 0},
                                 {p + L"default_value", &defaultValue, 1024, 0},
                                 {p + L"case_flag", &caseFlag, 1, 0},
                                 {p + L"title", &title, 64, 0},
                                 {p + L"compress_flag", &compressFlag, 1, 0},
                                 {p + L"compress_value", &compressValue, 4000, 0},
                                 {p + L"comments", &comments, 256, 0},
                                 {p + L"update_flag", &updateFlag, 1, 0},
                                 {p + L"display_type", &displayType, 64, 0},
                                 {withoutJoin ? null : p + L"join_flag", &joinFlag, 1, 0},
                                 {withoutJoin ? null : p + L"key_type", &keyType, 1, 0},
                                 {load ? null : p + L"pre_join_source", &preJoinSource, 64, 0},
                                 {p + L"ind_1", &ind1, 1, 0}});
  return columns;
}

std::shared_ptr<IRowSet<ObjColumnsTableRow>> ObjColumnsTable::Select(const std::wstring& table,
                                                                     const std::wstring& prefix,
                                                                     const std::wstring& where) {
  // The comma join has no condition of its own: the caller's text must equate the prefixed object
  // key with oo_obj_key, or each column would be paired with every object. That text may end in an
  // ORDER BY, as only the terminator follows it. The prefix is passed to Query as well, so that
  // rows are bound with the same column list as was selected.
  return Query<ObjColumnsTableRow>(L"SELECT " + SelectList<ObjColumnsTableRow>(prefix) + L"\nFROM " + TableQualifier() +
                                       table + L", " + TableQualifier() + L"kv_obj_object\nWHERE " + where +
                                       StatementTerminator(),
                                   prefix);
}

std::shared_ptr<IRowSet<ObjColumnsTableRow>> ObjColumnsTable::GetByObjectKey(std::int32_t objKey,
                                                                             const std::wstring& table,
                                                                             const std::wstring& prefix, bool ordered) {
  std::wstring where;
  // Key 0 means no filter, giving the columns of all objects. Key 7 with prefix lc gives
  // "lc_obj_key = 7 AND lc_obj_key = oo_obj_key"; key 0 leaves only the second part, the join
  // condition that must stay in either case.
  if (objKey != 0) where = prefix + L"_obj_key = " + std::to_wstring(objKey) + L"\nAND ";
  where += prefix + L"_obj_key = oo_obj_key";
  // Has to be added last, since no condition may follow an ORDER BY. It sorts by the order number
  // alone, so with key 0 the columns of different objects are mixed.
  if (ordered) where += L"\nORDER BY " + prefix + L"_order";
  return Select(table, prefix, where);
}

std::shared_ptr<IRowSet<ObjColumnsTableRow>> ObjColumnsTable::GetByObjectKeyAndColumnName(
    std::int32_t objKey, const std::wstring& columnName, const std::wstring& table, const std::wstring& prefix) {
  // Unlike in GetByObjectKey, key 0 is no wildcard here and is matched as a key. Names that differ
  // only in case all match, so more than one row can come back.
  return Select(table, prefix,
                prefix + L"_obj_key = " + std::to_wstring(objKey) + L"\nAND " + prefix +
                    L"_obj_key = oo_obj_key\nAND UPPER(" + prefix + L"_col_name) = UPPER(" +
                    QuoteSqlString(columnName) + L")");
}

std::shared_ptr<IRowSet<ObjColumnsTableRow>> ObjColumnsTable::GetBySourceTableAndColumn(
    std::int32_t excludedObjKey, const std::wstring& sourceTable, const std::wstring& sourceColumn,
    const std::wstring& table, const std::wstring& prefix) {
  // Both source texts are compared whole, so a column whose source table text holds more than the
  // given name doesn't match. Excluding a key that no object has leaves nothing out.
  return Select(table, prefix,
                L"UPPER(" + prefix + L"_src_table) = UPPER(" + QuoteSqlString(sourceTable) + L")\nAND UPPER(" + prefix +
                    L"_src_column) = UPPER(" + QuoteSqlString(sourceColumn) + L")\nAND " + prefix +
                    L"_obj_key = oo_obj_key\nAND " + prefix + L"_obj_key NOT IN (" + std::to_wstring(excludedObjKey) +
                    L")");
}

// The key is SQL text written without quotes, so it must be an expression such as NULL or a
// sequence call and not a value from a user. An empty one leaves the key column out, and the
// database assigns it.
void ObjColumnsTable::InsertColumn(std::wstring_view key, const std::wstring& table, const std::wstring& prefix,
                                   std::int32_t objKey, const std::wstring& columnName, const std::wstring& displayName,
                                   const std::wstring& dataType, const std::wstring& sourceTable,
                                   const std::wstring& sourceColumn, std::int32_t order) {
  const std::wstring& p = prefix;
  std::wostringstream sql;
  sql << L"INSERT INTO " << TableQualifier() << table << L"\n(";
  if (!key.empty()) sql << p << L"_col_key, ";
  sql << p << L"_obj_key, " << p << L"_col_name, " << p << L"_display_name, " << p << L"_data_type, " << p
      << L"_src_table, " << p << L"_src_column, " << p << L"_order)\nVALUES\n(";
  // Must test the same condition as the column list above, or the statement would have one name
  // more or fewer than it has values.
  if (!key.empty()) sql << key << L", ";
  sql << objKey << L", " << QuoteSqlString(columnName) << L", " << QuoteSqlString(displayName) << L", "
      << QuoteSqlString(dataType) << L", " << QuoteSqlString(sourceTable) << L", " << QuoteSqlString(sourceColumn)
      << L", " << order << L")" << StatementTerminator();
  Execute(sql.str());
}

std::int32_t ObjColumnsTableSqlServer::Insert(const std::wstring& table, const std::wstring& prefix,
                                              std::int32_t objKey, const std::wstring& columnName,
                                              const std::wstring& displayName, const std::wstring& dataType,
                                              const std::wstring& sourceTable, const std::wstring& sourceColumn,
                                              std::int32_t order) {
  InsertColumn({}, table, prefix, objKey, columnName, displayName, dataType, sourceTable, sourceColumn, order);
  // @@IDENTITY belongs to the session, so this must run on the connection that did the insert and
  // before another insert there.
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t ObjColumnsTableDb2::Insert(const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,
                                        const std::wstring& columnName, const std::wstring& displayName,
                                        const std::wstring& dataType, const std::wstring& sourceTable,
                                        const std::wstring& sourceColumn, std::int32_t order) {
  InsertColumn({}, table, prefix, objKey, columnName, displayName, dataType, sourceTable, sourceColumn, order);
  // Returns the identity last assigned on this connection by a single-row INSERT with VALUES,
  // which is the form InsertColumn writes. The one-row dummy table makes it a single result.
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t ObjColumnsTableTeradata::Insert(const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,
                                             const std::wstring& columnName, const std::wstring& displayName,
                                             const std::wstring& dataType, const std::wstring& sourceTable,
                                             const std::wstring& sourceColumn, std::int32_t order) {
  // Here the key column is named and given NULL, leaving its value to the database.
  InsertColumn(L"NULL", table, prefix, objKey, columnName, displayName, dataType, sourceTable, sourceColumn, order);
  // Found again by its object and name; a second column of that name leaves the key unknown.
  return ReadBackKey(L"SELECT " + prefix + L"_col_key FROM " + TableQualifier() + table + L" WHERE " + prefix +
                     L"_obj_key = " + std::to_wstring(objKey) + L" AND UPPER(" + prefix + L"_col_name) = UPPER(" +
                     QuoteSqlString(columnName) + L")" + StatementTerminator());
}

std::int32_t ObjColumnsTableOracle::Insert(const std::wstring& table, const std::wstring& prefix, std::int32_t objKey,
                                           const std::wstring& columnName, const std::wstring& displayName,
                                           const std::wstring& dataType, const std::wstring& sourceTable,
                                           const std::wstring& sourceColumn, std::int32_t order) {
  // The table's sequence, named without the qualifier.
  InsertColumn(table + L"_seq.nextval", table, prefix, objKey, columnName, displayName, dataType, sourceTable,
               sourceColumn, order);
  // currval is defined only after nextval has run in the same session, so the insert must come
  // first. For a table kv_x, the insert draws kv_x_seq.nextval and this reads that same number
  // from kv_x_seq.currval.
  return ReadBackKey(L"SELECT " + table + L"_seq.currval FROM dual" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
