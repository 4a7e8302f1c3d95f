/*
 * Records installed applications and later updates their status and counters. Each flavour's
 * Insert supplies the key and the current-time expression to the shared InsertApp, then returns
 * the new key. SQL Server and Db2 let the database make the key and ask for it afterwards, whereas
 * Oracle and Teradata compute it before the insert from the largest key present.
 */
#include "dao/Settings/AppTable.h"

#include <sstream>

#include "dao/SqlText.h"

namespace Kelvarin::Dao {

ColumnBindings AppTableRow::GetColumnBindings() {
  return {{L"ap_app_key", &appKey, 1, 0},
          {L"ap_identifier", &identifier, 12, 0},
          {L"ap_version", &version, 12, 0},
          {L"ap_name", &name, 256, 0},
          {L"ap_description", &description, 4000, 0},
          {L"ap_status", &status, 256, 0},
          {L"ap_installed", &installed, 1, 0},
          {L"ap_add_count", &addCount, 1, 0},
          {L"ap_replace_count", &replaceCount, 1, 0},
          {L"ap_create_count", &createCount, 1, 0},
          {L"ap_alter_count", &alterCount, 1, 0},
          {L"ap_compile_count", &compileCount, 1, 0},
          {L"ap_user_key", &userKey, 1, 0},
          {L"ap_delete_count", &deleteCount, 1, 0}};
}

std::shared_ptr<IRowSet<AppTableRow>> AppTable::GetByKey(std::int32_t appKey) {
  return Query<AppTableRow>(L"SELECT " + SelectList<AppTableRow>() + L"\nFROM " + TableQualifier() +
                            L"kv_app\nWHERE ap_app_key = " + std::to_wstring(appKey) + StatementTerminator());
}

// The counts replace the stored ones and are not added to them, so the caller passes totals.
// Identifier, version, name and installation time stay as inserted.
bool AppTable::UpdateStatusAndCounts(std::int32_t appKey, const std::wstring& status, std::int32_t addCount,
                                     std::int32_t replaceCount, std::int32_t createCount, std::int32_t alterCount,
                                     std::int32_t compileCount, std::int32_t deleteCount) {
  std::wostringstream sql;
  sql << L"UPDATE " << TableQualifier() << L"kv_app SET     ap_status = " << QuoteSqlString(status)
      << L",     ap_add_count = " << addCount << L",     ap_replace_count = " << replaceCount
      << L",     ap_create_count = " << createCount << L",     ap_alter_count = " << alterCount
      << L",     ap_compile_count = " << compileCount << L",     ap_delete_count = " << deleteCount
      << L" WHERE ap_app_key = " << appKey << StatementTerminator();
  return ExecuteChange(sql.str());
}

// Both `key` and `now` go in as raw SQL, so that `now` is evaluated by the database's clock; the
// other texts are quoted. The counters and ap_user_key are not named here and get whatever the
// table defines for omitted columns.
void AppTable::InsertApp(const std::wstring& key, const std::wstring& now, const std::wstring& identifier,
                         const std::wstring& version, const std::wstring& name, const std::wstring& description,
                         const std::wstring& status) {
  // One flag steers both lists, so the key column and its value appear or vanish together.
  const bool named = !key.empty();
  Execute(L"INSERT INTO " + TableQualifier() + L"kv_app (" + (named ? L"ap_app_key, " : L"") +
          L"ap_identifier, ap_version, ap_name, ap_description, ap_status, ap_installed) VALUES (" +
          (named ? key + L", " : L"") + QuoteSqlString(identifier) + L", " + QuoteSqlString(version) + L", " +
          QuoteSqlString(name) + L", " + QuoteSqlString(description) + L", " + QuoteSqlString(status) + L", " + now +
          L")" + StatementTerminator());
}

std::int32_t AppTableSqlServer::Insert(const std::wstring& identifier, const std::wstring& version,
                                       const std::wstring& name, const std::wstring& description,
                                       const std::wstring& status) {
  InsertApp({}, L"GETDATE()", identifier, version, name, description, status);
  // @@IDENTITY gives the last identity value made in the session, so this must directly follow the
  // insert on the same connection.
  return ReadBackKey(L"SELECT @@IDENTITY" + StatementTerminator());
}

std::int32_t AppTableDb2::Insert(const std::wstring& identifier, const std::wstring& version, const std::wstring& name,
                                 const std::wstring& description, const std::wstring& status) {
  InsertApp({}, L"CURRENT TIMESTAMP", identifier, version, name, description, status);
  // Also bound to the connection that ran the insert; SYSDUMMY1 is Db2's one-row table, there only
  // to give the SELECT a FROM.
  return ReadBackKey(L"SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1" + StatementTerminator());
}

std::int32_t AppTableOracle::Insert(const std::wstring& identifier, const std::wstring& version,
                                    const std::wstring& name, const std::wstring& description,
                                    const std::wstring& status) {
  // The largest key so far; an empty table (no row, or NULL) starts at 1.
  std::optional<IntegerRow> largest = QuerySingleRow<IntegerRow>(
      GetStatement(), L"SELECT MAX(ap_app_key)\nFROM " + TableQualifier() + L"kv_app" + StatementTerminator());
  // The test for a missing row must come before IsNull, which needs a row to look at. A largest
  // key of 41 gives 42.
  const std::int32_t key = !largest.has_value() || largest->value.IsNull() ? 1 : largest->value.Value() + 1;
  InsertApp(std::to_wstring(key), L"SYSDATE", identifier, version, name, description, status);
  // The computed key is returned without being read back.
  return key;
}

std::int32_t AppTableTeradata::Insert(const std::wstring& identifier, const std::wstring& version,
                                      const std::wstring& name, const std::wstring& description,
                                      const std::wstring& status) {
  // COALESCE turns the NULL of an empty table into 0, so the first key is 1.
  std::optional<std::int32_t> key = QueryInteger(L"SELECT COALESCE(MAX(ap_app_key), 0) + 1 FROM " + TableQualifier() +
                                                 L"kv_app" + StatementTerminator());
  // Nothing has been inserted at this point, whereas a -1 from the final query comes after the
  // insert has run.
  if (!key.has_value()) return -1;
  InsertApp(std::to_wstring(*key), L"CURRENT_TIMESTAMP", identifier, version, name, description, status);
  // Looks the row up by identifier, version and name without regard to case. The same application
  // may be recorded more than once, and MAX then picks the newest: of keys 3 and 8 it returns 8.
  // No match gives -1 through COALESCE, and value_or covers a query that yields no value.
  return QueryInteger(L"SELECT COALESCE(MAX(ap_app_key), -1) FROM " + TableQualifier() +
                      L"kv_app WHERE UPPER(ap_identifier) = UPPER(" + QuoteSqlString(identifier) +
                      L") AND UPPER(ap_version) = UPPER(" + QuoteSqlString(version) + L") AND UPPER(ap_name) = UPPER(" +
                      QuoteSqlString(name) + L") " + StatementTerminator())
      .value_or(-1);
}

}  // namespace Kelvarin::Dao
