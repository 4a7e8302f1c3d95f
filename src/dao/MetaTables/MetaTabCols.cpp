/*
 * Answers from the database's catalog which columns the column tables have, in two directions:
 * from a column name to object types, and from an object type to column names. Each flavour
 * supplies a query and a row type, and the shared templates run the query and walk its rows.
 * ColumnTableObjectTypes() links tables to types: the constructor turns its keys into the list the
 * queries filter by, and matching rows are looked up in it again. Db2 and Teradata also filter by
 * schema, so they need a qualifier that is not empty.
 */
#include "dao/MetaTables/MetaTabCols.h"

#include <locale>
#include <stdexcept>

#include "metacom/ObjectTypeTables.h"
#include "dao/OptionalColumns.h"
#include "dao/SqlText.h"

namespace Kelvarin::Dao {
namespace {

// std::locale() copies the global locale at the time of the call, so both sides of a comparison
// fold alike as long as that locale isn't changed in between.
std::wstring Upper(const std::wstring& text) { return ToUpperCopy(text, std::locale()); }

}  // namespace

// The catalogs name these columns differently, but the row types share the field names tableName
// and columnName, which the templates below rely on.
ColumnBindings MetaTabColsRowSqlServer::GetColumnBindings() {
  return {{L"TABLE_NAME", &tableName, 128, 0}, {L"COLUMN_NAME", &columnName, 128, 0}};
}

ColumnBindings MetaTabColsRowDb2::GetColumnBindings() {
  return {{L"TABNAME", &tableName, 128, 0}, {L"COLNAME", &columnName, 128, 0}};
}

ColumnBindings MetaTabColsRowTeradata::GetColumnBindings() {
  return {{L"TableName", &tableName, 30, 0}, {L"ColumnName", &columnName, 30, 0}};
}

ColumnBindings MetaTabColsRowOracle::GetColumnBindings() {
  return {{L"TABLE_NAME", &tableName, 30, 0}, {L"COLUMN_NAME", &columnName, 30, 0}};
}

// Builds the list once, since it stays the same for every search by column name.
MetaTabCols::MetaTabCols(const Rdbms::IMetadataRepository& repository, std::shared_ptr<Rdbms::IStatement> statement)
    : RepositoryReferenceDao(repository, std::move(statement)) {
  for (const auto& [table, types] : ColumnTableObjectTypes()) {
    // The comma goes before each entry but the first, as a trailing one would break the IN (...)
    // list.
    if (!columnTableList_.empty()) columnTableList_ += L",";
    columnTableList_ += QuoteSqlString(table);
  }
}

// Drops the last character whatever it is: "KV." gives "KV".
std::wstring MetaTabCols::Schema() const {
  const std::wstring& qualifier = SchemaQualifier();
  // Without this test size() - 1 would wrap round to the largest value and substr would return an
  // empty schema, so the query would quietly find nothing.
  if (qualifier.empty()) throw std::out_of_range("invalid string position");
  return qualifier.substr(0, qualifier.size() - 1);
}

std::wstring MetaTabCols::ColumnTable(std::int32_t objectType) {
  return Upper(GetMetaColTableNameAndColumnPrefix(objectType).tableName);
}

// The query filters by table only; the column name is compared here and never enters the SQL. Two
// tables with the column, holding types {1, 2} and {5}, give 1, 2, 5 or 5, 1, 2, because the rows
// are ordered by column name alone. These templates are defined in this source file, so only code
// here can use them with new row types.
template <typename Row>
std::vector<std::int32_t> MetaTabCols::ObjectTypesOfColumn(const std::wstring& query, const std::wstring& columnName) {
  const std::wstring wanted = Upper(columnName);
  std::vector<std::int32_t> types;
  for (auto rows = Query<Row>(query + StatementTerminator()); !rows->IsEnd(); rows->MoveNext()) {
    if (Upper(Rdbms::ToWString(rows->Current().columnName)) != wanted) continue;
    // The lookup uses the upper-cased table name, so the map's keys must be in capitals. A table
    // that is not in the map adds no types and is no error.
    const auto table = ColumnTableObjectTypes().find(Upper(Rdbms::ToWString(rows->Current().tableName)));
    if (table != ColumnTableObjectTypes().end()) types.insert(types.end(), table->second.begin(), table->second.end());
  }
  return types;
}

// Names keep the catalog's spelling and the query's order; no rows give an empty vector.
template <typename Row>
std::vector<std::wstring> MetaTabCols::ColumnNames(const std::wstring& query) {
  std::vector<std::wstring> names;
  for (auto rows = Query<Row>(query + StatementTerminator()); !rows->IsEnd(); rows->MoveNext()) {
    names.push_back(Rdbms::ToWString(rows->Current().columnName));
  }
  return names;
}

// INFORMATION_SCHEMA.COLUMNS describes the current database, so Schema() isn't called and an empty
// qualifier doesn't stop this search.
std::vector<std::int32_t> MetaTabColsSqlServer::GetObjectTypesByColumnName(const std::wstring& columnName) {
  return ObjectTypesOfColumn<MetaTabColsRowSqlServer>(L"SELECT " + SelectList<MetaTabColsRowSqlServer>() +
                                                          L"\nFROM INFORMATION_SCHEMA.COLUMNS\nWHERE TABLE_NAME IN (" +
                                                          ColumnTableList() + L")\nORDER BY COLUMN_NAME",
                                                      columnName);
}

std::vector<std::wstring> MetaTabColsSqlServer::GetColumnNamesByObjectType(std::int32_t objectType) {
  return ColumnNames<MetaTabColsRowSqlServer>(L"SELECT " + SelectList<MetaTabColsRowSqlServer>() +
                                              L"\nFROM INFORMATION_SCHEMA.COLUMNS\nWHERE TABLE_NAME = N'" +
                                              ColumnTable(objectType) + L"'\nORDER BY COLUMN_NAME");
}

// Db2 stores ordinary names in capitals, so the schema is upper-cased to match TABSCHEMA.
std::vector<std::int32_t> MetaTabColsDb2::GetObjectTypesByColumnName(const std::wstring& columnName) {
  return ObjectTypesOfColumn<MetaTabColsRowDb2>(
      L"SELECT " + SelectList<MetaTabColsRowDb2>() + L"\nFROM SYSCAT.COLUMNS\nWHERE TABSCHEMA = " +
          QuoteSqlString(Upper(Schema())) + L"\n  AND TABNAME IN (" + ColumnTableList() + L")\nORDER BY COLNAME",
      columnName);
}

// The table name is worked out first, so a type without a column table fails before the schema is
// looked at.
std::vector<std::wstring> MetaTabColsDb2::GetColumnNamesByObjectType(std::int32_t objectType) {
  const std::wstring table = ColumnTable(objectType);
  return ColumnNames<MetaTabColsRowDb2>(L"SELECT " + SelectList<MetaTabColsRowDb2>() +
                                        L"\nFROM SYSCAT.COLUMNS\nWHERE TABSCHEMA = " + QuoteSqlString(Upper(Schema())) +
                                        L"\n  AND TABNAME = '" + table + L"'\nORDER BY COLNAME");
}

// In Teradata a database plays the part of the schema, so the qualifier is compared with
// DatabaseName, in the case it was given.
std::vector<std::int32_t> MetaTabColsTeradata::GetObjectTypesByColumnName(const std::wstring& columnName) {
  return ObjectTypesOfColumn<MetaTabColsRowTeradata>(
      L"SELECT " + SelectList<MetaTabColsRowTeradata>() + L"\nFROM DBC.Columns\nWHERE DatabaseName = " +
          QuoteSqlString(Schema()) + L"\n  AND TableName IN (" + ColumnTableList() + L")\nORDER BY ColumnName",
      columnName);
}

std::vector<std::wstring> MetaTabColsTeradata::GetColumnNamesByObjectType(std::int32_t objectType) {
  const std::wstring table = ColumnTable(objectType);
  return ColumnNames<MetaTabColsRowTeradata>(L"SELECT " + SelectList<MetaTabColsRowTeradata>() +
                                             L"\nFROM DBC.Columns\nWHERE DatabaseName = " + QuoteSqlString(Schema()) +
                                             L"\n  AND TableName = '" + table + L"'\nORDER BY ColumnName");
}

// USER_TAB_COLUMNS lists only what the connected user owns, so no schema condition is needed, but
// the repository's tables must belong to that user.
std::vector<std::int32_t> MetaTabColsOracle::GetObjectTypesByColumnName(const std::wstring& columnName) {
  return ObjectTypesOfColumn<MetaTabColsRowOracle>(L"SELECT " + SelectList<MetaTabColsRowOracle>() +
                                                       L"\nFROM USER_TAB_COLUMNS\nWHERE TABLE_NAME IN (" +
                                                       ColumnTableList() + L")\nORDER BY COLUMN_NAME",
                                                   columnName);
}

// Oracle keeps ordinary names in capitals, which the upper-cased result of ColumnTable matches.
std::vector<std::wstring> MetaTabColsOracle::GetColumnNamesByObjectType(std::int32_t objectType) {
  return ColumnNames<MetaTabColsRowOracle>(L"SELECT " + SelectList<MetaTabColsRowOracle>() +
                                           L"\nFROM USER_TAB_COLUMNS\nWHERE TABLE_NAME = '" + ColumnTable(objectType) +
                                           L"'\nORDER BY COLUMN_NAME");
}

}  // namespace Kelvarin::Dao
