/*
 * Writes a batch of application objects in a single request. The base class supplies the INSERT
 * head, the value list of a row and the execution with its error check; each database class
 * decides how the rows are strung together. An empty batch returns before any SQL is built,
 * because a head without rows is no valid statement.
 */
#include "dao/Objects/ApplicationObjectTable.h"

#include <stdexcept>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings ApplicationObjectTableRow::GetColumnBindings() {
  return {{L"ao_app_key", &appKey, 1, 0}, {L"ao_object", &object, 64, 0}, {L"ao_action", &action, 64, 0}};
}

std::wstring ApplicationObjectTable::InsertInto() const {
  return L"INSERT INTO " + TableQualifier() + L"kv_app_obj(" + SelectList<ApplicationObjectTableRow>() + L")\n";
}

// The order must match the column bindings, which give the INSERT its column names.
std::wstring ApplicationObjectTable::Values(const ApplicationObjectTableRow& row) {
  return std::to_wstring(row.appKey.Value()) + L", " + QuoteSqlString(Rdbms::ToWString(row.object)) + L", " +
         QuoteSqlString(Rdbms::ToWString(row.action));
}

void ApplicationObjectTable::Run(const std::wstring& sql) {
  if (!ExecuteChange(sql)) throw std::runtime_error(kApplicationObjectsNotAddedText);
}

void ApplicationObjectTableSqlServer::InsertMany(const std::vector<ApplicationObjectTableRow>& rows) {
  if (rows.empty()) return;
  std::wstring sql = InsertInto();
  for (std::size_t i = 0; i < rows.size(); ++i) sql += (i > 0 ? L" UNION ALL\n" : L"") + (L"SELECT " + Values(rows[i]));
  Run(sql + StatementTerminator());
}

void ApplicationObjectTableDb2::InsertMany(const std::vector<ApplicationObjectTableRow>& rows) {
  if (rows.empty()) return;
  std::wstring sql = InsertInto();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Db2 wants a FROM in each select, and the one-row SYSDUMMY1 makes it yield its values exactly
    // once.
    sql += (i > 0 ? L" UNION ALL\n" : L"") + (L"SELECT " + Values(rows[i]) + L" FROM SYSIBM.SYSDUMMY1");
  }
  Run(sql + StatementTerminator());
}

void ApplicationObjectTableTeradata::InsertMany(const std::vector<ApplicationObjectTableRow>& rows) {
  if (rows.empty()) return;
  // One statement per row, each with its terminator, in one request.
  std::wstring sql;
  for (const ApplicationObjectTableRow& row : rows) {
    sql += InsertInto() + L"VALUES (" + Values(row) + L")\n" + StatementTerminator();
  }
  Run(sql);
}

void ApplicationObjectTableOracle::InsertMany(const std::vector<ApplicationObjectTableRow>& rows) {
  if (rows.empty()) return;
  std::wstring sql = L"INSERT ALL\n";
  for (const ApplicationObjectTableRow& row : rows) {
    sql += L"INTO " + TableQualifier() + L"kv_app_obj(" + SelectList<ApplicationObjectTableRow>() + L")\nVALUES (" +
           Values(row) + L")\n";
  }
  // INSERT ALL runs its INTO clauses once per row of the closing query, so one-row DUAL inserts
  // each object once. Two objects give two INTO clauses and a single SELECT.
  Run(sql + L"SELECT 1 FROM DUAL" + StatementTerminator());
}

}  // namespace Kelvarin::Dao
