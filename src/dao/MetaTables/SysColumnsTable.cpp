/*
 * Lists the columns of a table by querying the catalog of the database product in use. Each
 * flavour only builds its query text, with the name as the single result column and an ORDER BY on
 * the column's position; ReadColumnNames runs it and gathers the names. The flavours differ in how
 * they match the names, because the catalogs store them differently.
 */
#include "dao/MetaTables/SysColumnsTable.h"

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings SysColumnsTableRow::GetColumnBindings() { return {{L"ColumnName", &ColumnName, 64, 0}}; }

std::vector<std::wstring> SysColumnsTable::ReadColumnNames(const std::wstring& query) {
  std::vector<std::wstring> names;
  // The terminator is added here, so a query passed in must not bring its own.
  auto rows = TransformRowSet(Query<SysColumnsTableRow>(query + StatementTerminator()),
                              [](const SysColumnsTableRow& row) { return Rdbms::ToWString(row.ColumnName); });
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(rows->Current());
  return names;
}

std::vector<std::wstring> SysColumnsTableSqlServer::GetByTableNameAndDatabaseName(const std::wstring& tableName,
                                                                                  const std::wstring& databaseName) {
  // OBJECT_ID takes one dotted name such as dbo.sales, so the two parts are escaped separately and
  // joined inside a single literal instead of being quoted one by one. For an unknown table it
  // gives NULL, which equals no id, and the list is empty.
  return ReadColumnNames(L"SELECT a.name FROM sysobjects b, syscolumns a\nWHERE b.id = OBJECT_ID(N'" +
                         EscapeQuotes(databaseName) + L"." + EscapeQuotes(tableName) +
                         L"')\nAND b.id = a.id\nORDER BY colid");
}

std::vector<std::wstring> SysColumnsTableDb2::GetByTableNameAndDatabaseName(const std::wstring& tableName,
                                                                            const std::wstring& databaseName) {
  // Db2 keeps names written without quotes in upper case, so both arguments are folded to match.
  return ReadColumnNames(L"SELECT ColName FROM SYSCAT.Columns\nWHERE TabName = UPPER(" + QuoteSqlString(tableName) +
                         L")\nAND TabSchema = UPPER(" + QuoteSqlString(databaseName) + L")\nORDER BY ColNo");
}

std::vector<std::wstring> SysColumnsTableTeradata::GetByTableNameAndDatabaseName(const std::wstring& tableName,
                                                                                 const std::wstring& databaseName) {
  // Both names are compared as given, without the UPPER that the Db2 and Oracle queries apply.
  return ReadColumnNames(L"SELECT ColumnName FROM DBC.ColumnsV\nWHERE TableName = " + QuoteSqlString(tableName) +
                         L"\nAND DatabaseName = " + QuoteSqlString(databaseName) + L"\nORDER BY ColumnID ");
}

std::vector<std::wstring> SysColumnsTableOracle::GetByTableNameAndDatabaseName(const std::wstring& tableName,
                                                                               const std::wstring& databaseName) {
  // all_tab_columns shows only what the current user may access, so a table without that access
  // looks like one that does not exist.
  return ReadColumnNames(L"SELECT column_name FROM all_tab_columns\nWHERE table_name = UPPER(" +
                         QuoteSqlString(tableName) + L")\nAND owner = UPPER(" + QuoteSqlString(databaseName) +
                         L")\nORDER BY column_id");
}

}  // namespace Kelvarin::Dao
